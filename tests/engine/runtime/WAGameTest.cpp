// The WeChat-style environment script in a real script context over a small
// recording `ostrel_native`: the host messages it sends, the answers it
// delivers, subpackage names it refuses and the start of the game.

#include "engine/runtime/ScriptEngineTestSupport.h"

#include "engine/runtime/BuiltinScripts.h"

#include <gmock/gmock.h>

namespace ostrel::testing {
namespace {

// `sent` collects the messages for the host and `calls` the other noted calls. `options` is looked
// up at every getOption(), so a test can change an answer after the environment has started.
// Storage lists its keys only while options.sqlite is set and answers with an empty text
// otherwise. The methods use `this`, so they work only when called on their own object. There is
// no invokeCallback here: the environment installs it.
constexpr const char* kFakeMiniGameNative = R"JS(
var sent = [];
var calls = [];
var options = {};
ostrel_native = {
  global: this,
  mode: 1,
  jsengine: 'jsc',
  getSystemInfo: function () { return '{"platform":"ios"}'; },
  getOption: function (name) { return options[name] || ''; },
  performanceNow: function () { return 1.5; },
  setFrameRate: function (fps) { calls.push('setFrameRate ' + fps); },
  sendInfoToPlugin: function (text) { sent.push(text); },
  require: function (path) { calls.push('require ' + path); },
  loadArchive: function (path) { calls.push('loadArchive ' + path); return true; },
  gameLoadFont: function (path) { return path === 'fonts/a.ttf' ? '{"name":"GameFont","path":"/x/a.ttf"}' : ''; },
  store: {},
  localStorageGetItemKeyList: function () {
    return options.sqlite ? JSON.stringify({limitSize: 10240, currentSize: 1, keys: Object.keys(this.store)}) : '';
  },
  localStorageSetItem: function (k, v) { this.store[k] = v; },
  localStorageGetItem: function (k) { return k in this.store ? this.store[k] : null; },
  launch: function () { calls.push('previous launch'); },
  addTimer: function () { return 1; },
  removeTimer: function () {},
  log: function (level, text) { calls.push('log ' + level + ' ' + text.split('\\n')[0]); },
  fs: { downloadSubpack: function (url, callback) { calls.push('download ' + url); this.last = callback; } },
};
)JS";

// Gives every test a new script context with the fake native object and the environment script on
// top. Derived classes change the fake through adjustments().
class WAGameTest : public ScriptEngineTest {
protected:
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        engine.init();
        ASSERT_NE(eval(kFakeMiniGameNative), "<failed>");
        // This has to come before the environment script, which wraps some native functions it
        // finds, such as launch. The default text "undefined" is a harmless script that does
        // nothing.
        ASSERT_NE(eval(adjustments()), "<failed>");
        ASSERT_TRUE(m_scripts.inflate());
        const std::string_view source = m_scripts.script("ostrel://native/WAGame.js");
        ASSERT_FALSE(source.empty());
        engine.runScript(source, "ostrel://native/WAGame.js", 0);
        // An error while the environment loads stops the setup here, so later checks of jsErrors
        // see only what the test itself caused.
        ASSERT_TRUE(host.jsErrors.empty()) << host.jsErrors.front();
        log.clear();
    }

    // Script run after the fake is made and before the environment is.
    virtual std::string adjustments() const { return "undefined"; }

    // The host messages sent since the last look, one per line as
    // "<functionName> <value>".
    std::string takeSent()
    {
        // A sent text is JSON whose `value` is itself JSON kept as text, so one parse is enough to
        // show it. The list is emptied before the joined text is returned, and nothing sent gives
        // an empty string.
        return eval("var taken = sent.map(function (t) { var m = JSON.parse(t); return m.functionName + ' ' + m.value; })"
                    ".join('\\n'); sent = []; taken");
    }

private:
    BuiltinScripts m_scripts;
};

TEST_F(WAGameTest, InstallsWxWithItsMembersAndGameGlobal)
{
    // The count leaves out `env` and has to be updated whenever a member is added to or taken from
    // wx.
    EXPECT_EQ(eval("Object.keys(wx).filter(function (k) { return k !== 'env'; }).length"), "171");
    EXPECT_EQ(eval("[wx.env.USER_DATA_PATH, GameGlobal === this, typeof wx.cloud.callFunction].join()"),
        "user://user,true,function");
    // The fake answers 1.5, and the environment hands it on a thousandfold.
    EXPECT_EQ(eval("wx.getPerformance().now()"), "1500");
    // The font's name is taken from the JSON answer; an empty answer becomes null.
    EXPECT_EQ(eval("wx.loadFont('fonts/a.ttf') + ' ' + wx.loadFont('missing.ttf')"), "GameFont null");
    eval("wx.setPreferredFramesPerSecond(30)");
    EXPECT_EQ(eval("calls.join()"), "setFrameRate 30");
}

TEST_F(WAGameTest, RequestOfTheHostEndsWithSuccessCompleteAndDestroy)
{
    // The callbacks stay on the script's side; only the title travels to the host, under the first
    // object id, 1.
    eval("var order = []; wx.showModal({title: 't', success: function (r) { order.push('success ' + r.confirm); },"
         " fail: function () { order.push('fail'); }, complete: function () { order.push('complete'); }});");
    EXPECT_EQ(takeSent(), R"(RTObjCreate {"type":"showModal","obj":1,"data":{"title":"t"}})");
    // The answer is JSON within JSON, like the messages that go out: the outer text names the
    // function and the inner one the object and its command.
    eval(R"(ostrel_native.invokeCallback(JSON.stringify({functionName: 'RTObjMsg',
         value: JSON.stringify({obj: 1, cmd: 'success', data: {confirm: true}})}));)");
    // The outcome's callback comes first and complete second. The host is then told to drop its
    // object, as nothing more is expected for it.
    EXPECT_EQ(eval("order.join()"), "success true,complete");
    EXPECT_EQ(takeSent(), R"(RTObjDestroy {"obj":1})");
    // A second answer reaches nobody: the object is gone.
    eval(R"(ostrel_native.invokeCallback(JSON.stringify({functionName: 'RTObjMsg',
         value: JSON.stringify({obj: 1, cmd: 'fail', data: {}})}));)");
    EXPECT_EQ(eval("order.join()"), "success true,complete");
    EXPECT_EQ(takeSent(), "");
}

TEST_F(WAGameTest, GlobalEventWithAnIdAnswersTheListenersValues)
{
    // The second listener throws on purpose. Its place in `ret` becomes null, so the values keep
    // the order of the listeners: 1 + 1 = 2, then null.
    eval("wx.onCustomEvent('ping', function (d) { return d.n + 1; });"
         "wx.onCustomEvent('ping', function () { throw new Error('boom'); });");
    eval(R"(ostrel_native.invokeCallback(JSON.stringify({functionName: 'RTGlobalEvent',
         value: JSON.stringify({cmd: 'ping', data: {n: 1}, id: 7})}));)");
    EXPECT_EQ(takeSent(), R"(RTGlobalCallback {"cmd":"ping","id":7,"ret":[2,null]})");
    // Without an id nothing goes back; a text that does not parse is dropped.
    eval(R"(ostrel_native.invokeCallback(JSON.stringify({functionName: 'RTGlobalEvent',
         value: JSON.stringify({cmd: 'ping', data: {n: 1}})}));
         ostrel_native.invokeCallback('not json');)");
    EXPECT_EQ(takeSent(), "");
    EXPECT_EQ(eval("calls.filter(function (c) { return /not parse/.test(c); }).length"), "1");
    // Neither the throwing listener nor the bad text gets out as a script error.
    EXPECT_TRUE(host.jsErrors.empty());
}

TEST_F(WAGameTest, SubpackageNamesThatLeaveTheHostFolderFailWithoutADownload)
{
    // The refused names are one that climbs out with "..", an absolute one, one with a backslash
    // (the four in the source become a single one in the name) and an empty one.
    eval("options['wx.packHost'] = 'http://h/p/'; var results = [];"
         "['../x', '/abs', 'a\\\\b', ''].forEach(function (name) {"
         "  wx.loadSubpackage({name: name, fail: function (r) { results.push(name + ':' + r.errMsg); } }); });");
    eval("undefined");
    // Four failures and no calls at all: the names are refused before any download is started.
    EXPECT_EQ(eval("results.length + ' ' + calls.length"), "4 0");
    EXPECT_EQ(eval("results[0]"), "../x:download subpackage failed");

    // The fake keeps the download's callbacks in fs.last, so the test plays the network: 50 of 200
    // bytes is reported as 25 percent.
    eval("var progress = []; var task = wx.loadSubpackage({name: 'stage2', success: function () { progress.push('ok'); }});"
         "task.onProgressUpdate(function (p) { progress.push(p.progress); });"
         "ostrel_native.fs.last.onProgress(50, 200); ostrel_native.fs.last.onSuccess('/tmp/stage2.zip');");
    // The archive has to be loaded before its game.js can be required from it, and the caller
    // hears success after its last progress.
    EXPECT_EQ(eval("calls.join('|')"), "download http://h/p/stage2.zip|loadArchive /tmp/stage2.zip|require stage2/game.js");
    EXPECT_EQ(eval("progress.join()"), "25,ok");
}

TEST_F(WAGameTest, LaunchRunsThePreviousLaunchThenGameJs)
{
    // The fake's launch was there before the environment, which wraps it; the earlier one must
    // still run, and before the game's own script.
    eval("ostrel_native.launch();");
    EXPECT_EQ(eval("calls.join('|')"), "previous launch|require game.js");
    // Options that do not parse count as none. They are read anew on each call, as the next line
    // shows by changing them.
    EXPECT_EQ(eval("options['wx.launchOptions'] = 'not json'; JSON.stringify(wx.getLaunchOptionsSync())"), "{}");
    EXPECT_EQ(eval("options['wx.launchOptions'] = '{\"scene\":1}'; wx.getLaunchOptionsSync().scene"), "1");
}

TEST_F(WAGameTest, StorageKeepsValueTypesAndListsKeysOnlyWhereTheStoreCan)
{
    eval("wx.setStorageSync('n', 3); wx.setStorageSync('o', {a: [1]}); wx.setStorage({key: 's', data: 'x'});");
    // A number comes back as a number and an object as an object, while a missing key gives an
    // empty string, shown as "" by JSON.stringify.
    EXPECT_EQ(eval("[typeof wx.getStorageSync('n'), wx.getStorageSync('o').a[0], wx.getStorageSync('s'),"
                   " JSON.stringify(wx.getStorageSync('none'))].join()"),
        "number,1,x,\"\"");
    eval("var got = 'pending'; wx.getStorageInfo({success: function (r) { got = r.keys.join('+'); }});");
    // Without a key list the asynchronous form never reports success, so `got` keeps its first
    // value, and the synchronous form answers with no keys.
    EXPECT_EQ(eval("got + ' ' + wx.getStorageInfoSync().keys.length"), "pending 0");
    // With the list available, the keys come in the order they were stored, and the store's limit
    // is passed on unchanged.
    eval("options.sqlite = true; wx.getStorageInfo({success: function (r) { got = r.keys.join('+'); }});");
    EXPECT_EQ(eval("got + ' ' + wx.getStorageInfoSync().limitSize"), "n+o+s 10240");
}

// What the fake native network got for each request: method, URL, headers
// and body.
class WAGameRequestTest : public WAGameTest {
protected:
    // Replaces the network with a recorder that notes each request as one line: method, URL,
    // headers and body. A binary body is shown by its length in bytes, so views and plain buffers
    // read alike.
    std::string adjustments() const override
    {
        return R"JS(
var requests = [];
ostrel_native.httpRequest = function (url, method, headers, body, binary) {
  var shown = typeof body === 'string' ? body : 'bytes ' + new Uint8Array(body.buffer || body).length;
  requests.push(method + ' ' + url + ' ' + headers + ' ' + shown);
  return 1;
};
)JS";
    }
};

// A GET sends its data in the URL and leaves the body empty, hence the space at the end of those
// lines. For other methods an object becomes JSON, and the content type is added only if the
// caller gave none, whatever the case of the header's name. With the form type the object is
// written as a=1&b=x%20y instead. Strings and bytes go out as they are, with no header added.
TEST_F(WAGameRequestTest, GetDataBecomesTheQueryAndObjectBodiesGoAsJsonUnlessTheCallerNamedAType)
{
    struct Row {
        const char* options;
        const char* sent;
    };
    // In the first row 'a b&c' is escaped to a%20b%26c, the object is written as JSON and then
    // escaped, and the undefined member is left out. An existing query is continued with "&", a
    // bare "?" is not doubled, and the new part goes in front of a fragment, which has to stay
    // last.
    const Row rows[] = {
        { "{url: 'http://h/a', data: {q: 'a b&c', n: 1, o: {k: [1]}, u: undefined}}",
            "GET http://h/a?q=a%20b%26c&n=1&o=%7B%22k%22%3A%5B1%5D%7D {} " },
        { "{url: 'http://h/a?x=1#frag', data: {y: '是'}}", "GET http://h/a?x=1&y=%E6%98%AF#frag {} " },
        { "{url: 'http://h/a?', data: 'raw=1'}", "GET http://h/a?raw=1 {} " },
        { "{url: 'http://h/a', data: {}}", "GET http://h/a {} " },
        { "{url: 'http://h/p', method: 'post', data: {s: 7}}",
            R"(POST http://h/p {"content-type":"application/json"} {"s":7})" },
        { "{url: 'http://h/p', method: 'POST', header: {'Content-Type': 'text/plain'}, data: {s: 7}}",
            R"(POST http://h/p {"Content-Type":"text/plain"} {"s":7})" },
        { "{url: 'http://h/p', method: 'POST', header: {'content-type': 'application/x-www-form-urlencoded'}, data: {a: 1, b: 'x y'}}",
            R"(POST http://h/p {"content-type":"application/x-www-form-urlencoded"} a=1&b=x%20y)" },
        { "{url: 'http://h/p', method: 'POST', data: 'text'}", "POST http://h/p {} text" },
        { "{url: 'http://h/p', method: 'PUT', data: new Uint8Array([1, 2, 3])}", "PUT http://h/p {} bytes 3" },
    };
    for (const Row& row : rows) {
        eval("requests = []; wx.request(" + std::string(row.options) + ");");
        // Joining the whole list also catches a request that was sent twice.
        EXPECT_EQ(eval("requests.join('|')"), row.sent) << row.options;
    }
    EXPECT_TRUE(host.jsErrors.empty());
}

// The method becomes part of the request line, where a space or line break would end it early, so
// anything but a token is refused. The common names are raised to capitals; 'patch' is not among
// them and stays as written, the way fetch treats it.
TEST_F(WAGameRequestTest, MethodsGoByTheirNamesAndOneThatIsNotATokenFailsUnsent)
{
    struct Row {
        const char* method;
        const char* sent; // empty: refused
    };
    // With no method given the request is a GET, so its data 'x' moves into the query; the other
    // methods that are sent carry it as the body.
    const Row rows[] = {
        { "undefined", "GET http://h/p?x {} " },
        { "'delete'", "DELETE http://h/p {} x" },
        { "'PATCH'", "PATCH http://h/p {} x" },
        { "'options'", "OPTIONS http://h/p {} x" },
        // Any other method keeps the case it was written in.
        { "'patch'", "patch http://h/p {} x" },
        { "'Frob'", "Frob http://h/p {} x" },
        { "''", "" },
        { "'GE T'", "" },
        { "'GET\\r\\nX-Injected: 1'", "" },
        { "'L\\u00d6SCHEN'", "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.method);
        // Gives the requests if any were sent, and otherwise what the callbacks heard. Both are
        // read in the same script as the call, so a refusal has to be reported before wx.request()
        // returns.
        EXPECT_EQ(eval(std::string("requests = []; var seen = [];"
                                   "wx.request({url: 'http://h/p', data: 'x', method: ") + row.method + ","
                       "  success: function (r) { seen.push('success'); },"
                       "  fail: function (r) { seen.push('fail ' + r.errMsg); },"
                       "  complete: function (r) { seen.push('complete ' + r.errMsg); }});"
                       "requests.join('|') || seen.join('|')"),
            *row.sent ? row.sent : "fail request:fail invalid method|complete request:fail invalid method");
    }
    EXPECT_TRUE(host.jsErrors.empty());
}

TEST_F(WAGameRequestTest, AbortEndsTheRequestOnceWithFailThenCompleteAndNoLateAnswerIsHeard)
{
    eval("var aborted = []; ostrel_native.abortNetworkTask = function (handle) { aborted.push(handle); };"
         "var kept = null; ostrel_native.httpRequest = function (u, m, h, b, binary, callbacks) { kept = callbacks; return 7; };"
         "var seen = [];"
         "function track(name) { return {url: 'http://h/' + name, dataType: 'text',"
         "  success: function (r) { seen.push(name + ' success ' + r.data); },"
         "  fail: function (r) { seen.push(name + ' fail ' + r.errMsg); },"
         "  complete: function (r) { seen.push(name + ' complete ' + r.errMsg); }}; }");
    // An abort before the answer: fail, then complete, and the answer that
    // still arrives (the engine may have had it already) is dropped.
    EXPECT_EQ(eval("var task = wx.request(track('a')); task.abort(); task.abort();"
                   "kept.onHeader('{}', 200); kept.onSuccess('http://h/a', 'late'); kept.onError('{}');"
                   "seen.join('|') + ' aborted ' + aborted.join()"),
        "a fail request:fail abort|a complete request:fail abort aborted 7");
    // An abort after the answer changes nothing.
    EXPECT_EQ(eval("seen = []; aborted = []; task = wx.request(track('b'));"
                   "kept.onSuccess('http://h/b', 'answer'); task.abort();"
                   "seen.join('|') + ' aborted ' + aborted.join()"),
        "b success answer|b complete request:ok aborted ");
    EXPECT_TRUE(host.jsErrors.empty());
}

// The engine's failure arrives as JSON text. Its `message` is used when there is one; otherwise
// the whole text follows "request:fail", so the caller still sees the code.
TEST_F(WAGameRequestTest, AFailureReportsTheReasonTheEngineGaveElseItsResult)
{
    struct Row {
        const char* resultJson;
        const char* errMsg;
    };
    const Row rows[] = {
        { R"J({"url":"http://h/a","path":"","code":200,"message":"the answer is larger than request.maxResponseBytes allows (1000 bytes)"})J",
            "request:fail the answer is larger than request.maxResponseBytes allows (1000 bytes)" },
        { R"({"url":"http://h/a","path":"","code":0})", R"(request:fail {"url":"http://h/a","path":"","code":0})" },
    };
    for (const Row& row : rows) {
        // onError is called from inside httpRequest, before it has returned a handle, so this also
        // covers a failure that comes before the request is fully set up.
        eval("var failure = JSON.stringify(" + std::string(row.resultJson) + ");"
             "ostrel_native.httpRequest = function (u, m, h, b, binary, callbacks) { callbacks.onError(failure); return 1; };"
             "var got = 'none'; wx.request({url: 'http://h/a', fail: function (r) { got = r.errMsg; }});");
        EXPECT_EQ(eval("got"), row.errMsg);
    }
    EXPECT_TRUE(host.jsErrors.empty());
}

// The system facts over the stage's size and the engine's screen record.
class WAGameSystemInfoTest : public WAGameTest {
protected:
    // The fake reads `device` on every call, so a row can turn the device or change its window
    // between two looks. The window has no size until the first row sets one.
    std::string adjustments() const override
    {
        return R"JS(
var device = {platform: 'ios', orientation: 'portrait', physicalScreen: {width: 375, height: 812}};
ostrel_native.getSystemInfo = function () { return JSON.stringify(device); };
ostrel_native.getWindowInnerWidth = function () { return device.window[0]; };
ostrel_native.getWindowInnerHeight = function () { return device.window[1]; };
ostrel_native.getDevicePixelRatio = function () { return 3; };
ostrel_native.getVersion = function () { return '1.1.2'; };
)JS";
    }
};

TEST_F(WAGameSystemInfoTest, WindowScreenAndSafeAreaFollowTheOrientationAndTheCutOut)
{
    struct Row {
        const char* device;
        const char* expected;
    };
    // The rows build on each other. The physical screen stays 375x812 throughout and is swapped
    // for landscape. The cut-out of 44 takes the top in portrait, leaving 812 - 44 = 768 in
    // height, and also sets the status bar there. Turned to the left it takes the left edge, so
    // the area starts at 44; turned to the right it takes the right one, so the area ends at 768.
    // Both leave a width of 768.
    const Row rows[] = {
        { "device.window = [375, 812];",
            "375x812 screen 375x812 ratio 3 bar 0 safe 0,0,375,812 375x812" },
        { "device.cutout = {width: 0, height: 44};",
            "375x812 screen 375x812 ratio 3 bar 44 safe 0,44,375,812 375x768" },
        { "device.orientation = 'landscapeLeft'; device.window = [812, 375];",
            "812x375 screen 812x375 ratio 3 bar 0 safe 44,0,812,375 768x375" },
        { "device.orientation = 'landscapeRight';",
            "812x375 screen 812x375 ratio 3 bar 0 safe 0,0,768,375 768x375" },
        // Before the view laid out the screen is not known: the window stands
        // in for it.
        { "delete device.cutout; device.physicalScreen = {width: 0, height: 0};",
            "812x375 screen 812x375 ratio 3 bar 0 safe 0,0,812,375 812x375" },
    };
    for (const Row& row : rows) {
        eval(row.device);
        EXPECT_EQ(eval("var i = wx.getSystemInfoSync(), s = i.safeArea;"
                       "[i.windowWidth + 'x' + i.windowHeight, 'screen', i.screenWidth + 'x' + i.screenHeight, 'ratio',"
                       " i.pixelRatio, 'bar', i.statusBarHeight, 'safe', [s.left, s.top, s.right, s.bottom].join(),"
                       " s.width + 'x' + s.height].join(' ')"),
            row.expected)
            << row.device;
    }
    // The callback form carries the same facts, with the result's errMsg added.
    EXPECT_EQ(eval("var got; wx.getSystemInfo({success: function (r) { got = r; }}); [got.SDKVersion, got.platform, got.errMsg].join()"),
        "1.1.2,ios,getSystemInfo:ok");
}

// The mixed mode: the browser environment ran first and handles the host's
// calls by name; only the remote-object calls are taken from it.
class WAGameMixedTest : public WAGameTest {
protected:
    // Puts a handler in place before the environment loads, as an earlier browser environment
    // would have.
    std::string adjustments() const override
    {
        return "ostrel_native.invokeCallback = function (text) { calls.push('browser ' + text); };";
    }
};

TEST_F(WAGameMixedTest, HostCallsOtherThanRemoteObjectsReachTheBrowserHandler)
{
    eval("var seen = []; wx.onCustomEvent('ping', function (d) { seen.push(d); });");
    // The browser handler gets the first two texts unchanged, even the one that does not parse.
    // The global event goes to wx alone: its 5 reaches the listener and leaves no trace in
    // `calls`.
    eval(R"(ostrel_native.invokeCallback('{"functionName":"onLogin","value":"t"}');
         ostrel_native.invokeCallback('not json');
         ostrel_native.invokeCallback(JSON.stringify({functionName: 'RTGlobalEvent', value: '{"cmd":"ping","data":5}'}));)");
    EXPECT_EQ(eval("calls.join('|')"), R"(browser {"functionName":"onLogin","value":"t"}|browser not json)");
    EXPECT_EQ(eval("seen.join()"), "5");
}

} // namespace
} // namespace ostrel::testing
