// Runs the built ostrel-player headless on a page whose listeners throw, and
// checks that each exception reaches the host as an uncaught error while the
// page still loads and its request still completes; and on a page whose
// async function throws, whose rejection reaches the page and the log.

#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using programtest::Child;
using programtest::readFile;
using programtest::StandinServer;
using programtest::TempFolder;

size_t countOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Runs the player on `page` of the test pages until the log shows `last`;
// gives the log, empty when the run failed.
std::string runPage(const std::string& page, const std::string& last)
{
    TempFolder folder;
    StandinServer server(std::string(OSTREL_SOURCE_DIR) + "/tests/tools/ostrel-player/pages", folder.path() / "server.log");
    EXPECT_FALSE(server.origin().empty()) << readFile(folder.path() / "server.log");

    const std::filesystem::path logFile = folder.path() / "player.log";
    Child player({ OSTREL_PLAYER_PROGRAM, "--entry", server.origin() + page, "--headless", "--frames",
                     programtest::kFramesBound, "--screen", "200x100", "--home", (folder.path() / "home").string() },
        logFile);
    EXPECT_TRUE(player.started());
    const bool reached = programtest::waitForLogText(logFile, last);
    EXPECT_TRUE(reached) << readFile(logFile);
    const int status = programtest::stopPlayer(player);
    EXPECT_EQ(status, 0);
    return reached && status == 0 ? readFile(logFile) : std::string();
}

TEST(ListenerErrorsPageProgramTest, ThrowingListenersAreReportedAndThePageAndItsRequestGoOn)
{
    const std::string log = runPage("/listener-errors/index.html", "page: request load");
    ASSERT_FALSE(log.empty());

    const std::vector<std::string> expected = {
        "document ready",
        "error event ready listener broke",
        "window load",
        "error event state listener broke in state 1",
        "opened",
        "error event state listener broke in state 2",
        "error event state listener broke in state 3",
        "error event state listener broke in state 4",
        "request load 200 still answered",
    };
    EXPECT_EQ(programtest::pageLines(log), expected) << log;
    // The host heard of every exception, once.
    EXPECT_EQ(countOf(log, "ostrel-player: @onJSError "), 5u) << log;
    EXPECT_NE(log.find("ostrel-player: @onJSError Error: ready listener broke"), std::string::npos) << log;
    EXPECT_NE(log.find("ostrel-player: @onJSError Error: state listener broke in state 4"), std::string::npos) << log;
}

TEST(ListenerErrorsPageProgramTest, AnAsyncFunctionsRejectionNobodyHandlesIsReportedOnce)
{
    const std::string log = runPage("/listener-errors/rejections.html", "page: done");
    ASSERT_FALSE(log.empty());

    const std::vector<std::string> expected = {
        "async promise true true",
        "caught handled",
        "unhandledrejection async level broke true",
        "done",
    };
    EXPECT_EQ(programtest::pageLines(log), expected) << log;
    EXPECT_EQ(countOf(log, "Uncaught (in promise): Error: async level broke"), 1u) << log;
    // The rejection handled at once is nobody's error.
    EXPECT_EQ(countOf(log, "Error: handled"), 0u) << log;
}

} // namespace
