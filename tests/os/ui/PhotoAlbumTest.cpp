/*
 * Saves images to the photo album and encodes them as JPEG, then reads the results back to compare
 * pixels. The album tests point the home directory at a temporary folder, so the files they find
 * there come from their own saves. A save reports through a completion on the main run loop, which
 * the fixture's helper turns until the answer arrives. The JPEG test needs neither the library nor
 * the loop and works on bytes in memory.
 */
#include "os/ui/PhotoAlbum.h"

#include "os/foundation/PhotoLibrary.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "os/ui/Image.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ui {
namespace {

class PhotoAlbumTest : public ::testing::Test {
protected:
    void SetUp() override { foundation::setHomeDirectory(folder.path().string()); }
    // Access and home directory are process-wide; a Denied left behind would make saves in later
    // tests fail.
    void TearDown() override
    {
        foundation::PhotoLibrary::shared().setAccess(foundation::PhotoLibraryAccess::Authorized);
        foundation::setHomeDirectory("");
    }

    // The error the save reported, once the main run loop delivered it.
    static std::optional<std::string> save(const std::shared_ptr<const Image>& image)
    {
        // Three outcomes stay apart: no value means the completion did not come within 60 seconds,
        // an empty text means success, and other text is the error. The callback writes to this
        // local by reference, which is why the helper waits before returning.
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
        // The album directory may not exist when nothing was saved, and iterating a missing
        // directory would throw. That case counts as no pictures.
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
    // Compares the bytes exactly, so the file must be lossless and keep alpha 128 beside full
    // blue.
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
    // Covers both attempts above, since they share one folder.
    EXPECT_TRUE(pictures().empty());
}

TEST(ImageJPEGTest, BytesDecodeToTheImageWithTranslucencyOverBlackAndSizeFollowsQuality)
{
    // Left half opaque orange, right half orange at half alpha, with noise so
    // quality makes a difference in size.
    const int width = 64;
    const int height = 32;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Four bytes a pixel, row by row: pixel (56, 16) starts at (16 * 64 + 56) * 4 = 4320.
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            // Runs from 0 to 16, which keeps red within 230 to 237 and green within 120 to 136, so
            // neither wraps around.
            const uint8_t noise = static_cast<uint8_t>((x * 37 + y * 91) % 17);
            p[0] = static_cast<uint8_t>(230 + noise % 8);
            p[1] = static_cast<uint8_t>(120 + noise);
            p[2] = 20;
            p[3] = x < width / 2 ? 255 : 128;
        }
    const auto image = Image::imageWithPixels(width, height, rgba);
    ASSERT_TRUE(image);

    const std::vector<uint8_t> best = imageJPEGRepresentation(*image, 1.0);
    const std::vector<uint8_t> small = imageJPEGRepresentation(*image, 0.1);
    ASSERT_GE(best.size(), 4u);
    // FF D8 is the marker that starts a JPEG stream.
    EXPECT_EQ(best[0], 0xFF);
    EXPECT_EQ(best[1], 0xD8);
    EXPECT_LT(small.size(), best.size());
    // Out-of-range and non-finite qualities still encode.
    EXPECT_FALSE(imageJPEGRepresentation(*image, 7).empty());
    EXPECT_FALSE(imageJPEGRepresentation(*image, -1).empty());
    EXPECT_FALSE(imageJPEGRepresentation(*image, std::nan("")).empty());

    const auto decoded = Image::imageWithData(best);
    ASSERT_TRUE(decoded);
    // An assertion that stops the test, because the lookup below computes its index from this
    // width.
    ASSERT_EQ(decoded->pixelWidth(), width);
    ASSERT_EQ(decoded->pixelHeight(), height);
    const auto pixel = [&](int x, int y) { return &decoded->rgba()[(static_cast<size_t>(y) * width + x) * 4]; };
    // Near the middle of the noisy range. The source pixel here has noise 1, so red 231 and green
    // 121; the tolerance of 12 takes in that spread and the compression loss.
    EXPECT_NEAR(pixel(8, 16)[0], 233, 12);
    EXPECT_NEAR(pixel(8, 16)[1], 128, 12);
    EXPECT_EQ(pixel(8, 16)[3], 255);
    // The translucent half comes out at half brightness, opaque.
    EXPECT_NEAR(pixel(56, 16)[0], 117, 12);
    EXPECT_NEAR(pixel(56, 16)[1], 64, 12);
    EXPECT_EQ(pixel(56, 16)[3], 255);
}

} // namespace
} // namespace ui
