/*
 * Checks the script's XMLHttpRequest, Blob and anchor download against a network played by the
 * test. An asynchronous send leaves a callbacks object in `requests`; the test then calls onHeader
 * and onSuccess, onError or onTimeout on it. For a GET, onSuccess starts a read of the stored
 * copy, which is left in `reads` and must be answered as well before the request reaches state 4.
 * Synchronous requests are answered inside send through `syncAnswer`. Results are compared as
 * text: recorded native calls, response fields and the list of events that `follow` keeps in
 * `seen`.
 */
#include "engine/runtime/WebGameTestSupport.h"

#include <gmock/gmock.h>

namespace ostrel::testing {
namespace {

using ::testing::Contains;

// The browser environment over stand-ins of the network functions: each
// request and each read is recorded and keeps its callbacks, so a test plays
// the network; a synchronous request is answered by `syncAnswer` before it
// returns.
class WebGameXhrTest : public WebGameTest {
protected:
    std::string adjustments() const override
    {
        // `describe` prints a body's type and bytes. An ArrayBuffer has no `buffer`, so
        // `data.buffer || data` serves both it and a view, and the offset and length keep a view
        // to its own part: bytes 1 2 3 cut with subarray(1) print as "Uint8Array [2 3]". The path
        // of a read goes to `readPaths` and not into the recorded call. Synchronous requests are
        // not added to `requests`, so indexes there count asynchronous downloads alone. `request`
        // attaches the listeners before open, so `seen` starts with state 1.
        return R"JS(
function describe(data) {
  if (typeof data === 'string') return data;
  var bytes = new Uint8Array(data.buffer || data, data.byteOffset || 0, data.byteLength);
  return Object.prototype.toString.call(data).slice(8, -1) + ' [' + Array.prototype.join.call(bytes, ' ') + ']';
}
var requests = [];
var reads = [];
var readPaths = [];
var syncAnswer = function (callbacks) {};
ostrel_native.loadResource = function (url, method, headers, body, binary, callbacks, timeout) {
  record('loadResource', [url, method, headers, describe(body), binary, timeout]);
  requests.push(callbacks);
  return requests.length;
};
ostrel_native.loadResourceSync = function (url, method, headers, body, binary, callbacks, timeout) {
  record('loadResourceSync', [url, method, headers, describe(body), binary, timeout]);
  syncAnswer(callbacks);
};
ostrel_native.readResource = function (url, callbacks, binary, async, path) {
  record('readResource', [url, binary, async]);
  readPaths.push(path);
  reads.push(callbacks);
};
ostrel_native.saveToFile = recorder('saveToFile');
ostrel_native.HTMLAnchorElement = function () {};
ostrel_native.HTMLAnchorElement.prototype = Object.create(FakeElement.prototype);
// Follows a request's events as "type state" entries.
function follow(xhr) {
  var seen = [];
  ['readystatechange', 'progress', 'load', 'error', 'timeout'].forEach(function (type) {
    xhr.addEventListener(type, function (e) {
      var text = type + ' ' + xhr.readyState;
      if (type === 'progress') text += ' ' + e.loaded + '/' + e.total;
      if (type === 'error') text += ' ' + [e.error, e.filename, e.colno, e.lineno, e.message].join(',');
      seen.push(text);
    });
  });
  xhr.seen = seen;
  return xhr;
}
function request(method, url, async) {
  var xhr = follow(new XMLHttpRequest());
  xhr.open(method, url, async);
  return xhr;
}
)JS";
    }
};

TEST_F(WebGameXhrTest, ANewRequestStartsUnsentWithTheBrowserConstants)
{
    // `join` prints null and undefined as empty text. Fields that hold an empty string go through
    // JSON.stringify, which shows them as "" and keeps the two cases apart.
    EXPECT_EQ(eval("var x = new XMLHttpRequest();"
                   "[x.response, JSON.stringify(x.responseText), x.status, x.readyState, x.timeout,"
                   " JSON.stringify(x.responseType), x.withCredentials, JSON.stringify(x.upload)].join()"),
        R"(,"",0,0,0,"",,{})");
    // The constants are found on the class and on an instance. The last entry settles that the
    // blank response above is null.
    EXPECT_EQ(eval("[XMLHttpRequest.UNSENT, XMLHttpRequest.OPENED, XMLHttpRequest.HEADERS_RECEIVED,"
                   " XMLHttpRequest.LOADING, XMLHttpRequest.DONE, x.DONE, x.response === null].join()"),
        "0,1,2,3,4,4,true");
    // The handler runs inside open, so the state it saw can be read as soon as open returns.
    EXPECT_EQ(eval("x.onreadystatechange = function () { x.seenState = x.readyState; };"
                   "x.open('GET', 'a.txt', true); [x.seenState, x.status].join()"),
        "1,0");
}

TEST_F(WebGameXhrTest, SendPassesMethodHeadersBodyAndFlagsToTheNetwork)
{
    struct Row {
        const char* script; // run on `x`, a new request
        const char* call;
    };
    // The recorded arguments are URL, method, headers, body, binary flag and timeout. Headers
    // travel as JSON text, or as empty text when none were set, and a name set twice has its
    // values joined: 1 and 2 become "1, 2". The binary flag is true for the arraybuffer type. GET
    // and HEAD drop the body they are given; other objects that are not binary are sent as their
    // string form.
    const Row rows[] = {
        { "x.open('GET', 'a.json', true); x.send();", R"(loadResource("a.json", "GET", "", "", false, 0))" },
        { "x.open('GET', 'b.bin', true); x.responseType = 'arraybuffer'; x.timeout = 500; x.send('ignored');",
            R"(loadResource("b.bin", "GET", "", "", true, 500))" },
        { "x.open('POST', 'echo', true); x.setRequestHeader('X-A', '1'); x.setRequestHeader('X-A', 2); x.send('hi');",
            R"(loadResource("echo", "POST", "{\"X-A\":\"1, 2\"}", "hi", false, 0))" },
        { "x.open('POST', 'echo', true); x.send();", R"(loadResource("echo", "POST", "", "", false, 0))" },
        { "x.open('POST', 'echo', true); x.send({ toString: function () { return 'obj'; } });",
            R"(loadResource("echo", "POST", "", "obj", false, 0))" },
        { "x.open('PUT', 'echo', true); x.send(new Uint8Array([1, 2, 3]).subarray(1));",
            R"(loadResource("echo", "PUT", "", "Uint8Array [2 3]", false, 0))" },
        // Every method but GET and HEAD sends its body; the standard names go
        // in upper case, any other as written.
        { "x.open('delete', 'echo', true); x.send('gone');", R"(loadResource("echo", "DELETE", "", "gone", false, 0))" },
        { "x.open('PATCH', 'echo', true); x.send('{}');", R"(loadResource("echo", "PATCH", "", "{}", false, 0))" },
        { "x.open('patch', 'echo', true); x.send('{}');", R"(loadResource("echo", "patch", "", "{}", false, 0))" },
        { "x.open('Options', 'echo', true); x.send('o');", R"(loadResource("echo", "OPTIONS", "", "o", false, 0))" },
        { "x.open('M-SEARCH', 'echo', true); x.send(new Uint8Array([5]));",
            R"(loadResource("echo", "M-SEARCH", "", "Uint8Array [5]", false, 0))" },
        { "x.open('HEAD', 'echo', true); x.send('dropped');", R"(loadResource("echo", "HEAD", "", "", false, 0))" },
        { "x.open('POST', 'echo', true); x.send(new Uint8Array([7, 8]).buffer);",
            R"(loadResource("echo", "POST", "", "ArrayBuffer [7 8]", false, 0))" },
        // A Blob gives its bytes and, unless the script set one, its type.
        { "x.open('POST', 'echo', true); x.send(new Blob(['ok'], { type: 'text/plain' }));",
            R"(loadResource("echo", "POST", "{\"Content-type\":\"text/plain\"}", "ArrayBuffer [111 107]", false, 0))" },
        { "x.open('POST', 'echo', true); x.setRequestHeader('CONTENT-TYPE', 'a/b'); x.send(new Blob(['ok'], { type: 'text/plain' }));",
            R"(loadResource("echo", "POST", "{\"CONTENT-TYPE\":\"a/b\"}", "ArrayBuffer [111 107]", false, 0))" },
        // Without a truthy third argument the request is synchronous.
        { "x.open('GET', 'c.txt'); x.send();", R"(loadResourceSync("c.txt", "GET", "", "", false, 0))" },
        { "x.open('post', 'echo', 0); x.send('s');", R"(loadResourceSync("echo", "POST", "", "s", false, 0))" },
    };
    // These downloads are left unanswered. The asynchronous GET rows therefore use different URLs:
    // a second GET of one URL would join the pending download and record no call. The methods that
    // carry a body are not shared and can all use `echo`.
    for (const Row& row : rows) {
        takeCalls();
        eval(std::string("var x = new XMLHttpRequest();") + row.script);
        EXPECT_EQ(takeCalls(), row.call) << row.script;
    }
}

TEST_F(WebGameXhrTest, AMethodThatIsNotATokenMakesOpenThrowASyntaxErrorAndChangesNothing)
{
    // Emptying `seen` drops the event of the first open, so whatever turns up later comes from the
    // failing calls.
    eval("var x = request('POST', 'kept', true); x.seen.length = 0;");
    // Each entry is JavaScript source with its own quotes. The doubled backslashes leave the
    // escapes to the script, so the fourth method holds a real carriage return and line feed. The
    // others fail for being empty, for a space inside or in front, for a letter outside ASCII and
    // for parentheses.
    for (const char* method : { "''", "'GE T'", "' GET'", "'GET\\r\\nX-Injected: 1'", "'L\\u00d6SCHEN'", "'(get)'" }) {
        SCOPED_TRACE(method);
        // The message is put together and compared in the script, because it repeats the method as
        // given, line breaks included.
        EXPECT_EQ(eval(std::string("var e = null; try { x.open(") + method + ", 'other', true); } catch (error) { e = error; }"
                       "[e instanceof DOMException, e instanceof Error, e.name, e.code,"
                       " e.message === \"Failed to execute 'open' on 'XMLHttpRequest': '\" + String(" + method
                + ") + \"' is not a valid HTTP method.\"].join()"),
            "true,true,SyntaxError,12,true");
    }
    // The request is still the one opened before, and nothing was sent.
    eval("x.send('body');");
    // The failed open calls left URL, method and state alone, so send still goes to `kept` as a
    // POST, with the new body.
    EXPECT_EQ(takeCalls(), R"(loadResource("kept", "POST", "", "body", false, 0))");
    EXPECT_EQ(eval("x.seen.join()"), "");
}

TEST_F(WebGameXhrTest, AForbiddenMethodMakesOpenThrowASecurityErrorBeforeAnythingIsSent)
{
    eval("var x = request('POST', 'kept', true); x.seen.length = 0;");
    // The mixed spellings show that the check ignores case, while the message repeats the name as
    // the script wrote it.
    for (const char* method : { "CONNECT", "trace", "Track" }) {
        SCOPED_TRACE(method);
        EXPECT_EQ(eval(std::string("var e = null; try { x.open('") + method + "', 'other', true); } catch (error) { e = error; }"
                       "[e instanceof DOMException, e.name, e.code, e.message].join()"),
            std::string("true,SecurityError,18,Failed to execute 'open' on 'XMLHttpRequest': '") + method
                + "' HTTP method is unsupported.");
    }
    // A longer name that starts like one is an ordinary method.
    eval("var y = request('TRACKS', 'other', true); y.send();");
    // TRACKS begins with the forbidden TRACK but is another name, so the comparison must cover the
    // whole method.
    EXPECT_EQ(takeCalls(), R"(loadResource("other", "TRACKS", "", "", false, 0))");
    eval("x.send('body');");
    EXPECT_EQ(takeCalls(), R"(loadResource("kept", "POST", "", "body", false, 0))");
    EXPECT_EQ(eval("x.seen.join()"), "");
}

TEST_F(WebGameXhrTest, AGetReadsTheCachedCopyAndCompletesInBrowserOrder)
{
    // onHeader takes the headers as JSON text together with the status. Both can be read from then
    // on, before the body has come.
    eval("var x = request('GET', 'data/a.json', true); x.send(); var r = requests[requests.length - 1];"
         "r.onHeader('{\"Content-Type\":\"application/json\",\"X-Two\":\"b\"}', 200);");
    EXPECT_EQ(eval("[x.status, x.getResponseHeader('Content-Type'), String(x.getResponseHeader('content-type')),"
                   " JSON.stringify(x.getAllResponseHeaders())].join('|')"),
        R"(200|application/json|null|"Content-Type:application/json\r\nX-Two:b\r\n")");
    takeCalls();
    // The second argument is a path here, not the body, so the response has to wait for a read of
    // the stored copy.
    eval("r.onSuccess('data/a.json', '/cache/a');");
    EXPECT_EQ(takeCalls(), R"(readResource("data/a.json", 0, true))");
    // Answering the read takes the request through the rest: state 3, one progress event, state 4,
    // then load. The progress event is fired while the state is still 3. State 2 came earlier,
    // from onHeader.
    EXPECT_EQ(eval("reads[0].onSuccess('{\"a\":1}'); [x.response, x.responseText, x.seen.join('|')].join(' / ')"),
        R"({"a":1} / {"a":1} / readystatechange 1|readystatechange 2|readystatechange 3|progress 3 1/1|readystatechange 4|load 4)");
    // Headers that do not parse leave an empty map; a new send empties it too.
    EXPECT_EQ(eval("var y = request('GET', 'b', true); y.send(); requests[requests.length - 1].onHeader('not json', 200);"
                   "JSON.stringify(y.getAllResponseHeaders())"),
        R"("")");
}

TEST_F(WebGameXhrTest, ResponseTypesShapeTheResponse)
{
    struct Row {
        const char* responseType;
        const char* readArguments; // of the read, or "" when there is none
        const char* data;          // handed to the read's onSuccess
        const char* response;      // description of the response
    };
    // The second argument of the recorded read is the binary flag, 1 for arraybuffer and 0 for the
    // text and JSON types. JSON is read as text and parsed afterwards; text that does not parse
    // gives a null response, and the request still ends in state 4.
    const Row rows[] = {
        { "", R"(readResource("u", 0, true))", "'text'", "string text" },
        { "arraybuffer", R"(readResource("u", 1, true))", "new Uint8Array([1, 2]).buffer", "object ArrayBuffer [1 2]" },
        { "json", R"(readResource("u", 0, true))", "'{\"k\":[1]}'", "object {\"k\":[1]}" },
        { "json", R"(readResource("u", 0, true))", "'{oops'", "object null" },
        // A blob response is the URL itself, which createObjectURL passes on.
        { "blob", "", "", "string u" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.responseType);
        // `reads` is emptied so that reads[0] belongs to this row. The rows can share the URL `u`
        // because each one ends its download before the next begins.
        eval(std::string("reads = []; var x = request('GET', 'u', true); x.responseType = '") + row.responseType + "'; x.send();");
        takeCalls();
        eval("requests[requests.length - 1].onSuccess('u', '/cache/u');");
        // The download itself was dropped by the takeCalls above, which leaves the read, or
        // nothing for a blob.
        EXPECT_EQ(takeCalls(), row.readArguments);
        // The blob row has no read to answer: its onSuccess alone completes the request.
        if (*row.data)
            eval(std::string("reads[0].onSuccess(") + row.data + ");");
        EXPECT_EQ(eval("var r = x.response;"
                       "typeof r + ' ' + (r instanceof ArrayBuffer ? describe(r) : typeof r === 'object' ? JSON.stringify(r) : r)"),
            row.response);
        EXPECT_EQ(eval("x.readyState"), "4");
    }
}

TEST_F(WebGameXhrTest, OnlyAGetTakesItsBodyFromTheCacheEveryOtherMethodFromTheAnswer)
{
    // The network hands the body of anything but a GET to onSuccess itself;
    // reading the cache instead would give a stale GET answer.
    for (const char* method : { "POST", "PUT", "HEAD", "DELETE" }) {
        SCOPED_TRACE(method);
        takeCalls();
        // The argument text is built before onSuccess runs and no header was played, so it carries
        // state 1. The same text in the response shows that the second argument was used as the
        // body.
        eval(std::string("var x = request('") + method + "', 'echo', true); x.send('body');"
            + "requests[requests.length - 1].onSuccess('echo', 'answer of ' + x.readyState);");
        EXPECT_EQ(eval("[x.response, x.responseText, x.readyState].join('|')"), "answer of 1|answer of 1|4");
        // The loadResource call is in the record too, so the check searches for a read instead of
        // expecting an empty text.
        EXPECT_EQ(takeCalls().find("readResource"), std::string::npos);
    }
}

TEST_F(WebGameXhrTest, OnlyGetsAndHeadsOfOneUrlShareADownload)
{
    // Seven sends make six downloads, as `second` joins `first` although its response type
    // differs. The later indexes into `requests` follow from this: 0 is the shared GET, 1 HEAD, 2
    // POST, 3 PUT, 4 DELETE and 5 the other URL. The binary flag of the shared download is that of
    // `first`.
    eval("var first = request('GET', 'lvl.json', true); first.send();"
         "var second = request('GET', 'lvl.json', true); second.responseType = 'arraybuffer'; second.send();"
         "var head = request('HEAD', 'lvl.json', true); head.send();"
         "var post = request('POST', 'lvl.json', true); post.send('p1');"
         "var put = request('PUT', 'lvl.json', true); put.send('p2');"
         "var del = request('DELETE', 'lvl.json', true); del.send('p3');"
         "var other = request('GET', 'other.json', true); other.send();");
    EXPECT_EQ(takeCalls(), R"(loadResource("lvl.json", "GET", "", "", false, 0); )"
                           R"(loadResource("lvl.json", "HEAD", "", "", false, 0); )"
                           R"(loadResource("lvl.json", "POST", "", "p1", false, 0); )"
                           R"(loadResource("lvl.json", "PUT", "", "p2", false, 0); )"
                           R"(loadResource("lvl.json", "DELETE", "", "p3", false, 0); )"
                           R"(loadResource("other.json", "GET", "", "", false, 0))");
    // A request joining after the header arrived still learns it.
    eval("requests[0].onHeader('{\"A\":\"1\"}', 200);"
         "var late = request('GET', 'lvl.json', true); late.send();");
    // No new call means that `late` joined the running download.
    EXPECT_EQ(takeCalls(), "");
    // The status reaches the two early members and the late one, while the POST to the same URL
    // stays at 0.
    EXPECT_EQ(eval("[first.status, second.status, late.status, late.getResponseHeader('A'), post.status].join()"), "200,200,200,1,0");
    // Each request of the group reads the copy in its own response type.
    eval("requests[0].onSuccess('lvl.json', '/cache/lvl');");
    // Reads start in the order in which the requests joined, with flags 0, 1, 0 for text,
    // arraybuffer and text, so one download can serve different response types.
    EXPECT_EQ(takeCalls(), R"(readResource("lvl.json", 0, true); readResource("lvl.json", 1, true); readResource("lvl.json", 0, true))");
    // `reads` follows the same order, and each member takes the answer of its own read.
    EXPECT_EQ(eval("reads[0].onSuccess('L'); reads[1].onSuccess(new Uint8Array([76]).buffer); reads[2].onSuccess('L');"
                   "[first.response, describe(second.response), late.response, first.seen.pop(), second.seen.pop(), late.seen.pop()].join('|')"),
        "L|ArrayBuffer [76]|L|load 4|load 4|load 4");
    // The POST and PUT keep their own answers.
    EXPECT_EQ(eval("requests[2].onSuccess('lvl.json', 'posted'); requests[3].onSuccess('lvl.json', 'put');"
                   "[post.response, put.response].join()"),
        "posted,put");
    // Once the download ended, the next GET downloads again.
    takeCalls();
    // The synchronous GET goes out by its own native call and does not take part in sharing.
    eval("request('GET', 'lvl.json', true).send(); request('GET', 'sync.json').send();");
    EXPECT_EQ(takeCalls(), R"(loadResource("lvl.json", "GET", "", "", false, 0); loadResourceSync("sync.json", "GET", "", "", false, 0))");
}

TEST_F(WebGameXhrTest, FailuresBecomeErrorAndTimeoutEventsForTheWholeGroup)
{
    struct Row {
        const char* answer; // run against the download's callbacks `r`
        const char* first;  // the first request's events after open
        const char* waiter; // the joined request's events after open
        const char* status; // both statuses
    };
    // The error's code, here -1001, becomes both the status and the event's `error`. When the text
    // is not JSON the code falls back to 0, while the file name is still known from the request.
    // In the last row each member depends on its own read: the first fails and keeps status 200,
    // and the second loads normally.
    const Row rows[] = {
        { R"(r.onError('{"url":"x.png","path":"","code":-1001}');)", "readystatechange 4|error 4 -1001,x.png,0,0,",
            "readystatechange 4|error 4 -1001,x.png,0,0,", "-1001,-1001" },
        { "r.onError('not json');", "readystatechange 4|error 4 0,x.png,0,0,", "readystatechange 4|error 4 0,x.png,0,0,", "0,0" },
        { "r.onTimeout('{}');", "readystatechange 4|timeout 4", "timeout 1", "0,0" },
        // A cached copy that cannot be read is an error, not an empty load.
        { "r.onHeader('{}', 200); r.onSuccess('x.png', '/cache/x'); reads[0].onError(''); reads[1].onSuccess('ok');",
            "readystatechange 2|readystatechange 4|error 4 200,x.png,0,0,",
            "readystatechange 2|readystatechange 3|progress 3 1/1|readystatechange 4|load 4", "200,200" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        // `b` joins the download of `a`, so the last entry of `requests` belongs to both. Each row
        // ends that download, which lets the next one start a fresh one for the same URL. Emptying
        // both lists after send removes the entries for open.
        eval("reads = []; var a = request('GET', 'x.png', true); a.send(); var b = request('GET', 'x.png', true); b.send();"
             "var r = requests[requests.length - 1]; a.seen.length = 0; b.seen.length = 0;");
        eval(row.answer);
        EXPECT_EQ(eval("a.seen.join('|')"), row.first);
        EXPECT_EQ(eval("b.seen.join('|')"), row.waiter);
        EXPECT_EQ(eval("[a.status, b.status].join()"), row.status);
    }
}

TEST_F(WebGameXhrTest, AThrowingStateListenerIsReportedAndTheRequestStillLoads)
{
    // The throwing handler is set first and the listeners are added after it. Their list must
    // still hold each state, so an exception in one handler may stop neither the other listeners
    // nor the steps of the request.
    EXPECT_EQ(eval("var x = new XMLHttpRequest();"
                   "x.onreadystatechange = function () { throw new Error('broke in ' + x.readyState); };"
                   "follow(x); x.open('GET', 'a.txt', true); x.send();"
                   "var r = requests[requests.length - 1]; r.onHeader('{}', 200); r.onSuccess('a.txt', '/cache/a');"
                   "reads[reads.length - 1].onSuccess('answer');"
                   "x.responseText + ' / ' + x.seen.join('|')"),
        "answer / readystatechange 1|readystatechange 2|readystatechange 3|progress 3 1/1|readystatechange 4|load 4");
    // The handler throws once for each of the states 1 to 4, and each error goes to the host in
    // that order, so entry i carries state i + 1.
    ASSERT_EQ(host.jsErrors.size(), 4u);
    for (size_t i = 0; i < host.jsErrors.size(); ++i)
        EXPECT_THAT(host.jsErrors[i], ::testing::HasSubstr("Error: broke in " + std::to_string(i + 1)));
}

TEST_F(WebGameXhrTest, AnErrorStatusIsLoggedAndStillLoadsItsBody)
{
    // The body of an error status is not the URL's cached copy: it is read
    // from the path the download reported.
    eval("var x = request('GET', 'missing.json', true); x.send(); var r = requests[requests.length - 1];"
         "r.onHeader('{}', 404); r.onSuccess('missing.json', '/cache/m#error');");
    // The read still gets the URL as its first argument; the fifth one, the path, is what leads it
    // to the error's body.
    EXPECT_EQ(eval("readPaths[readPaths.length - 1]"), "/cache/m#error");
    eval("reads[reads.length - 1].onSuccess('not found');");
    // A 404 counts as a finished request: it ends with load and not with error, and a script has
    // to look at the status to tell.
    EXPECT_EQ(eval("[x.status, x.response, x.responseText, x.seen.join('|')].join('|')"),
        "404|not found|not found|readystatechange 1|readystatechange 2|readystatechange 3|progress 3 1/1|readystatechange 4|load 4");
    EXPECT_THAT(logLines(), Contains("JS:ERROR:Downloading missing.json FAILED. errorCode: 404"));

    // Every request of a group, and every response type, loads the body.
    eval("var a = request('GET', 'gone.bin', true); a.responseType = 'arraybuffer'; a.send();"
         "var b = request('GET', 'gone.bin', true); b.responseType = 'json'; b.send(); r = requests[requests.length - 1];"
         "r.onHeader('{}', 500); r.onSuccess('gone.bin', '/cache/g#error');"
         "reads[reads.length - 2].onSuccess(new Uint8Array([7]).buffer); reads[reads.length - 1].onSuccess('{\"why\":1}');");
    // The two members make two reads, and both must be given the path of the error's body.
    EXPECT_EQ(eval("readPaths.slice(-2).join()"), "/cache/g#error,/cache/g#error");
    // The types are applied as for a good status: bytes stay an ArrayBuffer, and the JSON text is
    // parsed, so `why` can be read from it.
    EXPECT_EQ(eval("[a.status, describe(a.response), a.seen.pop(), b.status, b.response.why, b.seen.pop()].join('|')"),
        "500|ArrayBuffer [7]|load 4|500|1|load 4");

    // A synchronous GET gets its error body the same way.
    eval("syncAnswer = function (callbacks) {"
         "  callbacks.onHeader('{}', 404); callbacks.onSuccess('s404.txt', '/cache/s#error');"
         "};"
         "ostrel_native.readResource = function (url, callbacks, binary, async, path) {"
         "  callbacks.onSuccess(path === '/cache/s#error' ? 'sync not found' : 'wrong file');"
         "};"
         "var s = request('GET', 's404.txt'); s.send();");
    // The replaced readResource answers by path, so a read without the reported path would show up
    // as "wrong file".
    EXPECT_EQ(eval("[s.readyState, s.status, s.response, s.seen.pop()].join('|')"), "4|404|sync not found|load 4");
}

TEST_F(WebGameXhrTest, ASynchronousRequestHasItsStatusHeadersAndAnswerWhenSendReturns)
{
    // Like the engine's loadResourceSync: "onHeader", then "onSuccess", both
    // within the call.
    eval("syncAnswer = function (callbacks) {"
         "  callbacks.onHeader(syncHeader[0], syncHeader[1]); callbacks.onSuccess('s.txt', '/cache/s');"
         "};"
         "ostrel_native.readResource = function (url, callbacks, binary, async) {"
         "  record('readResource', [url, binary, async]); callbacks.onSuccess('sync text');"
         "};");
    // `syncHeader` is looked up when syncAnswer runs, so each row can set its own header before it
    // sends.
    struct Row {
        const char* header; // the JSON text and status handed to onHeader
        const char* after;  // state, status, response and header K when send returns
    };
    const Row rows[] = {
        { R"(['{"K":"v"}', 200])", "4,200,sync text,v" },
        { R"(['{"K":"w"}', 404])", "4,404,sync text,w" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.header);
        takeCalls();
        // `after` is taken in the same script, right behind send, so it holds what a caller sees
        // at that point and not something that arrived later.
        eval(std::string("var syncHeader = ") + row.header + ";"
            + "var x = request('GET', 's.txt'); x.send();"
              "var after = [x.readyState, x.status, x.response, x.getResponseHeader('K')].join();");
        EXPECT_EQ(eval("after"), row.after);
        // The events and their order are those of an asynchronous GET, and all of them have been
        // fired by the time send returns.
        EXPECT_EQ(eval("x.seen.join('|')"),
            "readystatechange 1|readystatechange 2|readystatechange 3|progress 3 1/1|readystatechange 4|load 4");
        // The read is told to be synchronous as well, by the false in its last place; otherwise
        // the response could still be missing when send returns.
        EXPECT_EQ(takeCalls(), R"(loadResourceSync("s.txt", "GET", "", "", false, 0); readResource("s.txt", 0, false))");
    }
}

TEST_F(WebGameXhrTest, BlobJoinsItsPartsIntoOneBuffer)
{
    struct Row {
        const char* parts;
        const char* expected; // type, size and bytes
    };
    // Text parts are stored as UTF-8, here 1 + 2 + 3 + 4 = 10 bytes for four characters. The
    // 16-bit value 0x0403 gives bytes 3 4, its low byte first. A Blob part adds its bytes but not
    // its type, and a number is written as text, so 5 becomes byte 53.
    const Row rows[] = {
        { "[]", "|0|" },
        { "['aé€😀']", "|10|97 195 169 226 130 172 240 159 152 128" },
        { "[new Uint8Array([1, 2]).buffer, new Uint16Array([0x0403])]", "|4|1 2 3 4" },
        // A view gives only the bytes it covers.
        { "[new Uint8Array([9, 8, 7, 6]).subarray(1, 3)]", "|2|8 7" },
        { "[new Blob(['x'], { type: 'a/b' }), 5]", "|2|120 53" },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(eval(std::string("var b = new Blob(") + row.parts + ");"
                       "[b.type, b.size, Array.prototype.join.call(new Uint8Array(b.data), ' ')].join('|')"),
            row.expected)
            << row.parts;
    }
    // The object URL of a Blob is the Blob itself, so a consumer can reach the type and the bytes
    // directly.
    EXPECT_EQ(eval("var t = new Blob(['x'], { type: 'image/png' }); [t.type, t.data instanceof ArrayBuffer, URL.createObjectURL(t) === t].join()"),
        "image/png,true,true");
}

TEST_F(WebGameXhrTest, AnAnchorSavesItsLinkOnAMouseEvent)
{
    // The page's root, which an event's path looks up once, is known.
    eval("document.documentElement");
    // Whatever the lookup above recorded is dropped here, which is why it has to come first.
    takeCalls();
    // The two events have different jobs: one save is recorded with the anchor's download name and
    // link, and onclick counts just the click event.
    eval("var a = Object.create(HTMLAnchorElement.prototype); a.download = 'save.png'; a.href = 'blob-data';"
         "var clicks = 0; a.onclick = function () { clicks++; };"
         "a.dispatchEvent(new Event('MouseEvents')); a.dispatchEvent(new Event('click'));");
    EXPECT_EQ(takeCalls(), R"(saveToFile("save.png", "blob-data"))");
    EXPECT_EQ(eval("[clicks, JSON.stringify(a.pathname)].join()"), R"(1,"")");
}

} // namespace
} // namespace ostrel::testing
