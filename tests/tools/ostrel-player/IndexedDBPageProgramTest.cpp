// Runs the built ostrel-player headless twice on a page served by the
// stand-in server that keeps records with indexedDB: the first run creates the
// database, its object store and the records; the second run, with the same
// home folder, reads them back. The page prints with console.log, which
// reaches the engine log as JS:INFO.

#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using programtest::Child;
using programtest::pageLines;
using programtest::readFile;
using programtest::StandinServer;
using programtest::TempFolder;


TEST(IndexedDBPageProgramTest, RecordsAddedInOneRunAreReadBackInTheNext)
{
    TempFolder folder;
    StandinServer server(std::string(OSTREL_SOURCE_DIR) + "/tests/tools/ostrel-player/pages", folder.path() / "server.log");
    ASSERT_FALSE(server.origin().empty()) << readFile(folder.path() / "server.log");

    // Both runs share the server, so the page has the same origin, and the
    // home folder. A run ends once the page has printed as many lines as
    // expected.
    auto run = [&](const std::string& name, size_t lines) {
        const std::filesystem::path logFile = folder.path() / (name + ".log");
        Child player({ OSTREL_PLAYER_PROGRAM, "--entry", server.origin() + "/indexeddb/index.html", "--headless", "--frames",
                         programtest::kFramesBound, "--screen", "200x100", "--home", (folder.path() / "home").string() },
            logFile);
        EXPECT_TRUE(player.started());
        EXPECT_TRUE(programtest::waitForLog(logFile, [&](const std::string& log) { return pageLines(log).size() >= lines; }));
        EXPECT_EQ(programtest::stopPlayer(player), 0);
        return readFile(logFile);
    };

    // The answers of the store come in order: the get before the getAll.
    const std::vector<std::string> created = {
        "upgrade created scores",
        "opened keeper version 1",
        "records before 0",
        "added ada",
        "added bo",
        "get ada 30 gold fast",
        "all ada 30 gold fast, bo 12.5 tin slow",
    };
    const std::string first = run("first", created.size());
    EXPECT_EQ(pageLines(first), created) << first;

    // The database is there already: no upgrade, and nothing is added.
    const std::vector<std::string> kept = {
        "opened keeper version 1",
        "records before 2",
        "get ada 30 gold fast",
        "all ada 30 gold fast, bo 12.5 tin slow",
    };
    const std::string second = run("second", kept.size());
    EXPECT_EQ(pageLines(second), kept) << second;
}

} // namespace
