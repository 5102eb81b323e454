#pragma once

#include "engine/script/ScriptHandles.h"

namespace ostrel {

// Interned script strings of the names that native code reads and calls
// most, made once by the first script-context set-up and kept for the life
// of the process. Main thread only.
class ScriptPropertyName {
public:
    enum Index : int {
        kEmpty = 0, // also the result of a failed string conversion
        kName,
        kPrototype,
        kLength,
        kType,
        kSize,
        kIndex,
        kX,
        kY,
        kWidth,
        kHeight,
        kLeft,
        kRight,
        kTop,
        kBottom,
        kRangeMin,
        kRangeMax,
        kPrecision,
        kOnOpen,
        kOnSuccess,
        kOnError,
        kOnMsg,
        kOnClose,
        kSet,
        kCount,
    };

    // Makes the table when it does not exist yet; later calls do nothing.
    static void createTable();
    // The interned string of an index, or null for an index out of range or
    // before createTable. The table keeps ownership.
    static JSStringRef get(int index);
    // The name's UTF-8 text ("" for an index out of range).
    static const char* text(int index);
};

} // namespace ostrel
