/*
 * Lets scripts create a bitmap-data record and fill it with compressed texture bytes. The
 * constructor asks the current display list for the record and links the two both ways: the record
 * gets a pointer to this object, and this object keeps a reference. The script functions go
 * through that reference on each call, so they cope with a record that has been deleted meanwhile.
 * The tables at the end connect them to the script class.
 */
#include "engine/render/displaylist/NativeBitmapData.h"

#include "engine/base/Log.h"
#include "engine/render/displaylist/DisplayList.h"
#include "engine/script/ScriptBinding.h"

#include <cstring>

namespace ostrel {

NativeBitmapData::NativeBitmapData()
{
    // Without a list m_record stays empty: the script still gets an object, but its nativeId is −1
    // and its uploads do nothing.
    DisplayList* list = DisplayList::current();
    if (!list) {
        logMessage(kLogWarning, "%s before nrInit", "NativeBitmapData");
        return;
    }
    BitmapDataRecord* record = list->createBitmapData();
    record->setScriptObject(this);
    m_record = record->ref();
}

NativeBitmapData::~NativeBitmapData()
{
    // The record's pointer back to this object is cleared first, because the record can outlive
    // the object until the list's next flush. A record that is already gone is not queued.
    BitmapDataRecord* record = m_record.record();
    if (record)
        record->setScriptObject(nullptr);
    if (DisplayList* list = DisplayList::current(); list && record)
        list->queueBitmapDataRelease(m_record);
}

int32_t NativeBitmapData::nativeId() const
{
    const BitmapDataRecord* record = m_record.record();
    return record ? record->id() : -1;
}

namespace {

JSValueRef bitmapDataNativeId(NativeBitmapData& self, JSContextRef context)
{
    return scriptNumber(context, self.nativeId());
}

JSValueRef bitmapDataAddCompressTextureData(NativeBitmapData& self, const ScriptArguments& arguments)
{
    CompressedTextureData data;
    data.width = arguments.integer(1);
    data.height = arguments.integer(2);
    data.level = arguments.integer(3);
    data.internalFormat = arguments.integer(4);
    // The bytes are read last: converting the numbers may run scripts.
    TypedArrayArgument bytes(arguments.context(), arguments.at(0));
    // Looked up after the arguments are converted, because scripts run by a conversion could
    // change what the reference leads to.
    BitmapDataRecord* record = self.record();
    if (!record)
        return nullptr;
    // Empty input skips the copy, but the sizes and format are still stored, with an empty byte
    // list.
    if (!bytes.isEmpty()) {
        data.bytes.resize(static_cast<size_t>(bytes.byteSize()));
        std::memcpy(data.bytes.data(), bytes.data(), data.bytes.size());
    }
    record->setCompressedData(std::move(data));
    return nullptr;
}

ScriptObject* newNativeBitmapData(const ScriptArguments&)
{
    return new NativeBitmapData();
}

const ScriptFunctionEntry kNativeBitmapDataFunctions[] = {
    { "addCompressTextureData",
        ScriptBinding::method<NativeBitmapData, kNativeBitmapDataClass, &bitmapDataAddCompressTextureData> },
};

const ScriptPropertyEntry kNativeBitmapDataProperties[] = {
    { "nativeId", ScriptBinding::getter<NativeBitmapData, kNativeBitmapDataClass, &bitmapDataNativeId>, nullptr },
};

} // namespace

constinit const ScriptClass kNativeBitmapDataClass { "NativeBitmapData", nullptr, kNativeBitmapDataFunctions,
    kNativeBitmapDataProperties, ScriptBinding::constructor<kNativeBitmapDataClass, &newNativeBitmapData> };

} // namespace ostrel
