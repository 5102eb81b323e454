#pragma once

#include "engine/script/ScriptBinding.h"

namespace ostrel {

// The script class "WebSocket": `new WebSocket()` makes an engine WebSocket;
// open (url, protocols, callback object), send (text, ArrayBuffer or typed
// array) and close () call its operations. The protocols are accepted and
// not used. Main thread.
extern const ScriptClass kWebSocketClass;

} // namespace ostrel
