#pragma once

#include "engine/script/ScriptBinding.h"

namespace ostrel {

// The script class "TextInput". Its one instance is the runtime's text input,
// set as `ostrel_native.textInput`; scripts cannot make more (new raises
// "TypeError: function is not a constructor"). Functions: "show" (kind,
// input id, configuration JSON), "hide", "setBound" (JSON) and "setText"
// (text, colour 0xRRGGBB); each returns undefined and does nothing on an
// object without a native text input. Events come back as calls of the
// wrapper's "notify" and "wxnotify" methods. Main thread only.
extern const ScriptClass kTextInputClass;

} // namespace ostrel
