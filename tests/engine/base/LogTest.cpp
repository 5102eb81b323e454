/*
 * Checks the logger from the level filter to the system log and the log file. The level, the
 * options and the open file are shared by the whole process, so the fixture resets them before and
 * after each test and gives each test a folder of its own. Bodies run on fresh threads where the
 * attach line matters, because a thread announces itself only once. The file tests set the option
 * first, then open the file, log, and read the content back.
 */
#include "engine/base/Log.h"

#include "engine/base/LogLine.h"
#include "engine/base/RuntimeOptions.h"
#include "os/foundation/SystemLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// Runs `body` on a new thread, so its log lines start with that thread's
// "thread_attached" line and carry a number of their own.
template<typename Body>
void onNewThread(Body body)
{
    std::thread thread(body);
    // Joining here means that everything the body logged is captured when the call returns, and
    // that references it captured stay valid.
    thread.join();
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetLogState();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test's name keep runs that overlap in time from sharing a folder.
        // Anything left under the same name is removed first.
        m_folder = fs::temp_directory_path()
            / ("ostrel-log-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override
    {
        // The log file is closed before the folder that holds it is deleted.
        resetLogState();
        fs::remove_all(m_folder);
    }
    static void resetLogState()
    {
        // Closing comes first, so a file left open by a failed test cannot make the next open a
        // no-op.
        Log::closeLogFile();
        setLogLevel(kLogWarning);
        clearOptions();
    }

    // The lines that `body` logs on a new thread, after its attach line.
    template<typename Body>
    std::vector<std::string> linesLoggedBy(Body body)
    {
        onNewThread([&] {
            // Asking for the number forces the attach line out now, and clearing the capture then
            // drops it. Without this pair each result would start with one extra line.
            currentThreadNumber();
            m_capture.clear();
            body();
        });
        return m_capture.lines();
    }

    // Debug mode is off by default here. The work folder is passed with a trailing slash and the
    // documents folder without one.
    LogFileSetup workSetup() const { return { false, (m_folder / "Documents").string(), m_folder.string() + "/" }; }

    fs::path m_folder;
    // Captures from the fixture's construction on, so a test that needs a clean start calls
    // clear() itself.
    foundation::SystemLogCapture m_capture;
};

TEST_F(LogTest, FirstLineOfAThreadIsPrecededByThreadAttached)
{
    onNewThread([] {
        logMessage(kLogWarning, "hello %s %d", "world", 7);
        logMessage(kLogError, "second");
    });
    auto lines = m_capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[0], match, std::regex(":([0-9]+):OstrelNative:thread_attached")));
    std::string number = match[1];
    EXPECT_NE(number, "0");
    EXPECT_EQ(lines[1], ":" + number + ":WARNING:hello world 7");
    EXPECT_EQ(lines[2], ":" + number + ":ERROR:second");

    m_capture.clear();
    onNewThread([] { logMessage(kLogWarning, "other"); });
    lines = m_capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with(":OstrelNative:thread_attached"));
    // Only the ending was checked above, so this shows that the second thread got another number.
    EXPECT_NE(lines[0], ":" + number + ":OstrelNative:thread_attached");
}

TEST_F(LogTest, LevelsBelowTheMinimumAreDropped)
{
    struct Row {
        int minimum;
        int level;
        const char* name; // nullptr: nothing written
    };
    // A level is written if it reaches the minimum and also has a name. Level 9 passes the minimum
    // kLogDebug, and -1 passes -5, but neither has a name, so both are dropped. With kLogAlways as
    // the minimum, even errors are dropped.
    const Row rows[] = {
        { kLogWarning, kLogDebug, nullptr },
        { kLogWarning, kLogInfo, nullptr },
        { kLogWarning, kLogWarning, "WARNING" },
        { kLogWarning, kLogAlways, "ALWAYS" },
        { kLogDebug, kLogDebug, "DEBUG" },
        { kLogDebug, kLogInfo, "INFO" },
        { kLogAlways, kLogError, nullptr },
        { kLogDebug, 9, nullptr },
        { -5, -1, nullptr },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "minimum " << row.minimum << " level " << row.level);
        setLogLevel(row.minimum);
        EXPECT_EQ(logLevel(), row.minimum);
        auto lines = linesLoggedBy([&] { logMessage(row.level, "text"); });
        if (!row.name) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].ends_with(std::string(":") + row.name + ":text")) << lines[0];
    }
}

TEST_F(LogTest, ScriptConsoleLinesIgnoreTheMinimum)
{
    setLogLevel(kLogAlways);
    auto lines = linesLoggedBy([] {
        // Six types are tried and four lines come out: -1 and 4 fall outside the range and write
        // nothing. The "%d" must come through unchanged, as script text is not a format string.
        for (int type = -1; type <= 4; ++type)
            logJSMessage(type, "console %d");
    });
    ASSERT_EQ(lines.size(), 4u);
    const char* names[] = { "JS:DEBUG", "JS:INFO", "JS:WARNING", "JS:ERROR" };
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(lines[i].ends_with(std::string(":") + names[i] + ":console %d")) << lines[i];
}

TEST_F(LogTest, LongMessagesAreWrittenWhole)
{
    // Long enough to overrun a typical fixed formatting buffer, so a cut would lose the closing
    // ">".
    std::string text(3000, 'w');
    auto lines = linesLoggedBy([&] { logMessage(kLogWarning, "<%s>", text.c_str()); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with(":WARNING:<" + text + ">"));
}

TEST_F(LogTest, FileLinesCarryALocalTimeStampAndTheLevel)
{
    setOption("logToFile", "true");
    Log::openLogFile(workSetup());
    ASSERT_TRUE(Log::isFileLogging());
    // The "log" folder did not exist: it is made so the lines are kept.
    fs::path expected = m_folder / "log" / "log.txt";
    EXPECT_EQ(Log::logFilePath(), expected.string());

    logMessage(kLogWarning, "first %d", 1);
    logMessage(kLogInfo, "filtered");
    // Script lines go to the file as well, again without regard to the minimum level.
    logJSMessage(3, "script error");
    Log::closeLogFile();
    EXPECT_FALSE(Log::isFileLogging());
    EXPECT_EQ(Log::logFilePath(), "");
    logMessage(kLogError, "after close");

    // The line breaks inside the raw string are part of the pattern. The match covers the whole
    // file, so the filtered line and the one logged after closing would make it fail if they were
    // there.
    std::regex format(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\]WARNING:first 1
\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\]JS:ERROR:script error
)");
    std::string content = readFile(expected);
    EXPECT_TRUE(std::regex_match(content, format)) << content;
}

TEST_F(LogTest, OnlyTheExactOptionTextTurnsFileLoggingOn)
{
    struct Row {
        const char* value; // nullptr: option absent
        bool on;
    };
    // The match is exact and minds case, unlike getOptionBool, which would also accept "TRUE", "1"
    // and "YES".
    const Row rows[] = { { "true", true }, { "TRUE", false }, { "True", false }, { "1", false },
        { "YES", false }, { "", false }, { nullptr, false } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value ? row.value : "(absent)");
        clearOptions();
        if (row.value)
            setOption("logToFile", row.value);
        Log::openLogFile(workSetup());
        EXPECT_EQ(Log::isFileLogging(), row.on);
        // With logging off, not even the folder may be created.
        EXPECT_EQ(fs::exists(m_folder / "log"), row.on);
        Log::closeLogFile();
        // Removed after each row, or the folder made for "true" would still exist when the next
        // row expects none.
        fs::remove_all(m_folder / "log");
    }
}

TEST_F(LogTest, DebugModeLogsToATimeNamedFileUnderDocuments)
{
    LogFileSetup setup = workSetup();
    setup.debugMode = true;
    // The option is not set here, so debug mode alone is enough to turn file logging on.
    Log::openLogFile(setup);
    ASSERT_TRUE(Log::isFileLogging());
    fs::path path = Log::logFilePath();
    EXPECT_EQ(path.parent_path(), m_folder / "Documents" / "games" / "log");
    EXPECT_TRUE(std::regex_match(path.filename().string(), std::regex(R"(\d{8}_\d{2}-\d{2}-\d{2}-log\.txt)")))
        << path;
    logMessage(kLogError, "kept");
    // The file is read while the log still has it open, so a line has to reach the file at once
    // and not wait in a buffer until closing.
    EXPECT_TRUE(readFile(path).ends_with("]ERROR:kept\n"));
}

TEST_F(LogTest, ASecondOpenKeepsTheFirstFile)
{
    setOption("logToFile", "true");
    Log::openLogFile(workSetup());
    std::string first = Log::logFilePath();
    LogFileSetup debug = workSetup();
    debug.debugMode = true;
    // This setup would choose a different folder and name, so an unchanged path proves that the
    // call was ignored while a file was open.
    Log::openLogFile(debug);
    EXPECT_EQ(Log::logFilePath(), first);
}

} // namespace
} // namespace ostrel
