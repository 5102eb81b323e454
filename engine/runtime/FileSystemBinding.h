#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <span>

#include "engine/script/ScriptBinding.h"

namespace ostrel {

// The script object `ostrel_native.fs`: a plain object whose 22 functions
// convert their arguments and call the FileSystem operation of the same name.
// A missing text reads as "undefined", a missing boolean as false, a missing
// number as 0; a callback that is not an object counts as none, and then the
// operation does nothing at all. downloadFile and uploadFile return the task
// handle (-1 when nothing started), toDiskPath a text, the others undefined.

// The functions in their fixed order.
[[nodiscard]] std::span<const ScriptFunctionEntry> fileSystemFunctions();

// Makes the object and sets it as the property "fs" of `target`. Main thread.
void installFileSystemObject(JSContextRef context, JSObjectRef target);

} // namespace ostrel
