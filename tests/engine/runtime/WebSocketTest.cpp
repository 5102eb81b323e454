#include "engine/runtime/NativeContextTestFixture.h"

#include "engine/base/AsyncTaskSystem.h"
#include "engine/net/WebSocket.h"
#include "engine/runtime/WebSocketBinding.h"
#include "engine/script/ScriptObject.h"
#include "tools/standin-server/RunningServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

// Exported by the engine but not declared in its public headers: a full
// collection that also runs the finalizers before it returns.
extern "C" JS_EXPORT void JSSynchronousGarbageCollectForDebugging(JSContextRef);

namespace ostrel::testing {
namespace {

using namespace std::chrono_literals;

// Long enough never to matter on a loaded machine; only a hang reaches it.
constexpr auto kPatience = 30s;

// A started runtime (whose serial queue carries the socket events) and the
// stand-in server's echo endpoint. The script keeps what its callback object
// hears in `log`.
class WebSocketTest : public NativeContextTest {
protected:
    void SetUp() override
    {
        NativeContextTest::SetUp();
        ASSERT_TRUE(m_server.listening());
        startContext(0);
        eval("var log = [];"
             "function recorder() { return {"
             "  onOpen: function() { log.push('open'); },"
             "  onMsg: function(m) { log.push(typeof m === 'string' ? 'text ' + m"
             "    : 'binary ' + (m instanceof ArrayBuffer) + ' ' + Array.from(new Uint8Array(m)).join(',')); },"
             "  onError: function(e) { log.push('error'); },"
             "  onClose: function() { log.push('close'); } }; }");
    }

    // Stops the runtime first, as the player does, so the scripts' sockets
    // are gone before the runtime's queue.
    void TearDown() override
    {
        if (context)
            context->stop(NativeContext::OptionsOnStop::kKeep);
        NativeContextTest::TearDown();
    }

    std::string port() const { return std::to_string(m_server.port()); }

    // Runs the main thread's completions, as frames do, until the log ends
    // with `last`; gives the log joined with '|'.
    std::string runUntil(const std::string& last)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        std::string text;
        while (std::chrono::steady_clock::now() < deadline) {
            context->taskSystem()->runCompletions();
            text = eval("log.join('|')");
            if (text.size() >= last.size() && text.compare(text.size() - last.size(), last.size(), last) == 0)
                break;
            std::this_thread::sleep_for(2ms);
        }
        return text;
    }

    WebSocket* nativeSocket(const std::string& expression)
    {
        ScriptValue value = context->scriptEngine()->evaluate(expression, "test.js");
        return kWebSocketClass.nativeAs<WebSocket>(context->scriptEngine()->globalContext(), value.raw());
    }

    standin::test::RunningServer m_server{standin::Router{}};
};

TEST_F(WebSocketTest, EchoesTextAndBinaryThenClosesOnceThroughTheMainThread)
{
    eval("var ws = new ostrel_native.WebSocket(); var handler = recorder(); var received = 0;"
         "handler.onOpen = function() { log.push('open'); ws.send('hello'); ws.send(new Float32Array([1, 2, 3, 4])); };"
         "var record = handler.onMsg;"
         "handler.onMsg = function(m) { record(m); if (++received == 2) { ws.close(); ws.close(); } };"
         "ws.open('ws:127.0.0.1:" + port() + "/ws/echo', '', handler);");
    // Nothing is called back inside the function that caused it.
    EXPECT_EQ(eval("log.length"), "0");

    const std::string expected = "open|text hello|binary true 0,0,128,63,0,0,0,64,0,0,64,64,0,0,128,64|close";
    EXPECT_EQ(runUntil("close"), expected);
    // The close let go of the callback object; nothing else arrives.
    std::this_thread::sleep_for(50ms);
    context->taskSystem()->runCompletions();
    EXPECT_EQ(eval("log.join('|')"), expected);
    EXPECT_EQ(nativeSocket("ws")->callbackObject(), nullptr);
    EXPECT_EQ(nativeSocket("ws")->state(), WebSocket::kStateClosed);
}

TEST_F(WebSocketTest, AConnectionThatFailsReportsAnErrorThenTheClose)
{
    eval("var errorText = '';"
         "var ws = new ostrel_native.WebSocket(); var handler = recorder();"
         "handler.onError = function(e) { errorText = e; log.push('error'); };"
         "ws.open('ws://127.0.0.1:" + port() + "/no-such-endpoint', '', handler);");
    EXPECT_EQ(runUntil("close"), "error|close");
    EXPECT_NE(eval("errorText"), "");
}

TEST_F(WebSocketTest, HandlersFollowTheConnectionState)
{
    // Events are fed to the socket directly, in the order a row gives; the
    // socket's real connection goes nowhere and its completions never run.
    const struct {
        const char* events;
        const char* heard;
    } cases[] = {
        {"msg-a open msg-b close msg-c closed msg-d error", "open|text b|text c|close"},
        {"error closed closed open", "error|close"},
        {"open open close close closed error", "open|close"},
        {"bin open bin", "open|binary true 1,2"},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.events);
        const std::string name = "s" + std::to_string(row++);
        eval("log = []; var " + name + " = new ostrel_native.WebSocket();" + name + ".open('ws://127.0.0.1:9/', '', recorder());");
        WebSocket* socket = nativeSocket(name);
        ASSERT_NE(socket, nullptr);
        std::string events = c.events;
        for (size_t start = 0; start < events.size();) {
            const size_t end = std::min(events.find(' ', start), events.size());
            const std::string event = events.substr(start, end - start);
            start = end + 1;
            const uint8_t bytes[] = {1, 2};
            if (event == "open")
                socket->onOpen();
            else if (event.rfind("msg-", 0) == 0)
                socket->onMessageText(event.substr(4));
            else if (event == "bin")
                socket->onMessageBinary(bytes, sizeof bytes);
            else if (event == "error")
                socket->onError("failed");
            else if (event == "close")
                socket->close();
            else if (event == "closed")
                socket->onClose();
        }
        EXPECT_EQ(eval("log.join('|')"), c.heard);
    }
}

TEST_F(WebSocketTest, ASocketCollectedWhileConnectedClosesAndCallsNothing)
{
    eval("var ws = new ostrel_native.WebSocket(); ws.open('ws://127.0.0.1:" + port() + "/ws/echo', '', recorder());");
    ASSERT_EQ(runUntil("open"), "open");
    const size_t liveBefore = ScriptObject::liveCount();
    // The callback object does not refer to the socket, so only `ws` keeps it.
    eval("ws = null;");
    JSGlobalContextRef global = context->scriptEngine()->globalContext();
    JSSynchronousGarbageCollectForDebugging(global);
    JSSynchronousGarbageCollectForDebugging(global);
    EXPECT_LT(ScriptObject::liveCount(), liveBefore);

    // The socket was closed and stopped with its object; nothing follows.
    std::this_thread::sleep_for(200ms);
    context->taskSystem()->runCompletions();
    EXPECT_EQ(eval("log.join('|')"), "open");
}

TEST(WebSocketUrlNormalisationTest, WritesTheSchemeSeparatorAsColonSlashSlash)
{
    const struct {
        const char* url;
        const char* normalised;
    } cases[] = {
        {"ws:host/a", "ws://host/a"},
        {"ws://host", "ws://host"},
        {"ws:\\\\host", "ws://host"},
        {"wss:///\\host:1/p", "wss://host:1/p"},
        {"host", "://host"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(WebSocket::normaliseUrl(row.url), row.normalised) << row.url;
    EXPECT_EQ(WebSocket::escapeUrl("ws://h/a b?\xe4\xbd\xa0=%41"), "ws://h/a%20b?%E4%BD%A0=%41");
}

} // namespace
} // namespace ostrel::testing
