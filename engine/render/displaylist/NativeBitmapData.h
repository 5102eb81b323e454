#pragma once

#include "engine/render/displaylist/BitmapDataRecord.h"
#include "engine/script/ScriptObject.h"

#include <cstdint>

namespace ostrel {

class ScriptClass;

// The script class "NativeBitmapData": `new NativeBitmapData()` makes a
// bitmap-data record in the current display list; "nativeId" is its id, −1
// once the record is deleted or when it was made before nrInit (refused with
// a WARNING). "addCompressTextureData" (data, width, height, level,
// internalFormat) stores a copy of the bytes of an ArrayBuffer or typed array
// as the record's compressed source. Main thread only.
extern const ScriptClass kNativeBitmapDataClass;

class NativeBitmapData : public ScriptObject {
public:
    NativeBitmapData();
    // Queues the record for the display list's next flush (it is deleted
    // there), or only drops the reference when no list exists.
    ~NativeBitmapData() override;

    BitmapDataRecord* record() const { return m_record.record(); }
    int32_t nativeId() const;

private:
    BitmapDataRef m_record;
};

} // namespace ostrel
