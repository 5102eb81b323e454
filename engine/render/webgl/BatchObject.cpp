/*
 * Ties one WebGL object to an id in the GLBatch's object table and to its reverse map from WebGL
 * object to handle, updating both as the object is set, replaced and destroyed.
 */
#include "engine/render/webgl/BatchObject.h"

#include "engine/render/webgl/GLBatch.h"

namespace ostrel {

BatchObject::BatchObject(GLBatch& owner)
    : m_owner(&owner)
{
}

BatchObject::~BatchObject()
{
    m_owner->clearHolder(m_object.get(), this);
    m_object.reset();
    if (m_id > 0)
        m_owner->removeObject(m_id);
}

void BatchObject::createScriptObject(JSContextRef context)
{
    makeWrapper(context, kBatchObjectClass, this);
}

bool BatchObject::registerId()
{
    const int id = m_owner->addObject(this);
    if (id <= 0)
        return false;
    m_id = id;
    return true;
}

void BatchObject::setObject(BatchObjectKind kind, ObjectRef<ScriptObject> object)
{
    // The old entry goes first, while m_object still supplies its key.
    m_owner->clearHolder(m_object.get(), this);
    m_object = std::move(object);
    m_kind = kind;
    m_owner->setHolder(m_object.get(), this);
}

constinit const ScriptClass kBatchObjectClass { "BatchObject", nullptr, {}, {}, ScriptBinding::notAConstructor };

} // namespace ostrel
