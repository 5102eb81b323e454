/*
 * Connects a script object to a display node made by createNode from a type code. The two point at
 * each other, and the one that goes first clears the other's pointer. The destructor leaves
 * deletion to the display list when there is one, so a node dropped by its script stays alive
 * until the next flush.
 */
#include "engine/render/displaylist/NrNode.h"

#include "engine/render/displaylist/DisplayList.h"
#include "engine/render/displaylist/DisplayNode.h"
#include "engine/render/displaylist/NodeFactory.h"
#include "engine/script/ScriptBinding.h"

namespace ostrel {

NrNode::NrNode(int32_t typeCode)
    : m_node(createNode(typeCode))
{
    if (m_node)
        m_node->setScriptObject(this);
}

NrNode::~NrNode()
{
    DisplayNode* node = m_node;
    if (!node)
        return;
    // The node loses its pointer to this object before anything can delete it, and is marked
    // released before its id is queued.
    node->setScriptObject(nullptr);
    node->markReleased();
    if (DisplayList* list = DisplayList::current())
        list->queueNodeRelease(node->id());
    else
        DisplayNode::destroy(node);
}

int32_t NrNode::nativeId() const
{
    return m_node ? m_node->id() : -1;
}

namespace {

JSValueRef nrNodeNativeId(NrNode& self, JSContextRef context)
{
    return scriptNumber(context, self.nativeId());
}

ScriptObject* newNrNode(const ScriptArguments& arguments)
{
    return new NrNode(arguments.integer(0));
}

const ScriptPropertyEntry kNrNodeProperties[] = {
    { "nativeId", ScriptBinding::getter<NrNode, kNrNodeClass, &nrNodeNativeId>, nullptr },
};

} // namespace

constinit const ScriptClass kNrNodeClass { "NrNode", nullptr, {}, kNrNodeProperties,
    ScriptBinding::constructor<kNrNodeClass, &newNrNode> };

} // namespace ostrel
