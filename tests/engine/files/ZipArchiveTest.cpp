/*
 * Writes zip packages into a temporary folder, opens them with ZipArchive from a file or from
 * memory, and checks lookup, contents and refusals. The parameterized tests run once for each way
 * of opening, so both must give the same results. The plain tests reuse one archive object over
 * several opens, to show that neither a failed nor a new open keeps earlier entries.
 */
#include "engine/files/ZipArchive.h"

#include "engine/files/ZipFixture.h"
#include "os/foundation/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel {
namespace {

using test::writeZip;
using test::ZipFixtureEntry;
using test::ZipWriter;

std::string textOf(const ByteBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size());
}

ByteBuffer bufferOf(const std::string& bytes)
{
    // A function that returns a value cannot use ASSERT_TRUE, so a failed assign is recorded here
    // and the buffer is still returned.
    ByteBuffer buffer;
    EXPECT_TRUE(buffer.assign(bytes.data(), bytes.size()));
    return buffer;
}

enum class OpenFrom { File, Memory };

bool openArchive(ZipArchive& archive, const std::string& path, OpenFrom from)
{
    if (from == OpenFrom::File)
        return archive.openFile(path);
    // Memory mode reads the file back whole, so both modes see exactly the same bytes.
    return archive.openMemory(bufferOf(test::readBytes(path)));
}

class ZipArchiveTest : public testing::TestWithParam<OpenFrom> {
protected:
    foundation::test::ScopedTempDir m_temp;
};

TEST_P(ZipArchiveTest, ReadsFileEntriesByNameAndSkipsFolders)
{
    // This makes a name of 5 + 3000 + 4 = 3009 characters, which a reader with a short fixed name
    // buffer would cut or miss.
    const std::string longName = "deep/" + std::string(3000, 'n') + ".txt";
    // The length 5 must be given: the data starts with a zero byte, and without a length the
    // string would end there and be empty.
    const std::string binary("\x00\x01\x02\xff\x00", 5);
    const std::string large(300000, 'z');
    const std::string path = m_temp / "package.zip";
    writeZip(path,
        {
            { "a.txt", "hello package" },
            { "folder/", "" },
            { "folder/b.bin", binary, false },
            { longName, "long" },
            { "empty.txt", "" },
            { "large.txt", large },
        });

    ZipArchive archive;
    ASSERT_TRUE(openArchive(archive, path, GetParam()));
    // Six entries were written, but "folder/" is not counted, which leaves five.
    EXPECT_EQ(archive.entryCount(), 5u);
    EXPECT_FALSE(archive.hasEntry("folder/"));

    const struct {
        std::string name;
        std::string content;
    } rows[] = {
        { "a.txt", "hello package" },
        { "folder/b.bin", binary },
        { longName, "long" },
        { "empty.txt", "" },
        { "large.txt", large },
    };
    for (const auto& row : rows) {
        // Only the first 40 characters go into the trace, so the 3009-character name does not
        // flood a failure message.
        SCOPED_TRACE(row.name.substr(0, 40));
        EXPECT_TRUE(archive.hasEntry(row.name));
        std::optional<ByteBuffer> bytes = archive.readEntry(row.name);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(textOf(*bytes), row.content);
        if (!row.content.empty()) {
            // The index equals size(), so this reads one byte past the counted data. The buffer
            // must hold that extra zero without including it in its size.
            EXPECT_EQ(bytes->data()[bytes->size()], 0) << "a 0 byte follows the data";
        }
        const ZipEntryInfo info = archive.entryInfo(row.name);
        EXPECT_EQ(info.uncompressedSize, row.content.size());
        EXPECT_EQ(info.dosDateTime, test::kFixtureDosDateTime);
    }
}

TEST_P(ZipArchiveTest, MissingEntryAndRepeatedNames)
{
    const std::string path = m_temp / "repeated.zip";
    writeZip(path, { { "same.txt", "first" }, { "same.txt", "second, longer" } });

    ZipArchive archive;
    ASSERT_TRUE(openArchive(archive, path, GetParam()));
    std::optional<ByteBuffer> same = archive.readEntry("same.txt");
    ASSERT_TRUE(same.has_value());
    // The earlier of two equal names wins, for the content and for the info alike. The lengths
    // differ, 5 against 14, so a mix-up would show in the size too.
    EXPECT_EQ(textOf(*same), "first");
    EXPECT_EQ(archive.entryInfo("same.txt").uncompressedSize, 5u);

    EXPECT_FALSE(archive.hasEntry("missing.txt"));
    EXPECT_FALSE(archive.readEntry("missing.txt").has_value());
    // A missing name yields zeroed info and no error, so callers need hasEntry to tell it from an
    // empty entry.
    const ZipEntryInfo missing = archive.entryInfo("missing.txt");
    EXPECT_EQ(missing.uncompressedSize, 0u);
    EXPECT_EQ(missing.dosDateTime, 0u);
}

// A forged header must neither make the reader allocate what it declares nor
// be believed over the bytes that really inflate.
TEST_P(ZipArchiveTest, RefusesEntriesWhoseHeaderDisagreesWithTheirBytes)
{
    const std::string bytes = "0123456789";
    const std::string path = m_temp / "forged.zip";
    {
        ZipWriter writer(path);
        // Each forged entry gets one field wrong: the first three have a true CRC but a false
        // size, and "badcrc.bin" has the true size but one CRC bit flipped. "honest.bin" goes
        // through the same writer call with true values, so the refusals must come from the
        // mismatch and not from how the entries were written.
        ASSERT_TRUE(writer.addForged("huge.bin", bytes, ZipArchive::kMaxEntrySize + 1, test::crcOf(bytes)));
        ASSERT_TRUE(writer.addForged("longer.bin", bytes, 4000000, test::crcOf(bytes)));
        ASSERT_TRUE(writer.addForged("shorter.bin", bytes, 4, test::crcOf(bytes)));
        ASSERT_TRUE(writer.addForged("badcrc.bin", bytes, bytes.size(), test::crcOf(bytes) ^ 1));
        ASSERT_TRUE(writer.addForged("honest.bin", bytes, bytes.size(), test::crcOf(bytes)));
        // Closing writes the central directory, so it has to happen before the archive is opened.
        ASSERT_TRUE(writer.close());
    }

    ZipArchive archive;
    ASSERT_TRUE(openArchive(archive, path, GetParam()));
    // The info repeats the declared size even when it is over the limit. The refusal comes only
    // when the entry is read.
    EXPECT_EQ(archive.entryInfo("huge.bin").uncompressedSize, ZipArchive::kMaxEntrySize + 1);
    for (const char* name : { "huge.bin", "longer.bin", "shorter.bin", "badcrc.bin" }) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(archive.hasEntry(name));
        EXPECT_FALSE(archive.readEntry(name).has_value());
    }
    // A refused entry leaves the archive usable.
    std::optional<ByteBuffer> honest = archive.readEntry("honest.bin");
    ASSERT_TRUE(honest.has_value());
    EXPECT_EQ(textOf(*honest), bytes);
}

// The lambda ends the test names in "File" or "Memory" in place of an index.
INSTANTIATE_TEST_SUITE_P(OpenFromFileAndMemory, ZipArchiveTest, testing::Values(OpenFrom::File, OpenFrom::Memory),
    [](const testing::TestParamInfo<OpenFrom>& info) { return info.param == OpenFrom::File ? "File" : "Memory"; });

TEST(ZipArchive, RefusesWhatIsNotAZip)
{
    foundation::test::ScopedTempDir temp;
    writeZip(temp / "one.zip", { { "a.txt", "some text here" } });
    ZipArchive archive;
    // This open must succeed first, or the checks below could not show that a failed open drops
    // the earlier archive.
    ASSERT_TRUE(archive.openFile(temp / "one.zip"));

    EXPECT_FALSE(archive.openMemory(bufferOf("this is not a zip package at all")));
    EXPECT_FALSE(archive.isOpen()) << "a failed open leaves nothing open";
    EXPECT_FALSE(archive.hasEntry("a.txt"));
    EXPECT_FALSE(archive.openMemory(ByteBuffer {}));
    EXPECT_FALSE(archive.openFile(temp / "missing.zip"));

    // A zip cut off inside its central directory.
    std::string truncated = test::readBytes(temp / "one.zip");
    // The end record of a zip without a comment takes 22 bytes, so cutting 30 removes it and the
    // last 8 bytes of the central directory.
    truncated.resize(truncated.size() - 30);
    EXPECT_FALSE(archive.openMemory(bufferOf(truncated)));
}

TEST(ZipArchive, OpeningAgainReplacesWhatWasOpen)
{
    foundation::test::ScopedTempDir temp;
    writeZip(temp / "first.zip", { { "first.txt", "1" } });
    writeZip(temp / "second.zip", { { "second.txt", "2" } });

    ZipArchive archive;
    ASSERT_TRUE(archive.openFile(temp / "first.zip"));
    // There is no close between the two opens: the second one must drop the first package by
    // itself, even when the source changes from file to memory.
    ASSERT_TRUE(archive.openMemory(bufferOf(test::readBytes(temp / "second.zip"))));
    EXPECT_FALSE(archive.hasEntry("first.txt"));
    EXPECT_TRUE(archive.hasEntry("second.txt"));

    archive.close();
    EXPECT_FALSE(archive.isOpen());
    EXPECT_FALSE(archive.hasEntry("second.txt"));
    // Lookups on a closed archive simply find nothing, so callers need not check isOpen first.
    EXPECT_FALSE(archive.readEntry("second.txt").has_value());
}

} // namespace
} // namespace ostrel
