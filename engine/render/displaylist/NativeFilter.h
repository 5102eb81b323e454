#pragma once

#include "engine/script/ScriptObject.h"

#include <cstdint>

namespace ostrel {

class FilterRecord;
class ScriptClass;

// The script class "NativeFilter": `new NativeFilter()` makes a filter
// record; "nativeId" is its id (−1 once deleted); "setFilterData"
// (vertexSource, fragmentSource, uniformNames) stores the shader sources and
// the uniform names, each name ended by a space. Missing texts count as
// empty. Main thread only.
extern const ScriptClass kNativeFilterClass;

// The native side of a NativeFilter. The record is not owned: command 142 may
// delete it first. When this object goes, the record is queued for the
// display list's next flush, or deleted at once when no list exists.
class NativeFilter : public ScriptObject {
public:
    NativeFilter();
    ~NativeFilter() override;

    FilterRecord* record() const { return m_record; }
    int32_t nativeId() const;
    // The record was deleted before this object.
    void detachRecord() { m_record = nullptr; }

private:
    FilterRecord* m_record = nullptr;
};

} // namespace ostrel
