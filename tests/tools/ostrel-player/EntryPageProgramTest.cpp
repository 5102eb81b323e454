// Runs the built ostrel-player headless on a small test page served by the
// stand-in server and follows the page's progress in the engine log: the
// page's scripts print with console.log, which reaches the log as JS:INFO.

#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using programtest::Child;
using programtest::readFile;
using programtest::StandinServer;
using programtest::TempFolder;

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

class EntryPageProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_server = std::make_unique<StandinServer>(std::string(OSTREL_SOURCE_DIR) + "/tests/tools/ostrel-player/pages",
            folder.path() / "server.log");
        ASSERT_FALSE(m_server->origin().empty()) << readFile(folder.path() / "server.log");
    }

    const std::string& origin() const { return m_server->origin(); }

    // Runs the player headless on the entry with the home folder `home` and
    // the extra arguments until its log holds `last`; gives the exit status
    // and keeps its log lines in `log`.
    int runPlayer(const std::string& entry, const std::string& last, const std::string& home = "home",
        const std::vector<std::string>& extra = {})
    {
        const std::filesystem::path logFile = folder.path() / "player.log";
        std::vector<std::string> arguments = { OSTREL_PLAYER_PROGRAM, "--entry", entry, "--headless", "--frames", programtest::kFramesBound,
            "--screen", "200x100", "--home", (folder.path() / home).string() };
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        Child player(arguments, logFile);
        EXPECT_TRUE(player.started());
        EXPECT_TRUE(programtest::waitForLogText(logFile, last)) << "never logged: " << last;
        const int status = programtest::stopPlayer(player);
        log = linesOf(readFile(logFile));
        return status;
    }

    // The lines of `log` that contain `text`.
    std::vector<std::string> linesWith(const std::string& text) const
    {
        std::vector<std::string> found;
        std::copy_if(log.begin(), log.end(), std::back_inserter(found), [&](const std::string& line) { return line.find(text) != std::string::npos; });
        return found;
    }

    // The texts after "page: " of the page's own console lines, in order.
    std::vector<std::string> pageLines() const
    {
        std::vector<std::string> texts;
        for (const std::string& line : linesWith("page: "))
            texts.push_back(line.substr(line.find("page: ") + 6));
        return texts;
    }

    std::string logText() const
    {
        std::string text;
        for (const std::string& line : log)
            text += line + "\n";
        return text;
    }

    TempFolder folder;
    std::vector<std::string> log;

private:
    std::unique_ptr<StandinServer> m_server;
};

TEST_F(EntryPageProgramTest, ThePageRunsInDocumentOrderAndTheGameStartsAfterItsLoadEvents)
{
    const std::string hostAndPort = origin().substr(std::string("http://").size());
    const std::string port = hostAndPort.substr(hostAndPort.find(':') + 1);
    // The unhandled rejection is reported in the frame after the game
    // started, the last thing the page makes happen.
    ASSERT_EQ(runPlayer(origin() + "/index.html?level=2&mode=x#intro", "Uncaught (in promise)"), 0) << logText();

    const std::vector<std::string> expected = {
        "head script, late element missing",
        "external script after the missing one",
        "written script",
        "written element found",
        "script after the writer",
        "location http: 127.0.0.1 " + port + " " + hostAndPort + " /index.html ?level=2&mode=x #intro",
        "xml level 7 with 2 enemies",
        "visits before null",
        "readystatechange interactive",
        "DOMContentLoaded on document",
        "DOMContentLoaded on window",
        "readystatechange complete",
        "load on window",
    };
    EXPECT_EQ(pageLines(), expected) << logText();

    // The missing script is a load error for the host; the game still starts,
    // once, after the page's load events.
    EXPECT_EQ(linesWith(R"(@onError {"error":"load","url":")" + origin() + R"(/scripts/missing.js","code":"404"})").size(), 1u) << logText();
    const std::vector<std::string> starting = linesWith(R"(@onState {"state":"starting"})");
    ASSERT_EQ(starting.size(), 1u) << logText();
    const auto startedAt = std::find(log.begin(), log.end(), starting[0]);
    const auto loadAt = std::find_if(log.begin(), log.end(), [](const std::string& line) { return line.find("page: load on window") != std::string::npos; });
    EXPECT_LT(loadAt, startedAt) << logText();

    // The rejection that nobody handles is reported once, although frames
    // keep ticking.
    EXPECT_EQ(linesWith(":ERROR:Uncaught (in promise): Error: nobody handles this").size(), 1u) << logText();
}

TEST_F(EntryPageProgramTest, LocalStorageWrittenInOneRunIsReadInTheNext)
{
    const std::string entry = origin() + "/index.html";
    for (const char* expected : { "visits before null", "visits before 1" }) {
        SCOPED_TRACE(expected);
        ASSERT_EQ(runPlayer(entry, "page: load on window"), 0) << logText();
        EXPECT_EQ(linesWith("page: " + std::string(expected)).size(), 1u) << logText();
    }
    // Another home folder is another device: nothing stored there yet.
    ASSERT_EQ(runPlayer(entry, "page: load on window", "other-home"), 0) << logText();
    EXPECT_EQ(linesWith("page: visits before null").size(), 1u) << logText();
}

TEST_F(EntryPageProgramTest, AMissingEntryPageIsReportedByWhatWasGivenAndTheGameNeverStarts)
{
    struct Row {
        std::string entry;
        const char* code;
    };
    const Row rows[] = {
        { origin() + "/no-such-page.html", "404" },
        // A file path is no URL the network can fetch; the reports name it
        // as it was given.
        { (folder.path() / "no-such-page.html").string(), "0" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        ASSERT_EQ(runPlayer(row.entry, "@onError"), 0) << logText();
        EXPECT_EQ(linesWith(R"(@onError {"error":"load","url":")" + row.entry + R"(","code":")" + row.code + "\"}").size(), 1u)
            << logText();
        EXPECT_EQ(linesWith("Downloading " + row.entry + " FAILED. errorCode: " + row.code).size(), 1u) << logText();
        EXPECT_TRUE(linesWith("@onState").empty()) << logText();
        EXPECT_TRUE(pageLines().empty()) << logText();
    }
}

TEST_F(EntryPageProgramTest, AScriptInThePreloadFolderIsServedFromThereWithoutARequest)
{
    // The preload folder mirrors the game's folder on the host.
    const std::filesystem::path preload = folder.path() / "preload";
    std::filesystem::create_directories(preload / "scripts");
    std::ofstream(preload / "scripts" / "only-preloaded.js")
        << "var preloaded = 'the preloaded script';\nconsole.log('page: preloaded script ran');\n";

    ASSERT_EQ(runPlayer(origin() + "/preload/index.html", "page: after it", "home", { "--option", "preloadPath=" + preload.string() }), 0) << logText();
    const std::vector<std::string> expected = { "page script", "preloaded script ran", "after it the preloaded script" };
    EXPECT_EQ(pageLines(), expected) << logText();
    // The server would have answered 404, a load error for the host.
    EXPECT_TRUE(linesWith("@onError").empty()) << logText();
}

} // namespace
