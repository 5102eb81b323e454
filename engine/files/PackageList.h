#pragma once

#include "engine/base/ByteBuffer.h"
#include "engine/files/ZipArchive.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

// Mounted zip packages in mount order. Every lookup walks the packages from
// the first mounted to the last and takes the first that holds the entry.
//
// Thread-safe: every operation takes the list's mutex for its whole run, so
// reads from packages are serialised (an archive has one current entry at a
// time). Destroying the list closes every archive under the mutex.
class PackageList {
public:
    PackageList() = default;
    ~PackageList();
    PackageList(const PackageList&) = delete;
    PackageList& operator=(const PackageList&) = delete;

    // Mounts the zip at `path` behind the packages already mounted. Without a
    // key an absolute path is read from the file on demand; otherwise the
    // whole package is read first (an absolute path from disk, a relative one
    // from FileUtils' mounted packages or the app bundle), deciphered with RC4
    // under the key's bytes when the key is not empty, and read from memory
    // for as long as it is mounted. False, and nothing mounted, when the
    // package cannot be read or is not a zip.
    [[nodiscard]] bool add(const std::string& path, const std::string& key);

    // Unmounts every package, closing the archives and freeing their bytes.
    void clear();

    [[nodiscard]] bool hasEntry(std::string_view name) const;
    // The entry's bytes from the first package that holds it (the caller owns
    // them); none when no package holds it or that package cannot read it.
    [[nodiscard]] std::optional<ByteBuffer> readEntry(std::string_view name);
    // From the first package that holds the entry; zeros when none does.
    [[nodiscard]] ZipEntryInfo entryInfo(std::string_view name) const;
    [[nodiscard]] size_t count() const;

private:
    [[nodiscard]] ZipArchive* findHolder(std::string_view name) const;

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<ZipArchive>> m_archives;
};

} // namespace ostrel
