#pragma once

// Builds zip packages for tests at run time with minizip's writer, so no
// binary fixture has to live in the tree.

#include <gtest/gtest.h>

#include <zip.h>
#include <zlib.h>

// minizip defines this name as a macro, which breaks Boost.Beast's deflate
// code in any source (or unity batch) that includes both.
#undef DEF_MEM_LEVEL

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ostrel::test {

// A packed DOS date and time (2024-05-17 12:34:56) that the fixtures stamp on
// every entry.
constexpr uint32_t kFixtureDosDateTime = (uint32_t { 2024 - 1980 } << 25) | (5u << 21) | (17u << 16) | (12u << 11)
    | (34u << 5) | (56u / 2);

struct ZipFixtureEntry {
    std::string name;
    std::string content;
    bool deflate = true;
};

// Owns a minizip writer.
class ZipWriter {
public:
    explicit ZipWriter(const std::string& path) : m_file(zipOpen64(path.c_str(), APPEND_STATUS_CREATE)) {}
    ~ZipWriter()
    {
        if (m_file)
            zipClose(m_file, nullptr);
    }
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // An ordinary entry: minizip compresses it (or stores it) and records its
    // true size and CRC.
    bool add(const ZipFixtureEntry& entry)
    {
        zip_fileinfo info = fileInfo();
        const int method = entry.deflate ? Z_DEFLATED : 0;
        const int level = entry.deflate ? Z_DEFAULT_COMPRESSION : 0;
        if (!m_file
            || zipOpenNewFileInZip64(m_file, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, level, 0)
                != ZIP_OK)
            return false;
        const bool written = entry.content.empty()
            || zipWriteInFileInZip(m_file, entry.content.data(), static_cast<unsigned>(entry.content.size())) == ZIP_OK;
        return zipCloseFileInZip(m_file) == ZIP_OK && written;
    }

    // A stored entry whose header declares the given size and CRC whatever the
    // bytes are, as a forged or damaged package would.
    bool addForged(const std::string& name, const std::string& storedBytes, uint64_t declaredSize, uint32_t declaredCrc)
    {
        zip_fileinfo info = fileInfo();
        if (!m_file
            || zipOpenNewFileInZip2(m_file, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1) != ZIP_OK)
            return false;
        const bool written = storedBytes.empty()
            || zipWriteInFileInZip(m_file, storedBytes.data(), static_cast<unsigned>(storedBytes.size())) == ZIP_OK;
        return zipCloseFileInZipRaw64(m_file, declaredSize, declaredCrc) == ZIP_OK && written;
    }

    bool close()
    {
        const bool closed = m_file && zipClose(m_file, nullptr) == ZIP_OK;
        m_file = nullptr;
        return closed;
    }

private:
    static zip_fileinfo fileInfo()
    {
        zip_fileinfo info {};
        info.dosDate = kFixtureDosDateTime;
        return info;
    }

    zipFile m_file = nullptr;
};

inline uint32_t crcOf(const std::string& bytes)
{
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Writes a zip with the given entries; fails the test when it cannot.
inline void writeZip(const std::string& path, const std::vector<ZipFixtureEntry>& entries)
{
    ZipWriter writer(path);
    for (const auto& entry : entries)
        ASSERT_TRUE(writer.add(entry)) << entry.name;
    ASSERT_TRUE(writer.close()) << path;
}

// The names of the damaged entries that writeDamagedZip writes.
inline const std::vector<std::string> kDamagedEntryNames = { "badcrc.txt", "longer.txt", "shorter.txt" };

// A zip with the given intact entries and three damaged ones whose headers
// disagree with their bytes: a wrong CRC, a declared size above the bytes
// and one below them.
inline void writeDamagedZip(const std::string& path, const std::vector<ZipFixtureEntry>& intact)
{
    const std::string bytes = "damaged bytes";
    ZipWriter writer(path);
    for (const auto& entry : intact)
        ASSERT_TRUE(writer.add(entry)) << entry.name;
    ASSERT_TRUE(writer.addForged("badcrc.txt", bytes, bytes.size(), crcOf(bytes) ^ 1));
    ASSERT_TRUE(writer.addForged("longer.txt", bytes, bytes.size() + 10, crcOf(bytes)));
    ASSERT_TRUE(writer.addForged("shorter.txt", bytes, 4, crcOf(bytes)));
    ASSERT_TRUE(writer.close()) << path;
}

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

} // namespace ostrel::test
