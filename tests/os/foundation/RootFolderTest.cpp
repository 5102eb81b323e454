#include "os/foundation/RootFolder.h"

#include "os/foundation/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <map>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace foundation {
namespace {

namespace fs = std::filesystem;

// Every case runs twice: with the kernel's walk (where it has one) and with
// the walk by hand that stands in for it on old kernels.
class RootFolderTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        RootFolder::setComponentWalkForTesting(GetParam());
        // root/in/file.txt, root/in/sub/, outside/secret.txt, and links of
        // every kind in the root.
        test::writeTextFile(m_temp / "root/in/file.txt", "inside");
        fs::create_directories(m_temp / "root/in/sub");
        test::writeTextFile(m_temp / "outside/secret.txt", "secret");
        link("in", "rel");
        link("in/file.txt", "relfile");
        link("../outside", "up");
        link(m_temp / "outside", "abs");
        link(m_temp / "root/in", "absin");
        link("../outside/new.txt", "dangling");
        link(m_temp / "outside/new-abs.txt", "danglingabs");
        link("in/created.txt", "danglingin");
        link("loop", "loop");
        m_outsideBefore = outside();
        m_root = RootFolder::open(m_temp / "root");
        ASSERT_TRUE(m_root.isOpen());
    }
    void TearDown() override
    {
        RootFolder::setComponentWalkForTesting(false);
        EXPECT_EQ(outside(), m_outsideBefore) << "nothing outside the root changed";
    }

    void link(const std::string& target, const std::string& name) const
    {
        fs::create_symlink(target, m_temp / ("root/" + name));
    }
    // Every name under the outside folder with its contents.
    std::map<std::string, std::string> outside() const
    {
        std::map<std::string, std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(m_temp / "outside"))
            entries[entry.path().string()] = entry.is_regular_file() ? test::readTextFile(entry.path()) : "<folder>";
        return entries;
    }
    // The errno of an open, 0 when it succeeded.
    int openError(const std::string& path, int flags) const
    {
        errno = 0;
        const FileDescriptor opened = m_root.openFile(path, flags, 0644);
        return opened ? 0 : errno;
    }

    test::ScopedTempDir m_temp;
    RootFolder m_root;
    std::map<std::string, std::string> m_outsideBefore;
};

TEST_P(RootFolderTest, OpensResolveInsideAndNeverLeadOut)
{
    struct Row {
        const char* path;
        int flags;
        int error;
    };
    constexpr int kCreate = O_WRONLY | O_CREAT | O_TRUNC;
    const Row rows[] = {
        { "in/file.txt", O_RDONLY, 0 },
        { "rel/file.txt", O_RDONLY, 0 },
        { "relfile", O_RDONLY, 0 },
        { "in/sub/../file.txt", O_RDONLY, 0 },
        { "", O_RDONLY | O_DIRECTORY, 0 },
        { "in/", O_RDONLY | O_DIRECTORY, 0 },
        { "missing", O_RDONLY, ENOENT },
        { "in/file.txt/", O_RDONLY, ENOTDIR },
        { "loop", O_RDONLY, ELOOP },
        { "relfile", O_RDONLY | O_NOFOLLOW, ELOOP },
        // Out through "..", an absolute path, or a link.
        { "../outside/secret.txt", O_RDONLY, EXDEV },
        { "in/sub/../../../outside/secret.txt", O_RDONLY, EXDEV },
        { "/etc/hostname", O_RDONLY, EXDEV },
        { "up/secret.txt", O_RDONLY, EXDEV },
        { "abs/secret.txt", O_RDONLY, EXDEV },
        { "up", O_RDONLY | O_DIRECTORY, EXDEV },
        // An absolute link cannot be checked without the root's own path: it
        // is refused even when it points inside.
        { "absin/file.txt", O_RDONLY, EXDEV },
        // Creating through links: out is refused, dangling or not.
        { "up/new.txt", kCreate, EXDEV },
        { "dangling", kCreate, EXDEV },
        { "danglingabs", kCreate, EXDEV },
        { "abs/secret.txt", kCreate, EXDEV },
        { "danglingin", kCreate, 0 },
    };
    for (const Row& row : rows)
        EXPECT_EQ(openError(row.path, row.flags), row.error) << row.path << ": " << std::strerror(openError(row.path, row.flags));
    EXPECT_TRUE(fs::exists(m_temp / "root/in/created.txt")) << "a dangling link inside creates its target";
}

TEST_P(RootFolderTest, ChangesNeverFollowTheLastComponentOrLeadOut)
{
    EXPECT_FALSE(m_root.makeFolder("up/made", 0777));
    EXPECT_EQ(errno, EXDEV);
    EXPECT_FALSE(m_root.makeFolder("dangling", 0777));
    EXPECT_EQ(errno, EEXIST) << "the link itself is there";
    EXPECT_TRUE(m_root.makeFolder("in/sub/made", 0777));
    EXPECT_FALSE(m_root.makeFolder("in/..", 0777));
    EXPECT_EQ(errno, EINVAL);

    EXPECT_FALSE(RootFolder::rename(m_root, "in/file.txt", m_root, "up/moved.txt"));
    EXPECT_FALSE(RootFolder::rename(m_root, "up/secret.txt", m_root, "in/stolen.txt"));
    // A rename over a dangling link replaces the link, never its target.
    EXPECT_TRUE(RootFolder::rename(m_root, "in/file.txt", m_root, "dangling"));
    EXPECT_EQ(test::readTextFile(m_temp / "root/dangling"), "inside");

    EXPECT_FALSE(m_root.remove("up/secret.txt"));
    EXPECT_TRUE(m_root.remove("abs")) << "the link goes, not what it names";
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_temp / "root/abs")));
    EXPECT_TRUE(m_root.remove("in/sub/made"));
}

TEST_P(RootFolderTest, StatusAndListingStayInside)
{
    struct stat status {};
    EXPECT_TRUE(m_root.status("rel/file.txt", status));
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_FALSE(m_root.status("up/secret.txt", status));
    EXPECT_FALSE(m_root.status("abs", status));

    const auto names = m_root.list("rel");
    ASSERT_TRUE(names);
    EXPECT_EQ(names->size(), 2u);
    EXPECT_FALSE(m_root.list("up"));
    EXPECT_FALSE(m_root.list("../outside"));
}

TEST_P(RootFolderTest, RemovingATreeRemovesLinksWithoutFollowingThem)
{
    fs::create_symlink(m_temp / "outside", m_temp / "root/in/sub/out");
    fs::create_symlink("../../../outside", m_temp / "root/in/sub/up");
    EXPECT_TRUE(m_root.removeTree("in"));
    EXPECT_FALSE(fs::exists(m_temp / "root/in"));

    // The root itself is emptied and kept.
    EXPECT_TRUE(m_root.removeTree(""));
    EXPECT_TRUE(fs::is_empty(m_temp / "root"));
}

// Every use works from descriptors, not from a path resolved again, so what
// is swapped in after a check cannot redirect it.
TEST_P(RootFolderTest, ALinkSwappedInAfterACheckLeadsNowhere)
{
    struct stat status {};
    ASSERT_TRUE(m_root.status("in/file.txt", status));
    fs::remove(m_temp / "root/in/file.txt");
    fs::create_symlink(m_temp / "outside/secret.txt", m_temp / "root/in/file.txt");
    EXPECT_EQ(openError("in/file.txt", O_WRONLY | O_TRUNC), EXDEV);
    EXPECT_EQ(openError("in/file.txt", O_RDONLY), EXDEV);

    // A folder held open keeps naming the same folder when a link to outside
    // takes its name.
    const RootFolder held = m_root.openFolder("in");
    ASSERT_TRUE(held.isOpen());
    fs::rename(m_temp / "root/in", m_temp / "root/moved");
    fs::create_directory_symlink(m_temp / "outside", m_temp / "root/in");
    EXPECT_TRUE(held.openFile("written.txt", O_WRONLY | O_CREAT, 0644));
    EXPECT_TRUE(fs::exists(m_temp / "root/moved/written.txt"));
    EXPECT_EQ(openError("in/written.txt", O_WRONLY | O_CREAT), EXDEV);
}

// Makes this process's openat2 answer ENOSYS, as an old kernel or a
// container's system-call filter does.
bool refuseOpenat2()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program { static_cast<unsigned short>(std::size(filter)), filter };
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// In a child process, since a filter cannot be taken back.
TEST(RootFolderWithoutOpenat2DeathTest, TheWalkByHandTakesOver)
{
    test::ScopedTempDir temp;
    test::writeTextFile(temp / "root/in/file.txt", "inside");
    test::writeTextFile(temp / "outside/secret.txt", "secret");
    fs::create_symlink("../outside", temp / "root/up");
    fs::create_symlink(temp / "outside/new.txt", temp / "root/dangling");
    EXPECT_EXIT(
        {
            if (!refuseOpenat2() || ::syscall(SYS_openat2, AT_FDCWD, ".", nullptr, 0) != -1 || errno != ENOSYS)
                std::_Exit(2);
            const RootFolder root = RootFolder::open(temp / "root");
            const bool inside = root.openFile("in/file.txt", O_RDONLY).isOpen();
            const bool outThroughLink = root.openFile("up/secret.txt", O_RDONLY).isOpen() || errno != EXDEV;
            const bool created = root.openFile("dangling", O_WRONLY | O_CREAT, 0644).isOpen() || errno != EXDEV;
            std::_Exit(inside && !outThroughLink && !created && !fs::exists(temp / "outside/new.txt") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Walks, RootFolderTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "ByComponent" : "Kernel"; });

} // namespace
} // namespace foundation
