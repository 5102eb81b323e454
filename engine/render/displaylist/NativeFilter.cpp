/*
 * Ties a script object to a filter record that holds shader sources and uniform names. The
 * constructor makes the record and gives it a pointer back to this object; setFilterData passes
 * texts to it as long as it exists. Whichever side goes first has to clear the other's pointer:
 * detachRecord does it for the record, the destructor for this object.
 */
#include "engine/render/displaylist/NativeFilter.h"

#include "engine/render/displaylist/DisplayList.h"
#include "engine/render/displaylist/FilterRecord.h"
#include "engine/script/ScriptBinding.h"

namespace ostrel {

NativeFilter::NativeFilter()
    : m_record(new FilterRecord())
{
    m_record->setScriptObject(this);
}

NativeFilter::~NativeFilter()
{
    FilterRecord* record = m_record;
    if (!record)
        return;
    // The link is cut before the record is queued or deleted, so it does not keep a pointer to a
    // destroyed object. It is marked released first, and the queue receives the id, not the
    // pointer.
    record->setScriptObject(nullptr);
    record->markReleased();
    if (DisplayList* list = DisplayList::current())
        list->queueFilterRelease(record->id());
    else
        delete record;
}

int32_t NativeFilter::nativeId() const
{
    return m_record ? m_record->id() : -1;
}

namespace {

std::string textOrEmpty(const ScriptArguments& arguments, size_t index)
{
    // The count is checked first so that an omitted argument gives an empty text and is not read
    // at all.
    return index < arguments.count() ? arguments.string(index) : std::string();
}

JSValueRef filterNativeId(NativeFilter& self, JSContextRef context)
{
    return scriptNumber(context, self.nativeId());
}

JSValueRef filterSetFilterData(NativeFilter& self, const ScriptArguments& arguments)
{
    std::string vertexSource = textOrEmpty(arguments, 0);
    std::string fragmentSource = textOrEmpty(arguments, 1);
    const std::string names = textOrEmpty(arguments, 2);
    // The record is fetched after the three texts are read, since turning a script value into text
    // can run script code. If the record is gone, the texts are dropped.
    if (FilterRecord* record = self.record())
        record->setFilterData(std::move(vertexSource), std::move(fragmentSource), names);
    return nullptr;
}

ScriptObject* newNativeFilter(const ScriptArguments&)
{
    return new NativeFilter();
}

const ScriptFunctionEntry kNativeFilterFunctions[] = {
    { "setFilterData", ScriptBinding::method<NativeFilter, kNativeFilterClass, &filterSetFilterData> },
};

const ScriptPropertyEntry kNativeFilterProperties[] = {
    { "nativeId", ScriptBinding::getter<NativeFilter, kNativeFilterClass, &filterNativeId>, nullptr },
};

} // namespace

constinit const ScriptClass kNativeFilterClass { "NativeFilter", nullptr, kNativeFilterFunctions,
    kNativeFilterProperties, ScriptBinding::constructor<kNativeFilterClass, &newNativeFilter> };

} // namespace ostrel
