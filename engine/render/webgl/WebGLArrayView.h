#pragma once

#include "engine/script/ScriptArguments.h"

#include <cstdint>

namespace ostrel {

// The bytes of a typed array or ArrayBuffer handed to a WebGL operation: the
// binding layer borrows them from the script value after every other
// argument of the call was converted, and they stay valid for that call
// only. A value that was no view has kind None (and no data); a view of
// length 0 has a kind and no bytes. Readers write through `data` in place.
struct WebGLArrayView {
    void* data = nullptr;
    uint64_t byteLength = 0;
    ElementKind kind = ElementKind::None;

    bool isView() const { return kind != ElementKind::None; }
    const uint8_t* bytes() const { return static_cast<const uint8_t*>(data); }
};

} // namespace ostrel
