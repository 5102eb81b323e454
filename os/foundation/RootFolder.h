#pragma once

#include "os/foundation/FileDescriptor.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace foundation {

// A folder held open, under which paths are resolved without ever leaving it.
//
// A path is taken relative to the folder, one "/"-separated component at a
// time, each from the descriptor of the folder before it. Whatever would lead
// out fails with EXDEV: an absolute path, a ".." above the folder, and a
// symbolic link whose target is absolute or climbs above the folder. Links
// that stay inside are followed (at most 40 in one resolution, else ELOOP).
// Since nothing is resolved again from a path text, a folder renamed, or a
// link swapped in, between a check and the use cannot lead out either.
//
// openat2 with RESOLVE_BENEATH does the walk where the kernel has it; where
// it is missing (an old kernel, or a filter that refuses it) the same walk is
// done here with openat, O_NOFOLLOW and readlinkat, with the same results.
//
// Every failing call leaves errno saying why. Const calls may run on any
// thread at the same time.
class RootFolder {
public:
    RootFolder() = default;

    // Opens the folder at the path the ordinary way: the root itself is
    // trusted. A folder that is not open when that fails.
    [[nodiscard]] static RootFolder open(const std::string& path);

    [[nodiscard]] bool isOpen() const { return m_folder.isOpen(); }

    // The folder the path names beneath this one, as a root of its own.
    [[nodiscard]] RootFolder openFolder(std::string_view path) const;
    // Opens what the path names with open(2) flags and mode (O_CLOEXEC is
    // always added). With O_NOFOLLOW in the flags a link in the last
    // component is not followed even when it stays inside; with O_CREAT a
    // dangling link that stays inside creates its target. An empty path
    // names the folder itself.
    [[nodiscard]] FileDescriptor openFile(std::string_view path, int flags, mode_t mode = 0) const;
    // The status of what the path names, links inside followed.
    [[nodiscard]] bool status(std::string_view path, struct stat& result) const;
    // The names in the folder the path names, except "." and "..", in the
    // order the system gives them.
    [[nodiscard]] std::optional<std::vector<std::string>> list(std::string_view path) const;

    // The following change the last component of the path, which must be a
    // name (not empty, "." or ".."; EINVAL otherwise). A link there is the
    // entry itself: it is never followed.

    // Creates the folder.
    [[nodiscard]] bool makeFolder(std::string_view path, mode_t mode) const;
    // Removes a file, a link or an empty folder.
    [[nodiscard]] bool remove(std::string_view path) const;
    // Removes a file or a link, or a folder with everything in it; links
    // inside are removed, never followed. An empty path empties this folder
    // and keeps it.
    [[nodiscard]] bool removeTree(std::string_view path) const;
    // Moves an entry, replacing what the target names as rename(2) does.
    [[nodiscard]] static bool rename(const RootFolder& fromRoot, std::string_view from, const RootFolder& toRoot,
        std::string_view to);

    // Tests: walk component by component even where openat2 is there, so
    // both ways are checked on any kernel. Not for use while other threads
    // resolve paths.
    static void setComponentWalkForTesting(bool enabled);

private:
    explicit RootFolder(FileDescriptor folder) : m_folder(std::move(folder)) { }

    FileDescriptor m_folder;
};

} // namespace foundation
