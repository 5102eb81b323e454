#include "os/foundation/RootFolder.h"

#include <atomic>
#include <cerrno>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace foundation {
namespace {

// As many links as the kernel follows in one path before it answers ELOOP.
constexpr int kMaxLinks = 40;

enum class KernelWalk { kUnknown, kPresent, kMissing };
std::atomic<KernelWalk> g_kernelWalk { KernelWalk::kUnknown };
std::atomic<bool> g_componentWalkOnly { false };

FileDescriptor failWith(int error)
{
    errno = error;
    return {};
}

// The components of a path in order, empty ones dropped. A trailing "/" adds
// a "." so that the last name must be a folder, as the kernel has it.
void pushComponentsFront(std::deque<std::string>& pending, std::string_view path)
{
    std::vector<std::string> components;
    for (size_t start = 0; start < path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            components.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (path.ends_with('/') && !components.empty())
        components.emplace_back(".");
    pending.insert(pending.begin(), components.begin(), components.end());
}

std::optional<std::string> readLinkAt(int folder, const std::string& name)
{
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlinkat(folder, name.c_str(), target.data(), target.size());
        if (length < 0)
            return std::nullopt;
        if (static_cast<size_t>(length) < target.size()) {
            target.resize(static_cast<size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// True when an O_PATH open without following handed back the link itself.
bool isLink(const FileDescriptor& opened)
{
    struct stat info {};
    return ::fstat(opened.get(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The walk by hand: every component opened from the folder before it without
// following links, and every link read and resolved from the folder it is in.
// The folders entered are kept open, so ".." goes back to the folder walked
// through rather than to whatever is the parent on disk now.
FileDescriptor walkComponents(int root, std::string_view path, int flags, mode_t mode)
{
    if (path.starts_with('/'))
        return failWith(EXDEV);
    std::vector<FileDescriptor> entered;
    std::deque<std::string> pending;
    pushComponentsFront(pending, path);
    int links = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.front());
        pending.pop_front();
        if (name == ".")
            continue;
        if (name == "..") {
            if (entered.empty())
                return failWith(EXDEV);
            entered.pop_back();
            continue;
        }
        const int folder = entered.empty() ? root : entered.back().get();
        const bool last = pending.empty();
        const int stepFlags = last ? flags | O_NOFOLLOW : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        FileDescriptor opened(::openat(folder, name.c_str(), stepFlags, mode));
        int error = errno;
        if (opened) {
            if (last && (flags & O_NOFOLLOW))
                return opened;
            if (!(stepFlags & O_PATH) || !isLink(opened)) {
                if (last)
                    return opened;
                entered.push_back(std::move(opened));
                continue;
            }
            error = ELOOP;
        }
        if ((last && (flags & O_NOFOLLOW)) || (error != ELOOP && error != ENOTDIR))
            return failWith(error);
        const std::optional<std::string> target = readLinkAt(folder, name);
        if (!target)
            return failWith(error); // not a link: the open's own answer stands
        if (++links > kMaxLinks)
            return failWith(ELOOP);
        if (target->empty())
            return failWith(ENOENT);
        if (target->starts_with('/'))
            return failWith(EXDEV);
        pushComponentsFront(pending, *target);
    }
    // The path ended in a folder already entered (".", "a/.."): open it as
    // asked.
    return FileDescriptor(::openat(entered.empty() ? root : entered.back().get(), ".", flags, mode));
}

// The kernel's walk, when it has one; none when the walk by hand must decide.
std::optional<FileDescriptor> walkInKernel(int root, const std::string& path, int flags, mode_t mode)
{
    if (g_componentWalkOnly || g_kernelWalk == KernelWalk::kMissing)
        return std::nullopt;
    open_how how {};
    how.flags = static_cast<uint64_t>(flags);
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    // EAGAIN: a rename elsewhere raced with a ".."; the kernel asks for a retry.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const long descriptor = ::syscall(SYS_openat2, root, path.c_str(), &how, sizeof how);
        if (descriptor >= 0) {
            g_kernelWalk = KernelWalk::kPresent;
            return FileDescriptor(static_cast<int>(descriptor));
        }
        if (errno == EAGAIN || errno == EINTR)
            continue;
        if (errno == ENOSYS) {
            g_kernelWalk = KernelWalk::kMissing;
            return std::nullopt;
        }
        // A system-call filter answers EPERM; so may the file system. Until
        // openat2 has worked once, let the walk by hand give the answer.
        if (errno == EPERM && g_kernelWalk != KernelWalk::kPresent)
            return std::nullopt;
        return FileDescriptor();
    }
    return std::nullopt;
}

FileDescriptor openBeneath(int root, std::string_view path, int flags, mode_t mode)
{
    if (path.find('\0') != std::string_view::npos)
        return failWith(EINVAL);
    flags |= O_CLOEXEC;
    const std::string text = path.empty() ? std::string(".") : std::string(path);
    if (std::optional<FileDescriptor> opened = walkInKernel(root, text, flags, mode))
        return std::move(*opened);
    return walkComponents(root, text, flags, mode);
}

// The folder that holds the path's last component, and that component's name.
struct Parent {
    FileDescriptor folder;
    std::string name;
};

std::optional<Parent> openParent(int root, std::string_view path)
{
    while (path.size() > 1 && path.ends_with('/'))
        path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos) {
        errno = EINVAL;
        return std::nullopt;
    }
    const std::string_view folder = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
    Parent parent { openBeneath(root, folder, O_PATH | O_DIRECTORY, 0), std::string(name) };
    if (!parent.folder)
        return std::nullopt;
    return parent;
}

// The names in an open, readable folder except "." and "..".
std::optional<std::vector<std::string>> listOpenFolder(FileDescriptor folder)
{
    DIR* directory = ::fdopendir(folder.get());
    if (!directory)
        return std::nullopt;
    (void)folder.release(); // closedir closes it now
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(directory);
    return names;
}

bool removeTreeAt(int parent, const std::string& name);

bool removeContents(int folder)
{
    const std::optional<std::vector<std::string>> names
        = listOpenFolder(FileDescriptor(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (!names)
        return false;
    for (const std::string& name : *names) {
        if (!removeTreeAt(folder, name))
            return false;
    }
    return true;
}

// Everything is reached from the descriptor of the folder that holds it and
// opened without following, so a link (even one swapped in for a folder
// meanwhile) is removed itself and never entered.
bool removeTreeAt(int parent, const std::string& name)
{
    struct stat info {};
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISDIR(info.st_mode))
        return ::unlinkat(parent, name.c_str(), 0) == 0;
    const FileDescriptor folder(::openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder || !removeContents(folder.get()))
        return false;
    return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

} // namespace

RootFolder RootFolder::open(const std::string& path)
{
    return RootFolder(FileDescriptor(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)));
}

RootFolder RootFolder::openFolder(std::string_view path) const
{
    return RootFolder(openFile(path, O_PATH | O_DIRECTORY));
}

FileDescriptor RootFolder::openFile(std::string_view path, int flags, mode_t mode) const
{
    if (!isOpen())
        return failWith(EBADF);
    return openBeneath(m_folder.get(), path, flags, mode);
}

bool RootFolder::status(std::string_view path, struct stat& result) const
{
    const FileDescriptor opened = openFile(path, O_PATH);
    return opened && ::fstat(opened.get(), &result) == 0;
}

std::optional<std::vector<std::string>> RootFolder::list(std::string_view path) const
{
    FileDescriptor folder = openFile(path, O_RDONLY | O_DIRECTORY);
    if (!folder)
        return std::nullopt;
    return listOpenFolder(std::move(folder));
}

bool RootFolder::makeFolder(std::string_view path, mode_t mode) const
{
    const std::optional<Parent> parent = openParent(m_folder.get(), path);
    return parent && ::mkdirat(parent->folder.get(), parent->name.c_str(), mode) == 0;
}

bool RootFolder::remove(std::string_view path) const
{
    const std::optional<Parent> parent = openParent(m_folder.get(), path);
    if (!parent)
        return false;
    if (::unlinkat(parent->folder.get(), parent->name.c_str(), 0) == 0)
        return true;
    return errno == EISDIR && ::unlinkat(parent->folder.get(), parent->name.c_str(), AT_REMOVEDIR) == 0;
}

bool RootFolder::removeTree(std::string_view path) const
{
    if (path.find_first_not_of('/') == std::string_view::npos)
        return isOpen() && removeContents(m_folder.get());
    const std::optional<Parent> parent = openParent(m_folder.get(), path);
    return parent && removeTreeAt(parent->folder.get(), parent->name);
}

bool RootFolder::rename(const RootFolder& fromRoot, std::string_view from, const RootFolder& toRoot, std::string_view to)
{
    const std::optional<Parent> source = openParent(fromRoot.m_folder.get(), from);
    if (!source)
        return false;
    const std::optional<Parent> target = openParent(toRoot.m_folder.get(), to);
    return target
        && ::renameat(source->folder.get(), source->name.c_str(), target->folder.get(), target->name.c_str()) == 0;
}

void RootFolder::setComponentWalkForTesting(bool enabled)
{
    g_componentWalkOnly = enabled;
}

} // namespace foundation
