#pragma once

#include "engine/base/ByteBuffer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ostrel {

// What callers learn about one zip entry; both fields are 0 for an entry that
// does not exist.
struct ZipEntryInfo {
    uint64_t uncompressedSize = 0;
    // The zip header's packed DOS date and time, not converted.
    uint32_t dosDateTime = 0;
};

// A reader of one zip package over minizip, opened from a file on disk or from
// bytes in memory, with an index of its file entries by name. Folder entries
// (names ending in "/") and empty names are not indexed; when a name occurs
// twice the first entry keeps it.
//
// Not thread-safe: minizip keeps one current entry per archive, so every call
// must be serialised by the owner (PackageList holds its mutex for that). The
// object must not move while open (minizip keeps a pointer to its memory
// stream), hence it is neither copyable nor movable.
class ZipArchive {
public:
    // Entries that declare more bytes than this are refused before anything is
    // allocated for them: no package entry of a game comes near it, and a
    // forged header must not make the engine reserve gigabytes.
    static constexpr uint64_t kMaxEntrySize = uint64_t { 512 } * 1024 * 1024;

    ZipArchive();
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Opens the zip at `path` (UTF-8), reading entries from the file on
    // demand. Closes what was open first. False when the file is missing, is
    // not a zip, or its central directory cannot be read.
    [[nodiscard]] bool openFile(const std::string& path);

    // Opens a zip held in memory; the archive owns the bytes until it is
    // closed or destroyed. Closes what was open first. False (and the bytes
    // are freed) when the bytes are not a readable zip.
    [[nodiscard]] bool openMemory(ByteBuffer bytes);

    [[nodiscard]] bool isOpen() const { return m_handle != nullptr; }
    [[nodiscard]] bool hasEntry(std::string_view name) const;
    [[nodiscard]] ZipEntryInfo entryInfo(std::string_view name) const;
    [[nodiscard]] size_t entryCount() const { return m_entries.size(); }
    // The indexed entry names in the order the archive stores them.
    [[nodiscard]] std::vector<std::string> entryNames() const;

    // The entry's bytes, with a 0 byte kept after them (not counted in the
    // size) so text can be used as a C string; the caller owns the result.
    // None when the entry is missing, declares more than kMaxEntrySize, fails
    // to inflate or its CRC check, or yields a byte count other than the one
    // its header declares.
    [[nodiscard]] std::optional<ByteBuffer> readEntry(std::string_view name);

    // Drops the index, closes minizip and frees the bytes of a memory archive.
    void close();

    // The bounds of the memory stream handed to minizip's I/O functions.
    struct MemoryStream {
        const uint8_t* base = nullptr;
        uint64_t size = 0;
        uint64_t offset = 0;
    };

private:
    struct Entry {
        // Together minizip's file position of the entry.
        uint64_t positionInCentralDirectory = 0;
        uint64_t entryNumber = 0;
        uint64_t uncompressedSize = 0;
        uint32_t dosDateTime = 0;
    };
    // Lets the index be searched with a string_view without building a string.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view> {}(name); }
    };
    struct HandleCloser {
        void operator()(void* handle) const;
    };

    [[nodiscard]] bool buildIndex();
    [[nodiscard]] const Entry* findEntry(std::string_view name) const;
    [[nodiscard]] std::optional<ByteBuffer> readCurrentEntry(uint64_t declaredSize);

    std::unique_ptr<void, HandleCloser> m_handle;
    MemoryStream m_memory;
    ByteBuffer m_bytes;
    std::unordered_map<std::string, Entry, NameHash, std::equal_to<>> m_entries;
};

} // namespace ostrel
