#include "engine/files/ZipArchive.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unzip.h>
#include <vector>

namespace ostrel {
namespace {

// Entry names are read into a buffer of this size first; a longer name grows
// the buffer and is read again.
constexpr size_t kNameBufferSize = 2048;
// The first allocation for an entry; the buffer doubles as inflated bytes
// actually arrive, up to the declared size.
constexpr uint64_t kInitialReadCapacity = uint64_t { 1 } << 20;
// minizip reads at most an int's worth of bytes per call.
constexpr size_t kMaxReadChunk = size_t { 1 } << 30;

using MemoryStream = ZipArchive::MemoryStream;

// minizip's I/O functions over a MemoryStream. The stream is passed as the
// opaque pointer and doubles as the "file" handle minizip hands back to us.
voidpf ZCALLBACK memoryOpen(voidpf opaque, const void*, int mode)
{
    if (mode & ZLIB_FILEFUNC_MODE_WRITE)
        return nullptr; // The memory stream is read-only.
    auto* stream = static_cast<MemoryStream*>(opaque);
    stream->offset = 0;
    return stream;
}

uLong ZCALLBACK memoryRead(voidpf, voidpf handle, void* buffer, uLong size)
{
    auto* stream = static_cast<MemoryStream*>(handle);
    if (stream->offset >= stream->size)
        return 0;
    const uint64_t count = std::min<uint64_t>(size, stream->size - stream->offset);
    std::memcpy(buffer, stream->base + stream->offset, count);
    stream->offset += count;
    return static_cast<uLong>(count);
}

uLong ZCALLBACK memoryWrite(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK memoryTell(voidpf, voidpf handle)
{
    return static_cast<MemoryStream*>(handle)->offset;
}

long ZCALLBACK memorySeek(voidpf, voidpf handle, ZPOS64_T offset, int origin)
{
    auto* stream = static_cast<MemoryStream*>(handle);
    uint64_t start = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        start = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        start = stream->offset;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        start = stream->size;
        break;
    default:
        return -1;
    }
    // A position past the end (or one that would wrap) is refused, so minizip
    // never gets an offset outside the bytes.
    if (offset > stream->size || start > stream->size - offset)
        return -1;
    stream->offset = start + offset;
    return 0;
}

int ZCALLBACK memoryClose(voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK memoryError(voidpf, voidpf)
{
    return 0;
}

zlib_filefunc64_def memoryFunctions(MemoryStream* stream)
{
    zlib_filefunc64_def functions {};
    functions.zopen64_file = memoryOpen;
    functions.zread_file = memoryRead;
    functions.zwrite_file = memoryWrite;
    functions.ztell64_file = memoryTell;
    functions.zseek64_file = memorySeek;
    functions.zclose_file = memoryClose;
    functions.zerror_file = memoryError;
    functions.opaque = stream;
    return functions;
}

} // namespace

void ZipArchive::HandleCloser::operator()(void* handle) const
{
    unzClose(handle);
}

ZipArchive::ZipArchive() = default;

ZipArchive::~ZipArchive()
{
    close();
}

bool ZipArchive::openFile(const std::string& path)
{
    close();
    m_handle.reset(unzOpen64(path.c_str()));
    if (!m_handle || !buildIndex()) {
        close();
        return false;
    }
    return true;
}

bool ZipArchive::openMemory(ByteBuffer bytes)
{
    close();
    if (bytes.isEmpty())
        return false;
    m_bytes = std::move(bytes);
    m_memory = MemoryStream { m_bytes.data(), m_bytes.size(), 0 };
    zlib_filefunc64_def functions = memoryFunctions(&m_memory);
    m_handle.reset(unzOpen2_64(&m_memory, &functions));
    if (!m_handle || !buildIndex()) {
        close();
        return false;
    }
    return true;
}

std::vector<std::string> ZipArchive::entryNames() const
{
    std::vector<std::pair<uint64_t, const std::string*>> ordered;
    ordered.reserve(m_entries.size());
    for (const auto& [name, entry] : m_entries)
        ordered.emplace_back(entry.entryNumber, &name);
    std::sort(ordered.begin(), ordered.end());
    std::vector<std::string> names;
    names.reserve(ordered.size());
    for (const auto& item : ordered)
        names.push_back(*item.second);
    return names;
}

void ZipArchive::close()
{
    m_entries.clear();
    m_handle.reset();
    m_bytes.clear();
    m_memory = MemoryStream {};
}

bool ZipArchive::buildIndex()
{
    unzFile handle = m_handle.get();
    unz_global_info64 global {};
    if (unzGetGlobalInfo64(handle, &global) != UNZ_OK)
        return false;
    // minizip cannot go to the first entry of an archive without entries.
    if (global.number_entry == 0)
        return true;

    std::vector<char> name(kNameBufferSize);
    int status = unzGoToFirstFile(handle);
    while (status == UNZ_OK) {
        unz_file_info64 info {};
        if (unzGetCurrentFileInfo64(handle, &info, name.data(), name.size(), nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        if (info.size_filename > name.size()) {
            name.resize(info.size_filename);
            if (unzGetCurrentFileInfo64(handle, &info, name.data(), name.size(), nullptr, 0, nullptr, 0) != UNZ_OK)
                return false;
        }
        const std::string_view entryName(name.data(), info.size_filename);
        if (!entryName.empty() && entryName.back() != '/') {
            unz64_file_pos position {};
            if (unzGetFilePos64(handle, &position) != UNZ_OK)
                return false;
            m_entries.try_emplace(std::string(entryName),
                Entry { position.pos_in_zip_directory, position.num_of_file, info.uncompressed_size,
                    static_cast<uint32_t>(info.dosDate) });
        }
        status = unzGoToNextFile(handle);
    }
    return status == UNZ_END_OF_LIST_OF_FILE;
}

const ZipArchive::Entry* ZipArchive::findEntry(std::string_view name) const
{
    auto found = m_entries.find(name);
    return found == m_entries.end() ? nullptr : &found->second;
}

bool ZipArchive::hasEntry(std::string_view name) const
{
    return findEntry(name) != nullptr;
}

ZipEntryInfo ZipArchive::entryInfo(std::string_view name) const
{
    const Entry* entry = findEntry(name);
    if (!entry)
        return {};
    return ZipEntryInfo { entry->uncompressedSize, entry->dosDateTime };
}

std::optional<ByteBuffer> ZipArchive::readEntry(std::string_view name)
{
    const Entry* entry = findEntry(name);
    if (!entry || entry->uncompressedSize > kMaxEntrySize)
        return std::nullopt;
    unzFile handle = m_handle.get();
    const unz64_file_pos position { entry->positionInCentralDirectory, entry->entryNumber };
    if (unzGoToFilePos64(handle, &position) != UNZ_OK || unzOpenCurrentFile(handle) != UNZ_OK)
        return std::nullopt;
    return readCurrentEntry(entry->uncompressedSize);
}

// Reads the open entry and closes it. The buffer grows only as inflated bytes
// arrive, so a header that declares more than the entry holds costs no more
// memory than the bytes that are really there.
std::optional<ByteBuffer> ZipArchive::readCurrentEntry(uint64_t declaredSize)
{
    unzFile handle = m_handle.get();
    size_t capacity = static_cast<size_t>(std::min(declaredSize, kInitialReadCapacity));
    auto* data = static_cast<uint8_t*>(std::malloc(capacity + 1));
    size_t total = 0;
    bool failed = data == nullptr;
    while (!failed) {
        if (total == capacity) {
            if (capacity == declaredSize)
                break;
            const size_t grown = static_cast<size_t>(std::min<uint64_t>(declaredSize, uint64_t { capacity } * 2));
            auto* larger = static_cast<uint8_t*>(std::realloc(data, grown + 1));
            if (!larger) {
                failed = true;
                break;
            }
            data = larger;
            capacity = grown;
        }
        const size_t chunk = std::min(capacity - total, kMaxReadChunk);
        const int count = unzReadCurrentFile(handle, data + total, static_cast<unsigned>(chunk));
        if (count < 0)
            failed = true;
        if (count <= 0)
            break;
        total += static_cast<size_t>(count);
    }
    // Closing after a complete read is where minizip checks the entry's CRC.
    const int closed = unzCloseCurrentFile(handle);
    if (failed || closed != UNZ_OK || total != declaredSize) {
        std::free(data);
        return std::nullopt;
    }
    data[total] = 0;
    ByteBuffer result;
    result.adopt(data, total);
    return result;
}

} // namespace ostrel
