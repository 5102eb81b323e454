/*
 * Checks which addresses a URL opener hands to the desktop's xdg-open program and in what form
 * they arrive. Most tests put a recording launcher in place of program lookup and start, so that
 * the filtering and the argument list can be read without starting anything. The last one uses the
 * POSIX launcher with a shell script found through PATH, and reads back what the child process was
 * given.
 */
#include "os/host/DesktopURLOpener.h"

#include "HostTestSupport.h"
#include "os/host/ProgramLauncher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace host {
namespace {

// Finds what the test says is installed and notes what would be started.
class RecordingLauncher final : public ProgramLauncher {
public:
    std::string findProgram(const std::string& name) const override
    {
        // Only this one name is answered, so an opener that looked for another program would find
        // none.
        return name == "xdg-open" ? installedOpener : std::string();
    }
    bool launch(const std::string& path, const std::vector<std::string>& arguments) override
    {
        launches.push_back({ path, arguments });
        return starts;
    }

    struct Launch {
        std::string path;
        std::vector<std::string> arguments;
    };
    std::string installedOpener = "/usr/bin/xdg-open";
    bool starts = true;
    std::vector<Launch> launches;
};

TEST(DesktopURLOpenerTest, OnlyWebAddressesGoToTheBrowserAsOneArgument)
{
    struct Row {
        std::string url;
        bool handedOn;
    };
    // The accepted rows carry $(id) and backquotes, an upper-case scheme and non-ASCII text; all
    // of it has to arrive literally, as there is no shell in between to expand it.
    const Row rows[] = {
        { "https://example.com/update?a=1&b=$(id);c=`id`", true },
        { "HTTP://example.com/", true },
        { "http://例子.测试/路径", true },
        { "alipay://pay?order=1", false },
        { "tarvoboxcom.hovane.gameclient://launch", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "http://", false },
        { "https:example.com", false },
        { "https://example.com/a b", false },
        { "https://example.com/\n--help", false },
        { "", false },
    };
    for (const Row& row : rows) {
        RecordingLauncher launcher;
        DesktopURLOpener opener(launcher);
        EXPECT_EQ(opener.open(row.url), row.handedOn) << row.url;
        if (!row.handedOn) {
            EXPECT_TRUE(launcher.launches.empty()) << row.url;
            continue;
        }
        ASSERT_EQ(launcher.launches.size(), 1u) << row.url;
        EXPECT_EQ(launcher.launches[0].path, "/usr/bin/xdg-open");
        // By the argv convention the first entry is the program itself, so the address is the one
        // real argument.
        EXPECT_EQ(launcher.launches[0].arguments, (std::vector<std::string> { "/usr/bin/xdg-open", row.url }));
    }
}

TEST(DesktopURLOpenerTest, WithoutTheOpenerOrWhenItCannotStartTheAddressIsNotHandedOn)
{
    RecordingLauncher missing;
    missing.installedOpener.clear();
    EXPECT_FALSE(DesktopURLOpener(missing).open("https://example.com/"));
    EXPECT_TRUE(missing.launches.empty());

    RecordingLauncher failing;
    failing.starts = false;
    EXPECT_FALSE(DesktopURLOpener(failing).open("https://example.com/"));
    // A failed start is tried once and not repeated, whereas a missing opener leads to no start at
    // all.
    EXPECT_EQ(failing.launches.size(), 1u);
}

// The real launcher, with a program of the test's own in place of the
// browser's opener: it writes the arguments it got, one a line.
TEST(DesktopURLOpenerTest, ThePosixLauncherFindsTheOpenerOnThePathAndPassesTheAddressUntouched)
{
    test::ScopedTempDir folder("url-opener");
    const std::filesystem::path base(folder.path());
    const std::filesystem::path output = base / "arguments.txt";
    const std::filesystem::path opener = base / "xdg-open";
    // The script writes to a .part name and renames it when done, because the wait below takes the
    // file's existence to mean that its content is complete. The temporary stream closes at the
    // end of the statement; Linux refuses to execute a file still open for writing.
    std::ofstream(opener) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << output.string()
                          << ".part\" && mv \"" << output.string() << ".part\" \"" << output.string() << "\"\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    // Copied, because setenv may invalidate the pointer that getenv returned.
    const std::string savedPath = oldPath ? oldPath : "";
    ::setenv("PATH", ("/nonexistent::" + base.string() + ":" + savedPath).c_str(), 1);

    ProgramLauncherPosix launcher;
    const std::string found = launcher.findProgram("xdg-open");
    // PATH now begins with a missing folder and an empty entry; the lookup has to go past both to
    // reach the test's folder.
    EXPECT_EQ(found, opener.string());
    EXPECT_TRUE(launcher.findProgram("no-such-program-here").empty());
    EXPECT_TRUE(launcher.findProgram("/bin/sh").empty()) << "only plain names are looked up";
    const std::string url = "https://example.com/p?x=1;y=$(id)&z='q'";
    EXPECT_TRUE(DesktopURLOpener(launcher).open(url));
    ::setenv("PATH", savedPath.c_str(), 1);

    // The child runs on its own time, so the test polls; only a failure uses up the 60 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(output) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), url + "\n");
}

} // namespace
} // namespace host
