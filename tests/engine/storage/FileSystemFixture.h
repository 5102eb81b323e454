#pragma once

// A work directory of its own with the script file system's roots built, for
// tests of the file operations. Everything is put back afterwards.

#include "engine/files/FileUtils.h"
#include "engine/files/ZipFixture.h"
#include "engine/storage/FileSystem.h"
#include "os/foundation/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace ostrel::test {

class FileSystemFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        FileUtils::shared().setWorkDirectory(m_temp / "work");
        FileSystem::initRoots();
        ASSERT_TRUE(FileSystem::hasRoots());
    }
    void TearDown() override
    {
        FileSystem::clearRoots();
        FileUtils::shared().removeAllPackages();
        FileUtils::shared().reset();
    }

    // A path under the work directory, e.g. work("user/a.txt").
    std::string work(const std::string& relative) const { return m_temp / ("work/" + relative); }
    void put(const std::string& relative, const std::string& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(work(relative)).parent_path());
        writeBytes(work(relative), bytes);
    }
    std::string read(const std::string& relative) const { return readBytes(work(relative)); }
    bool exists(const std::string& relative) const { return std::filesystem::exists(work(relative)); }
    // Mounts a package with the entries.
    void mount(const std::vector<ZipFixtureEntry>& entries)
    {
        const std::string path = m_temp / ("pkg" + std::to_string(++m_packages) + ".zip");
        writeZip(path, entries);
        ASSERT_TRUE(FileUtils::shared().addPackage(path));
    }

    foundation::test::ScopedTempDir m_temp;
    int m_packages = 0;
};

inline std::string text(const ByteBuffer& bytes)
{
    return bytes.isEmpty() ? std::string() : std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

} // namespace ostrel::test
