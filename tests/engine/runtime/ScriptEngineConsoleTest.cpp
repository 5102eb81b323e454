/*
 * Checks where a script's console calls end up: as lines in the system log and, when switched on,
 * as JSON records sent to the host. The options are set before engine.init(), while
 * setConsoleToHost() switches the host side of a running engine. Arguments in a host record come
 * from the script hook `ostrel_native.encodeArgs`, which each test shapes to its needs or leaves
 * out. Tests that compare log lines clear the log after init, so that only their own calls count.
 */
#include "engine/runtime/ScriptEngineTestSupport.h"

#include "engine/script/ScriptConsole.h"

#include <gmock/gmock.h>

namespace ostrel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

TEST_F(ScriptEngineTest, ConsoleMethodsWriteAtTheirLevelsWhateverTheMinimum)
{
    setLogLevel(kLogError);
    engine.init();
    log.clear();
    // Six calls give five lines, because console.log() without arguments writes nothing. The
    // others turn each argument into a string and join them with spaces, so [1, 2] reads "1,2".
    eval("console.debug('d');"
         "console.info('i');"
         "console.log('text', 1, true);"
         "console.warn({ toString: function () { return 'custom'; } });"
         "console.error('e', null, undefined, [1, 2]);"
         "console.log();");
    EXPECT_THAT(logLines(), ElementsAre("JS:DEBUG:d", "JS:INFO:i", "JS:INFO:text 1 true", "JS:WARNING:custom",
                                "JS:ERROR:e null undefined 1,2"));
    EXPECT_THAT(consoleLines, IsEmpty());
}

TEST_F(ScriptEngineTest, ConsoleWithoutLogcatOrHostReachesNothing)
{
    setOption("jsConsole.noLogcat", "true");
    setOption("jsConsole", "false");
    engine.init();
    log.clear();
    eval("console.log('quiet'); console.error('quiet too');");
    EXPECT_THAT(logLines(), IsEmpty());
    EXPECT_THAT(consoleLines, IsEmpty());
}

TEST_F(ScriptEngineTest, ConsoleSendsJsonRecordsToTheHost)
{
    setOption("jsConsole", "true");
    engine.init();
    // This encoder puts the type before each value, which shows that the hook gets the original
    // arguments: 2 arrives as a number, not as text.
    eval("ostrel_native.encodeArgs = function () {"
         "  return Array.prototype.map.call(arguments, function (a) { return typeof a + ':' + a; }); };");
    eval("function fail() { console.error('bad', 2); }\n"
         "fail();\n"
         "console.warn('careful');");
    ASSERT_EQ(consoleLines.size(), 2u);
    EXPECT_THAT(consoleLines[0], StartsWith(R"({"type":"error","args":["string:bad","number:2"],"stack":"    at fail (test.js:1:)"));
    // In the raw string, \n is a backslash and an n: the line break as JSON escapes it inside the
    // "stack" text.
    EXPECT_THAT(consoleLines[0], HasSubstr(R"(\n    at global code (test.js:2:)"));
    EXPECT_EQ(consoleLines[1], R"({"type":"warn","args":["string:careful"]})");
}

TEST_F(ScriptEngineTest, ConsoleRecordsLeaveOutArgsThatAreNoObject)
{
    setOption("jsConsole", "true");
    engine.init();
    // Neither a missing encoder nor one that returns a string stops the record; it is sent with
    // its type alone.
    eval("console.log('no encoder yet');"
         "ostrel_native.encodeArgs = function () { return 'text'; };"
         "console.info('not an object');");
    EXPECT_THAT(consoleLines, ElementsAre(R"({"type":"log"})", R"({"type":"info"})"));
}

TEST_F(ScriptEngineTest, AConsoleRecordThatCannotBeJsonIsLoggedInstead)
{
    setOption("jsConsole", "true");
    engine.init();
    // An object that contains itself cannot be turned into JSON, so the record fails after the
    // encoder has succeeded.
    eval("ostrel_native.encodeArgs = function () { var a = {}; a.self = a; return a; };");
    log.clear();
    eval("console.log('loop');");
    EXPECT_THAT(consoleLines, IsEmpty());
    std::vector<std::string> lines = logLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "JS:INFO:loop");
    EXPECT_THAT(lines[1], StartsWith("ERROR:JS Error: TypeError: JSON.stringify cannot serialize cyclic structures."));
    EXPECT_THAT(host.jsErrors, IsEmpty());
}

TEST_F(ScriptEngineTest, SendingToTheHostSwitchesAtRunTime)
{
    // The request is not remembered either: after init the console still does not send to the
    // host.
    engine.setConsoleToHost(true); // no console before init
    EXPECT_THAT(host.consoleToHost, IsEmpty());

    engine.init();
    ASSERT_NE(engine.console(), nullptr);
    EXPECT_FALSE(engine.console()->sendToHost());
    eval("console.log('before');");
    engine.setConsoleToHost(true);
    eval("console.log('during');");
    engine.setConsoleToHost(false);
    eval("console.log('after');");
    EXPECT_THAT(host.consoleToHost, ElementsAre(true, false));
    EXPECT_THAT(consoleLines, ElementsAre(R"({"type":"log"})"));
}

TEST_F(ScriptEngineTest, HookedMethodsKeepWorkingWhenDetached)
{
    engine.init();
    log.clear();
    // forEach passes the element, its index and the array, so the first call logs "1 0 1,2".
    eval("var log = console.log; log('detached'); [1, 2].forEach(console.info);");
    EXPECT_THAT(logLines(), ElementsAre("JS:INFO:detached", "JS:INFO:1 0 1,2", "JS:INFO:2 1 1,2"));
}

} // namespace
} // namespace ostrel::testing
