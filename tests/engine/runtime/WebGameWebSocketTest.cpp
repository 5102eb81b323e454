/*
 * Checks how the script's WebSocket class translates between browser-style use and a native
 * socket. Script calls go down to the fake, which records them as text; native events come up when
 * a test calls onOpen, onMsg, onError or onClose on the handler the fake kept from `open`. The
 * order of those handler calls matters, because they move readyState, which decides what a later
 * send does.
 */
#include "engine/runtime/WebGameTestSupport.h"

namespace ostrel::testing {
namespace {

// The browser environment over a native WebSocket stand-in that records its
// calls and keeps the handler object, so a test can play the native side.
class WebGameWebSocketTest : public WebGameTest {
protected:
    std::string adjustments() const override
    {
        // `describe` prints a binary value as its type, byte length, offset and the length of the
        // buffer behind it, so a test can tell a view over shared memory from a copy.
        return R"JS(
var sockets = [];
function describe(data) {
  if (typeof data === 'string') return 'text ' + data;
  return Object.prototype.toString.call(data).slice(8, -1) + ' of ' + data.byteLength +
    ' at ' + (data.byteOffset || 0) + ' in ' + (data.buffer ? data.buffer.byteLength : data.byteLength);
}
ostrel_native.WebSocket = function () { sockets.push(this); };
ostrel_native.WebSocket.prototype.open = function (url, protocols, handler) {
  record('open', [url, protocols]);
  this.handler = handler;
};
ostrel_native.WebSocket.prototype.send = function (data) { record('send', [describe(data)]); };
ostrel_native.WebSocket.prototype.close = function () { record('close', arguments); };
)JS";
    }
};

TEST_F(WebGameWebSocketTest, OpensTheNativeSocketWithTheProtocolsAsOneText)
{
    // A list is joined with commas, a single name passes as it is, and an empty list or undefined
    // becomes an empty text, so the native side gets a string in each case.
    const struct {
        const char* protocols;
        const char* expected;
    } cases[] = {
        {"['chat', 'json']", R"(open("ws://h/", "chat,json"))"},
        {"[]", R"(open("ws://h/", ""))"},
        {"'chat'", R"(open("ws://h/", "chat"))"},
        {"undefined", R"(open("ws://h/", ""))"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.protocols);
        eval(std::string("new WebSocket('ws://h/', ") + row.protocols + ");");
        EXPECT_EQ(takeCalls(), row.expected);
    }
    EXPECT_EQ(eval("var s = new WebSocket('ws://h/');"
                   "[s.readyState, s.binaryType, WebSocket.CONNECTING, WebSocket.OPEN, WebSocket.CLOSING,"
                   " WebSocket.CLOSED, s.CLOSED].join(',')"),
        "0,arraybuffer,0,1,2,3,3");
}

TEST_F(WebGameWebSocketTest, NativeCallbacksBecomeEventsAndOnlyOncloseHearsTheClose)
{
    // The state is already 1 when onopen runs, and onopen runs before the added listener. The code
    // and reason of the close event are those given to s.close, since native onClose brings none.
    // The send after the close leaves no record, as the state is 3 by then.
    eval("var seen = []; var s = new WebSocket('ws://h/'); var native = sockets[sockets.length - 1];"
         "s.onopen = function (e) { seen.push('onopen ' + s.readyState); };"
         "s.addEventListener('open', function () { seen.push('open listener'); });"
         "s.onmessage = function (e) {"
         "  seen.push('message ' + e.data + ' ' + e.origin + ' ' + e.ports + ' ' + (e.source === s) + ' ' + (e.target === s));"
         "};"
         "s.addEventListener('close', function () { seen.push('close listener'); });"
         "s.onclose = function (e) { seen.push('onclose ' + e.code + ' ' + e.reason + ' ' + s.readyState); };"
         "native.handler.onOpen(); native.handler.onMsg('hi');"
         "s.close(4000, 'bye'); native.handler.onClose(); s.send('late');");
    EXPECT_EQ(eval("seen.join('|')"), "onopen 1|open listener|message hi local -1 true true|onclose 4000 bye 3");
    EXPECT_EQ(takeCalls(), R"(open("ws://h/", ""); close(4000, "bye"))");
}

TEST_F(WebGameWebSocketTest, AnErrorClosesTheStateAndACloseWithoutCodeReports1005)
{
    // The state is 3 by the time onerror runs. The close event still follows from native onClose,
    // with 1005 because the script gave no code.
    eval("var seen = []; var s = new WebSocket('ws://h/'); var native = sockets[sockets.length - 1];"
         "s.onerror = function () { seen.push('error ' + s.readyState); };"
         "s.onclose = function (e) { seen.push('close ' + e.code); };"
         "native.handler.onError('refused'); native.handler.onClose();");
    EXPECT_EQ(eval("seen.join('|')"), "error 3|close 1005");
}

TEST_F(WebGameWebSocketTest, SendsADataViewAsBytesOverTheSameBuffer)
{
    takeCalls();
    // The DataView covers 4 bytes from offset 2 of an 8-byte buffer and arrives as a Uint8Array
    // with the same window, so nothing is copied. Other views, buffers and texts keep their type.
    // No onOpen was played, so sends made in state 0 are passed on too.
    eval("var s = new WebSocket('ws://h/'); var buffer = new ArrayBuffer(8);"
         "s.send(new DataView(buffer, 2, 4)); s.send(new Float32Array(4)); s.send(buffer); s.send('text');");
    EXPECT_EQ(takeCalls(), R"(open("ws://h/", ""); send("Uint8Array of 4 at 2 in 8"); send("Float32Array of 16 at 0 in 16"); )"
                           R"(send("ArrayBuffer of 8 at 0 in 8"); send("text text"))");
}

} // namespace
} // namespace ostrel::testing
