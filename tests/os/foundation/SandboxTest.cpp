/*
 * Checks where the sandbox folders lie, how the home folder is chosen, and which paths count as
 * inside it. The home is process-wide state set through setHomeDirectory, where an empty string
 * brings back the default taken from the environment; the fixture does this after each test. Each
 * test builds its own tree in a temporary folder, and most then run a table of paths or variables
 * against it. The two path tests resolve links and ".." and so need real folders and links on
 * disk.
 */
#include "os/foundation/Sandbox.h"

#include "TestSupport.h"

#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace foundation {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::ScopedTempDir;

class SandboxTest : public ::testing::Test {
protected:
    void TearDown() override { setHomeDirectory(""); }

    ScopedTempDir m_temp;
};

TEST_F(SandboxTest, FoldersAreCreatedWithTheirParentsUnderTheHome)
{
    // Several levels that do not exist yet, so the test fails if only the last folder is created.
    std::string home = m_temp / "not/yet/home";
    setHomeDirectory(home);

    struct Row {
        const char* folder;
        std::function<std::string()> get;
        std::string expected;
    };
    const Row rows[] = {
        { "home", homeDirectory, home },
        { "Documents", documentsDirectory, home + "/Documents" },
        { "Library", libraryDirectory, home + "/Library" },
        { "Caches", cachesDirectory, home + "/Library/Caches" },
        { "tmp", temporaryDirectory, home + "/tmp" },
    };
    for (const auto& row : rows) {
        // The getter has to be called before the check below it, since the call is what creates
        // the folder.
        EXPECT_EQ(row.get(), row.expected) << row.folder;
        EXPECT_TRUE(fs::is_directory(row.expected)) << row.folder;
    }

    struct stat info {};
    ASSERT_EQ(::stat(home.c_str(), &info), 0);
    // The mask drops the file type bits of st_mode. What remains must be 0700: full access for the
    // owner, none for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(SandboxTest, RelativeHomeIsTakenFromTheCurrentFolder)
{
    auto previous = fs::current_path();
    fs::current_path(m_temp.path());
    setHomeDirectory("relative/home/");
    std::string documents = documentsDirectory();
    // The current folder belongs to the whole process, so it is put back before the check. The
    // path was fetched while the temporary folder was still current.
    fs::current_path(previous);

    // The system reports the current folder with links resolved, so the expected path needs
    // canonical() too, in case the temporary folder lies behind a link. The trailing slash of the
    // given home must not produce a double slash.
    EXPECT_EQ(documents, fs::canonical(m_temp.path()).string() + "/relative/home/Documents");
}

TEST_F(SandboxTest, DefaultHomeComesFromTheEnvironment)
{
    struct Row {
        const char* gameClientHome;
        const char* xdgDataHome;
        std::string expectedRelative;
    };
    // An empty string in a row stands for "variable not set". The rows go down the order of
    // preference: the explicit home is used as it is, the data folder gets a subfolder, and HOME
    // comes last.
    const Row rows[] = {
        { "explicit", "xdg", "explicit" },
        { "", "xdg", "xdg/game-client" },
        { "", "", "user/.local/share/game-client" },
    };
    for (const auto& row : rows) {
        // Created anew for each row, so the variables are restored before the next row sets its
        // own.
        ScopedEnv env;
        env.set("HOME", m_temp / "user");
        row.gameClientHome[0] ? env.set("GAME_CLIENT_HOME", m_temp / row.gameClientHome) : env.unset("GAME_CLIENT_HOME");
        row.xdgDataHome[0] ? env.set("XDG_DATA_HOME", m_temp / row.xdgDataHome) : env.unset("XDG_DATA_HOME");
        setHomeDirectory("");

        EXPECT_EQ(homeDirectory(), m_temp / row.expectedRelative) << row.expectedRelative;
    }
}

// A path read back from a file names a place of the sandbox only when it
// stays inside the home once links and ".." are resolved.
TEST_F(SandboxTest, OnlyPathsThatStayInsideTheHomeAreInTheSandbox)
{
    const std::string home = m_temp / "home";
    setHomeDirectory(home);
    fs::create_directories(home + "/Documents/image");
    // Shares its first letters with the home folder. A plain string prefix test would wrongly take
    // "home2/x" for a path inside "home".
    fs::create_directories(m_temp / "home2");
    // A link inside the home that leads out to its parent: "Documents/out/secret" looks inside but
    // resolves to a sibling of the home.
    fs::create_symlink(m_temp.path(), home + "/Documents/out");

    struct Row {
        std::string path;
        bool inside;
    };
    // The files named here need not exist. ".." is harmless when the result stays inside, as in
    // the third row, while the home itself, with or without a slash, does not count as being
    // inside.
    const Row rows[] = {
        { home + "/Documents/image/photo.jpg", true },
        { home + "/tmp/not-yet-written.m4a", true },
        { home + "/Documents/../Library/x", true },
        { home, false },
        { home + "/", false },
        { home + "/../secret", false },
        { home + "/Documents/image/../../../home2/x", false },
        { m_temp / "home2/x", false },
        { home + "/Documents/out/secret", false },
        { "Documents/image/photo.jpg", false },
        { "", false },
        { "/etc/passwd", false },
    };
    for (const Row& row : rows)
        EXPECT_EQ(isInSandbox(row.path), row.inside) << row.path;
}

// A path kept relative to the home finds the same file under another home;
// only what lies inside the home has such a path.
TEST_F(SandboxTest, PathsInsideTheHomeAreKeptRelativeToIt)
{
    const std::string home = m_temp / "home";
    fs::create_directories(home + "/Documents/image");
    fs::create_directories(m_temp / "home2");
    // A second name for the home, so that a path through the link must give the same relative path
    // as the direct one.
    fs::create_symlink(home, m_temp / "link");
    setHomeDirectory(home);

    struct Row {
        std::string path;
        std::string relative;
    };
    // An empty result means "no such path". It covers places outside, relative input and empty
    // input, and also the home itself, so callers cannot tell these apart by the result.
    const Row rows[] = {
        { home + "/Documents/image/photo.jpg", "Documents/image/photo.jpg" },
        { home + "/tmp/../Library/x", "Library/x" },
        { m_temp / "link/Documents/a.jpg", "Documents/a.jpg" },
        { home, "" },
        { home + "/", "" },
        { home + "/../secret", "" },
        { m_temp / "home2/x", "" },
        { "Documents/a.jpg", "" },
        { "", "" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(homeRelativePath(row.path), row.relative) << row.path;

    // The home seen through a link keeps the same relative paths.
    setHomeDirectory(m_temp / "link");
    // The reverse of the link row above: now the home is given through the link and the path is
    // direct, so both sides have to be resolved before they are compared.
    EXPECT_EQ(homeRelativePath(home + "/Documents/image/photo.jpg"), "Documents/image/photo.jpg");
}

} // namespace
} // namespace foundation
