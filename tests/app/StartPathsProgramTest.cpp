// Both host programs started with a place they cannot use: each is refused
// before anything runs, with one line that names the option or variable,
// the path and why, and exit status 2, as a malformed value is.

#include "GameClientTestSupport.h"

#include "support/ChildProcess.h"
#include "support/ScopedTempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(StartPathsProgramTest, PlacesARunCannotUseAreRefusedAtStartWithTheirReason)
{
    testsupport::ScopedTempDir folder("start-paths");
    const std::string file = folder / "file";
    std::ofstream(file) << "a file, not a folder";
    const std::string missing = folder / "missing";
    const std::string goodHome = folder / "home";
    // A folder beside the bundle rather than the bundle (the build's bin/),
    // and one whose Info.json is damaged.
    const std::string noBundle = folder / "bin";
    std::filesystem::create_directories(noBundle + "/resources");
    const std::string damaged = folder / "damaged";
    std::filesystem::create_directories(damaged);
    std::ofstream(damaged + "/Info.json") << "{\"CFBundleIdentifier\": ";

    struct Row {
        const char* name;
        std::vector<std::string> environment; // NAME=VALUE set for the run
        std::vector<std::string> arguments;
        std::string line; // the start of the line after "PROGRAM: "
    };
    const std::vector<Row> rows = {
        { "--bundle missing", {}, { "--bundle", missing },
            "--bundle names no folder (got \"" + missing + "\"): No such file or directory" },
        { "--bundle a file", {}, { "--bundle", file }, "--bundle names no folder (got \"" + file + "\"): it is a file" },
        { "GAME_CLIENT_BUNDLE missing", { "GAME_CLIENT_BUNDLE=" + missing }, {},
            "GAME_CLIENT_BUNDLE names no folder (got \"" + missing + "\")" },
        { "--bundle holds no bundle", {}, { "--bundle", noBundle },
            "--bundle names a folder that holds no app bundle (got \"" + noBundle + "\"): it has no Info.json" },
        { "GAME_CLIENT_BUNDLE holds no bundle", { "GAME_CLIENT_BUNDLE=" + noBundle }, {},
            "GAME_CLIENT_BUNDLE names a folder that holds no app bundle (got \"" + noBundle + "\"): it has no Info.json" },
        { "--bundle with a damaged Info.json", {}, { "--bundle", damaged },
            "--bundle names a folder that holds no app bundle (got \"" + damaged + "\"): its Info.json is not valid JSON" },
        { "--home under a file", {}, { "--home", file + "/home" },
            "--home names a home folder that cannot be used (got \"" + file + "/home\"): Not a directory" },
        { "GAME_CLIENT_HOME under a file", { "GAME_CLIENT_HOME=" + file + "/home" }, {},
            "GAME_CLIENT_HOME names a home folder that cannot be used (got \"" + file + "/home\")" },
        { "XDG_DATA_HOME a file", { "XDG_DATA_HOME=" + file }, {},
            "XDG_DATA_HOME names a home folder that cannot be used (got \"" + file + "/game-client\")" },
        { "--transcript in a missing folder", {}, { "--home", goodHome, "--transcript", missing + "/t.jsonl" },
            "--transcript cannot write the file (got \"" + missing + "/t.jsonl\"): No such file or directory" },
        { "--transcript a folder", {}, { "--home", goodHome, "--transcript", folder.path() },
            "--transcript cannot write the file (got \"" + folder.path() + "\"): Is a directory" },
    };
    const std::vector<std::pair<std::string, std::vector<std::string>>> programs = {
        { GAME_CLIENT_PROGRAM, {} },
        { OSTREL_PLAYER_PROGRAM, { "--entry", "http://127.0.0.1:1/index.html" } },
    };
    for (const auto& [program, own] : programs) {
        const std::string name = std::filesystem::path(program).filename().string();
        for (const Row& row : rows) {
            SCOPED_TRACE(name + ": " + row.name);
            // The variables that name the home or the bundle are cleared, so
            // that only the row's own reach the program.
            std::vector<std::string> arguments = { "/usr/bin/env", "-u", "GAME_CLIENT_HOME", "-u", "GAME_CLIENT_BUNDLE",
                "-u", "XDG_DATA_HOME", "HOME=" + folder.path() };
            arguments.insert(arguments.end(), row.environment.begin(), row.environment.end());
            arguments.insert(arguments.end(), { program, "--headless", "--frames", "600" });
            arguments.insert(arguments.end(), own.begin(), own.end());
            arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
            const std::filesystem::path log = folder / "log";
            testsupport::ChildProcess child(arguments, log);
            ASSERT_TRUE(child.started());
            EXPECT_EQ(child.wait(120), 2);
            const std::string text = gameclienttest::readFile(log);
            const std::string first = text.substr(0, text.find('\n'));
            EXPECT_EQ(first.rfind(name + ": " + row.line, 0), 0u) << text;
            // Refused before the run: no frame, no engine, no log of a start.
            EXPECT_EQ(text.find("OstrelRuntimeVersion"), std::string::npos) << text;
        }
    }
}

} // namespace
