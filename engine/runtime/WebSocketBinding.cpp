/*
 * Connects script calls to the engine's WebSocket. The constructor makes the native object with
 * the current context's script thread queue, and the function table routes each method through a
 * wrapper that converts the script arguments before calling the socket.
 */
#include "engine/runtime/WebSocketBinding.h"

#include "engine/net/WebSocket.h"
#include "engine/runtime/NativeContext.h"
#include "engine/runtime/iOSNativeContext.h"
#include "engine/script/ScriptRefs.h"

namespace ostrel {

namespace {

JSValueRef webSocketOpen(WebSocket& self, const ScriptArguments& arguments)
{
    // The conversion's reference is dropped after the call; the socket keeps
    // its own protect.
    auto callback = ObjectRef<ScriptObject>::adopt(ScriptObject::fromScript(arguments.context(), arguments.at(2)));
    // Argument 0 is the URL and argument 2 the callback object; argument 1, the protocols, is
    // skipped.
    self.open(arguments.string(0), callback.get());
    return nullptr;
}

JSValueRef webSocketSend(WebSocket& self, const ScriptArguments& arguments)
{
    // Detect leaves the choice of type to the value itself, so one function takes both text and
    // binary data.
    self.send(arguments.value(0, ScriptValueType::Detect));
    return nullptr;
}

JSValueRef webSocketClose(WebSocket& self, const ScriptArguments&)
{
    self.close();
    return nullptr;
}

ScriptObject* newWebSocket(const ScriptArguments&)
{
    // With no current context, or one of another type, the cast gives null and the socket is made
    // with a null queue.
    auto* context = dynamic_cast<iOSNativeContext*>(NativeContext::current());
    return new WebSocket(context ? context->scriptThreadQueue() : nullptr);
}

constexpr ScriptFunctionEntry kWebSocketFunctions[] = {
    { "open", ScriptBinding::method<WebSocket, kWebSocketClass, &webSocketOpen> },
    { "send", ScriptBinding::method<WebSocket, kWebSocketClass, &webSocketSend> },
    { "close", ScriptBinding::method<WebSocket, kWebSocketClass, &webSocketClose> },
};

} // namespace

// constinit guarantees initialisation at compile time, so code in other static initialisers can
// use the class whatever their order.
constinit const ScriptClass kWebSocketClass { "WebSocket", nullptr, kWebSocketFunctions, {},
    ScriptBinding::constructor<kWebSocketClass, &newWebSocket> };

} // namespace ostrel
