// Runs the built ostrel-player headless on a page that opens two alert boxes
// and drives them through the view layer: the second box shows only after
// the first one's button, and ending the run takes the box on screen away.

#include "ProgramTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using programtest::Child;
using programtest::kExitBound;
using programtest::readFile;
using programtest::StandinServer;
using programtest::TempFolder;

std::vector<nlohmann::json> transcriptLines(const std::filesystem::path& path, const std::vector<std::string>& kinds)
{
    std::vector<nlohmann::json> lines;
    std::istringstream text(readFile(path));
    for (std::string line; std::getline(text, line);) {
        nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
        for (const std::string& kind : kinds) {
            if (entry.is_object() && entry["kind"] == kind)
                lines.push_back(entry);
        }
    }
    return lines;
}

TEST(AlertPageProgramTest, BoxesShowOneAtATimeAndLeaveWhenTheRunEnds)
{
    TempFolder folder;
    StandinServer server(std::string(OSTREL_SOURCE_DIR) + "/tests/tools/ostrel-player/pages", folder.path() / "server.log");
    ASSERT_FALSE(server.origin().empty()) << readFile(folder.path() / "server.log");

    const std::filesystem::path drive = folder.path() / "drive.jsonl";
    const std::filesystem::path tree = folder.path() / "tree.json";
    std::ofstream(drive) << R"({"frame": 0, "wait": {"text": "first box", "frames": 3000}})" << '\n'
                         << R"({"after": 0, "dump": ")" << tree.string() << "\"}\n"
                         << R"({"after": 1, "tap": {"text": "Cancel"}})" << '\n'
                         << R"({"after": 0, "wait": {"text": "second box", "frames": 3000}})" << '\n'
                         << R"({"after": 1, "app": "terminate"})" << '\n';
    const std::filesystem::path logFile = folder.path() / "player.log";
    const std::filesystem::path transcript = folder.path() / "transcript.jsonl";
    Child player({ OSTREL_PLAYER_PROGRAM, "--entry", server.origin() + "/alerts/index.html", "--headless", "--frames",
                     programtest::kFramesBound, "--screen", "400x300", "--drive", drive.string(), "--home",
                     (folder.path() / "home").string(), "--transcript", transcript.string() },
        logFile);
    ASSERT_TRUE(player.started());
    ASSERT_EQ(player.wait(kExitBound), 0) << readFile(logFile);

    // While the first box showed, the second was not on screen.
    const std::string dumped = readFile(tree);
    EXPECT_NE(dumped.find(R"("first box")"), std::string::npos) << dumped;
    EXPECT_NE(dumped.find(R"("Cancel")"), std::string::npos) << dumped;
    EXPECT_EQ(dumped.find("second box"), std::string::npos) << dumped;

    const std::vector<nlohmann::json> lines = transcriptLines(transcript, { "alert", "alert-action", "controller-dismissed" });
    ASSERT_EQ(lines.size(), 5u) << readFile(transcript);
    EXPECT_EQ(lines[0]["kind"], "alert");
    EXPECT_EQ(lines[0]["message"], "first box");
    EXPECT_EQ(lines[0]["actions"], nlohmann::json({ "Cancel" }));
    EXPECT_EQ(lines[1]["kind"], "alert-action");
    EXPECT_EQ(lines[1]["action"], "Cancel");
    EXPECT_EQ(lines[2]["kind"], "controller-dismissed");
    EXPECT_EQ(lines[3]["kind"], "alert");
    EXPECT_EQ(lines[3]["message"], "second box");
    // Ending the run stops the runtime, which takes the second box away
    // without a tap.
    EXPECT_EQ(lines[4]["kind"], "controller-dismissed");
}

} // namespace
