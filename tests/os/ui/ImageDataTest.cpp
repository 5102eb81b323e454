#include "os/ui/Image.h"

#include "os/foundation/SystemLog.h"
#include "os/ui/PhotoAlbum.h"

#include "ImageTestSupport.h"
#include "UiTestSupport.h"

#include <stb/stb_image_write.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <vector>

namespace ui {
namespace {

// A 4 × 2 picture: left half red, right half blue, encoded by stb's writer.
std::vector<uint8_t> encoded(bool jpeg)
{
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool left = x < 2;
            rgb.insert(rgb.end(), {static_cast<uint8_t>(left ? 255 : 0), 0, static_cast<uint8_t>(left ? 0 : 255)});
        }
    }
    std::vector<uint8_t> bytes;
    const auto write = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    if (jpeg)
        stbi_write_jpg_to_func(write, &bytes, 4, 2, 3, rgb.data(), 100);
    else
        stbi_write_png_to_func(write, &bytes, 4, 2, 3, rgb.data(), 4 * 3);
    return bytes;
}

TEST(ImageData, PngAndJpegBytesGiveImagesAndBrokenBytesGiveNone)
{
    for (const bool jpeg : {false, true}) {
        SCOPED_TRACE(jpeg ? "jpeg" : "png");
        const std::shared_ptr<const Image> image = Image::imageWithData(encoded(jpeg), 2);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->pixelWidth(), 4);
        EXPECT_EQ(image->pixelHeight(), 2);
        EXPECT_EQ(image->size(), (Size {2, 1}));
        const std::vector<uint8_t>& rgba = image->rgba();
        // Red on the left, blue on the right (JPEG only nearly).
        EXPECT_GT(rgba[0], 200);
        EXPECT_LT(rgba[2], 60);
        EXPECT_LT(rgba[12], 60);
        EXPECT_GT(rgba[14], 200);
        EXPECT_EQ(rgba[3], 255);
    }
    std::vector<uint8_t> cut = encoded(false);
    cut.resize(cut.size() / 2);
    const std::vector<uint8_t> broken[] = {{}, {1, 2, 3, 4, 5, 6, 7, 8}, cut};
    for (const std::vector<uint8_t>& bytes : broken)
        EXPECT_EQ(Image::imageWithData(bytes), nullptr) << bytes.size() << " bytes";
}

// A file is read in every format bytes are, whatever its name says: the
// photos the chat sends are JPEG files kept under names without an
// extension, and a server's pictures come in the format it chose.
TEST(ImageData, FilesAreReadInEveryFormatBytesAre)
{
    test::TempFolder folder;
    // A photo as the chat encodes it before sending: JPEG at quality 0.75.
    const std::shared_ptr<const Image> picture = Image::imageWithData(encoded(false));
    ASSERT_NE(picture, nullptr);
    const std::vector<uint8_t> photo = imageJPEGRepresentation(*picture, 0.75);
    ASSERT_FALSE(photo.empty());
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        double scale;
    };
    const Row rows[] = {
        { "photo.jpg", photo, 1 },
        { "im_image_4f2a_1", photo, 1 },
        { "photo@2x.jpg", photo, 2 },
        { "mislabelled.png", photo, 1 },
        { "picture.png", encoded(false), 1 },
        { "frames.gif", test::tinyGif({ 10, 10 }, 0), 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::ofstream(folder.file(row.name), std::ios::binary)
            .write(reinterpret_cast<const char*>(row.bytes.data()), static_cast<std::streamsize>(row.bytes.size()));
        const std::shared_ptr<const Image> fromFile = Image::imageWithContentsOfFile(folder.file(row.name));
        const std::shared_ptr<const Image> fromBytes = Image::imageWithData(row.bytes, row.scale);
        ASSERT_NE(fromFile, nullptr);
        ASSERT_NE(fromBytes, nullptr);
        EXPECT_EQ(fromFile->pixelWidth(), fromBytes->pixelWidth());
        EXPECT_EQ(fromFile->pixelHeight(), fromBytes->pixelHeight());
        EXPECT_EQ(fromFile->scale(), row.scale);
        EXPECT_EQ(fromFile->rgba(), fromBytes->rgba());
    }

    // A file cut short in its header, or of no image at all, gives none and
    // a log line that names it.
    foundation::SystemLogCapture log;
    const std::vector<uint8_t> cut(photo.begin(), photo.begin() + 20);
    std::ofstream(folder.file("cut.jpg"), std::ios::binary)
        .write(reinterpret_cast<const char*>(cut.data()), static_cast<std::streamsize>(cut.size()));
    std::ofstream(folder.file("empty.jpg"), std::ios::binary).flush();
    for (const char* name : { "cut.jpg", "empty.jpg" }) {
        EXPECT_EQ(Image::imageWithContentsOfFile(folder.file(name)), nullptr) << name;
        EXPECT_TRUE(log.contains(name)) << name;
    }
}

TEST(ImageData, HugeDeclaredSizeIsRefusedBeforeDecoding)
{
    std::vector<uint8_t> png = encoded(false);
    // The header's width (bytes 16 to 19, big-endian) claims 100000 pixels.
    png[16] = 0x00;
    png[17] = 0x01;
    png[18] = 0x86;
    png[19] = 0xA0;
    EXPECT_EQ(Image::imageWithData(png), nullptr);
}

TEST(ImageData, ColourImageFillsItsSizeAtItsScale)
{
    const std::shared_ptr<const Image> image = Image::imageWithColor(Color::rgba(1, 0.5, 0, 0.5), {3, 2}, 2);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixelWidth(), 6);
    EXPECT_EQ(image->pixelHeight(), 4);
    EXPECT_EQ(image->rgba()[4 * 23 + 0], 255);
    EXPECT_EQ(image->rgba()[4 * 23 + 1], 128);
    EXPECT_EQ(image->rgba()[4 * 23 + 3], 128);
    EXPECT_EQ(Image::imageWithColor(Color::redColor(), {0, 2}), nullptr);
    EXPECT_EQ(Image::imageWithColor(Color::redColor(), {1e9, 2}), nullptr);
}

} // namespace
} // namespace ui
