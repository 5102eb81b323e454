#include "os/ui/PhotoAlbum.h"

#include "os/foundation/PhotoLibrary.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "os/ui/Image.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ui {
namespace {

class PhotoAlbumTest : public ::testing::Test {
protected:
    void SetUp() override { foundation::setHomeDirectory(folder.path().string()); }
    void TearDown() override
    {
        foundation::PhotoLibrary::shared().setAccess(foundation::PhotoLibraryAccess::Authorized);
        foundation::setHomeDirectory("");
    }

    // The error the save reported, once the main run loop delivered it.
    static std::optional<std::string> save(const std::shared_ptr<const Image>& image)
    {
        std::optional<std::string> outcome;
        imageWriteToSavedPhotosAlbum(image, [&](const std::string& error) { outcome = error; });
        EXPECT_FALSE(outcome) << "the completion runs on a later turn";
        foundation::RunLoop::main().runUntil([&] { return outcome.has_value(); }, std::chrono::seconds(60));
        return outcome;
    }

    static std::vector<std::filesystem::path> pictures()
    {
        std::vector<std::filesystem::path> found;
        std::error_code error;
        if (!std::filesystem::exists(foundation::PhotoLibrary::albumDirectory(), error))
            return found;
        for (const auto& entry : std::filesystem::directory_iterator(foundation::PhotoLibrary::albumDirectory()))
            found.push_back(entry.path());
        return found;
    }

    test::TempFolder folder;
};

TEST_F(PhotoAlbumTest, ASavedImageReadsBackWithItsPixels)
{
    // Two pixels, one of them half transparent, so straight alpha must survive.
    auto image = Image::imageWithPixels(2, 1, { 255, 0, 0, 255, 0, 0, 255, 128 });
    ASSERT_TRUE(image);
    EXPECT_EQ(save(image), std::string());
    const auto saved = pictures();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].extension(), ".png");
    auto readBack = Image::imageWithContentsOfFile(saved[0].string());
    ASSERT_TRUE(readBack);
    EXPECT_EQ(readBack->rgba(), image->rgba());
}

TEST_F(PhotoAlbumTest, NoImageOrARefusedLibraryReportsAnErrorAndSavesNothing)
{
    const auto missing = save(nullptr);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->empty());

    foundation::PhotoLibrary::shared().setAccess(foundation::PhotoLibraryAccess::Denied);
    const auto refused = save(Image::imageWithPixels(1, 1, { 1, 2, 3, 255 }));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->empty());
    EXPECT_TRUE(pictures().empty());
}

} // namespace
} // namespace ui
