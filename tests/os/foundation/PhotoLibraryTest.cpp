/*
 * Tests adding pictures to the photo library, by counting the files in the album after each
 * change. The fixture moves the home directory to a temporary folder, and its helper submits one
 * image, turns the main run loop until the completion arrives and returns the result. Access is
 * set on the shared library directly, so a test that denies it must grant it again itself.
 */
#include "os/foundation/PhotoLibrary.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"

#include "TestSupport.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace foundation {
namespace {

namespace fs = std::filesystem;
using test::ScopedTempDir;

class PhotoLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { setHomeDirectory(m_temp.path()); }
    void TearDown() override { setHomeDirectory(""); }

    // The outcome of one change, once the main run loop has delivered it.
    std::pair<bool, std::string> change(const std::vector<uint8_t>& bytes)
    {
        std::optional<std::pair<bool, std::string>> outcome;
        PhotoLibrary::shared().performChanges({ bytes },
            [&](bool success, const std::string& error) { outcome.emplace(success, error); });
        EXPECT_FALSE(outcome) << "the completion runs on a later turn";
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return outcome.has_value(); }, std::chrono::seconds(10)));
        // After a timeout the caller gets a failed result with a recognisable text instead of
        // reading an empty optional.
        return outcome.value_or(std::make_pair(false, std::string("no completion")));
    }

    static size_t pictureCount()
    {
        std::error_code error;
        // The fixture does not create the album, and iterating over a missing folder would throw,
        // so a missing one counts as zero pictures.
        if (!fs::exists(PhotoLibrary::albumDirectory(), error))
            return 0;
        size_t count = 0;
        for (const auto& entry : fs::directory_iterator(PhotoLibrary::albumDirectory()))
            count += entry.is_regular_file() ? 1 : 0;
        return count;
    }

    ScopedTempDir m_temp;
};

TEST_F(PhotoLibraryTest, EachImageBecomesANewPictureAndOtherBytesChangeNothing)
{
    // Just a PNG beginning, not a complete picture. The test relies on this being enough to be
    // accepted.
    const std::vector<uint8_t> png = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13 };
    EXPECT_EQ(change(png), std::make_pair(true, std::string()));
    EXPECT_EQ(change(png), std::make_pair(true, std::string()));
    // Identical bytes saved twice give two files, so neither change replaces the other's picture.
    EXPECT_EQ(pictureCount(), 2u);

    for (const std::vector<uint8_t>& bad : { std::vector<uint8_t> {}, std::vector<uint8_t> { 'h', 'i' } }) {
        const auto [success, error] = change(bad);
        EXPECT_FALSE(success);
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(pictureCount(), 2u);
}

TEST_F(PhotoLibraryTest, DeniedAccessFailsEveryChangeUntilGrantedAgain)
{
    const std::vector<uint8_t> png = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13 };
    PhotoLibrary::shared().setAccess(PhotoLibraryAccess::Denied);
    const auto [success, error] = change(png);
    std::string waitError;
    // The blocking variant must be refused as well, and reports through its return value and the
    // text it fills in.
    const bool waited = PhotoLibrary::shared().performChangesAndWait({ png }, waitError);
    // Restored before the checks, since TearDown resets only the home directory and later changes
    // need access.
    PhotoLibrary::shared().setAccess(PhotoLibraryAccess::Authorized);
    EXPECT_FALSE(success);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(waited);
    EXPECT_FALSE(waitError.empty());
    EXPECT_EQ(pictureCount(), 0u);
    EXPECT_EQ(change(png), std::make_pair(true, std::string()));
    EXPECT_EQ(pictureCount(), 1u);
}

} // namespace
} // namespace foundation
