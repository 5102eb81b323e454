/*
 * Checks the steps between encoded pictures and raw pixels: reading the header, decoding,
 * converting, resizing, encoding and finding the payload of a data URL. Pictures are built in
 * memory, passed through one or two of these steps and compared byte by byte, with a small
 * tolerance where JPEG or scaling may round. The encoders' output is mostly checked by decoding it
 * again, so a fault in the decoder shows up in the encoder tests as well. Failures come back as an
 * empty result, with the cause in a reason string or in the captured log.
 */
#include "engine/runtime/ImageTestSupport.h"

#include "engine/base/Base64.h"
#include "engine/files/FileUtils.h"
#include "engine/render/image/ImageDataUrl.h"
#include "engine/render/image/ImageDecoder.h"
#include "engine/render/image/ImageEncoder.h"
#include "engine/render/image/ImagePixels.h"
#include "engine/render/image/ImageResize.h"
#include "support/TestFolder.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <zlib.h>

namespace ostrel::test {
namespace {

using Pixels = std::vector<uint8_t>;

// Opened as binary so that no byte is translated on any platform; a file that can't be opened
// gives an empty string.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// The length comes from the picture's own channels and type, not from what the caller asked for,
// so a wrong channel count shows up as a size mismatch. A 2 x 1 picture of 4 byte channels gives 8
// bytes. The widening casts come before the multiplication.
Pixels pixelsOf(const DecodedImage& image)
{
    const size_t n = static_cast<size_t>(image.width) * static_cast<size_t>(image.height)
        * static_cast<size_t>(bytesPerPixel(image.channels, image.type));
    return Pixels(image.pixels.get(), image.pixels.get() + n);
}

// Compares sample by sample, not by an average, so one stray value fails it. A tolerance of 4
// accepts 196 to 204 for 200; different sizes never match.
bool nearPixels(const Pixels& a, const Pixels& b, int tolerance)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::abs(int(a[i]) - int(b[i])) > tolerance)
            return false;
    }
    return true;
}

struct LayoutCase {
    const char* name;
    // The last two lists of the fixture are the palette and the transparency. For a palette
    // picture the transparency holds alpha values by entry, and entries past its end are opaque: {
    // 128 } makes entry 0 half transparent and leaves entry 1 at 255. For grey and RGB it names
    // the one colour that becomes transparent.
    PngFixture png;
    // Counts the channels after the palette and transparency are applied, so a palette picture
    // stores 3, or 4 with transparency, though its samples are single indexes.
    int storedChannels;
    Pixels rgba; // the pixels asked as 4 channels
};

// Both decoders agree on every layout: stb_image, and the libpng fallback
// that takes over PNG data stb_image refuses.
TEST(ImageDecoderTest, EveryPngLayoutDecodesToTheAskedChannelsInBothDecoders)
{
    // Small depths are stretched to the full range: 0x1B holds the 2-bit samples 0, 1, 2, 3, and
    // times 85 they become 0, 85, 170, 255. Samples of 16 bits keep their high byte, so 0x1234
    // becomes 0x12 and 0xABCD becomes 0xAB.
    const LayoutCase cases[] = {
        { "rgba", { 2, 1, PNG_COLOR_TYPE_RGBA, 8, { 10, 20, 30, 40, 200, 100, 50, 255 }, {}, {} }, 4,
            { 10, 20, 30, 40, 200, 100, 50, 255 } },
        { "rgb", { 2, 1, PNG_COLOR_TYPE_RGB, 8, { 10, 20, 30, 200, 100, 50 }, {}, {} }, 3,
            { 10, 20, 30, 255, 200, 100, 50, 255 } },
        { "grey", { 2, 1, PNG_COLOR_TYPE_GRAY, 8, { 0, 200 }, {}, {} }, 1, { 0, 0, 0, 255, 200, 200, 200, 255 } },
        { "grey 2-bit", { 4, 1, PNG_COLOR_TYPE_GRAY, 2, { 0x1B }, {}, {} }, 1,
            { 0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255 } },
        { "grey alpha", { 1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, { 90, 60 }, {}, {} }, 2, { 90, 90, 90, 60 } },
        { "palette with transparency", { 2, 1, PNG_COLOR_TYPE_PALETTE, 8, { 0, 1 }, { { 255, 0, 0 }, { 0, 0, 255 } }, { 128 } },
            4, { 255, 0, 0, 128, 0, 0, 255, 255 } },
        { "palette", { 2, 1, PNG_COLOR_TYPE_PALETTE, 8, { 1, 0 }, { { 255, 0, 0 }, { 0, 0, 255 } }, {} }, 3,
            { 0, 0, 255, 255, 255, 0, 0, 255 } },
        { "rgb 16-bit", { 1, 1, PNG_COLOR_TYPE_RGB, 16, { 0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00 }, {}, {} }, 3,
            { 0x12, 0xAB, 0xFF, 255 } },
        // A transparent colour gives grey and RGB pictures an alpha channel.
        { "rgb with a transparent colour", { 2, 1, PNG_COLOR_TYPE_RGB, 8, { 10, 20, 30, 200, 100, 50 }, {}, { 10, 20, 30 } }, 4,
            { 10, 20, 30, 0, 200, 100, 50, 255 } },
        { "grey with a transparent colour", { 2, 1, PNG_COLOR_TYPE_GRAY, 8, { 0, 200 }, {}, { 200 } }, 2,
            { 0, 0, 0, 255, 200, 200, 200, 0 } },
    };
    testing::TestFolder folder;
    for (const LayoutCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string png = makePng(row.png);
        std::string reason;
        const std::optional<ImageInfo> info = readImageInfo(dataOf(png), png.size(), reason);
        ASSERT_TRUE(info) << reason;
        EXPECT_EQ(info->width, row.png.width);
        EXPECT_EQ(info->height, row.png.height);
        EXPECT_EQ(info->channels, row.storedChannels);
        const auto fileInfo = readImageInfoFromFile(folder.write("layout.png", png).string(), reason);
        ASSERT_TRUE(fileInfo) << reason;
        EXPECT_EQ(fileInfo->channels, row.storedChannels);

        const auto stb = decodeImageFromMemory(dataOf(png), png.size(), GL_UNSIGNED_BYTE, 4, false, false);
        // Called directly, since decodeImageFromMemory turns to it only for data stb_image refuses
        // and would never reach it with these pictures.
        const auto fallback = decodePngFallback(dataOf(png), png.size(), 4);
        ASSERT_TRUE(stb && fallback);
        EXPECT_EQ(pixelsOf(*stb), row.rgba);
        EXPECT_EQ(pixelsOf(*fallback), row.rgba);

        // Asked for no particular count, both keep the stored layout.
        const auto own = decodeImageFromMemory(dataOf(png), png.size(), GL_UNSIGNED_BYTE, 0, false, false);
        const auto ownFallback = decodePngFallback(dataOf(png), png.size(), 0);
        ASSERT_TRUE(own && ownFallback);
        EXPECT_EQ(own->channels, row.storedChannels);
        EXPECT_EQ(ownFallback->channels, row.storedChannels);
        // The table has no bytes for the stored layout, so here the decoders are checked against
        // each other; the comparison with the table above ties both to known values.
        EXPECT_EQ(pixelsOf(*own), pixelsOf(*ownFallback));
    }
}

TEST(ImageDecoderTest, JpegAndTheFirstGifFrameDecode)
{
    Pixels solid;
    for (int i = 0; i < 64; ++i)
        solid.insert(solid.end(), { 200, 40, 40 });
    // One flat colour leaves JPEG little to lose, so a tolerance of 4 covers its colour conversion
    // and rounding.
    const std::string jpeg = makeJpeg(8, 8, 3, solid);
    std::string reason;
    const auto jpegInfo = readImageInfo(dataOf(jpeg), jpeg.size(), reason);
    ASSERT_TRUE(jpegInfo) << reason;
    EXPECT_EQ(jpegInfo->channels, 3);
    const auto decodedJpeg = decodeImageFromMemory(dataOf(jpeg), jpeg.size(), GL_UNSIGNED_BYTE, 3, false, false);
    ASSERT_TRUE(decodedJpeg);
    EXPECT_TRUE(nearPixels(pixelsOf(*decodedJpeg), solid, 4));

    const std::string gif = makeTwoFrameGif();
    const auto gifInfo = readImageInfo(dataOf(gif), gif.size(), reason);
    ASSERT_TRUE(gifInfo) << reason;
    EXPECT_EQ(gifInfo->width, 2);
    const auto frame = decodeImageFromMemory(dataOf(gif), gif.size(), GL_UNSIGNED_BYTE, 4, false, false);
    ASSERT_TRUE(frame);
    // Four pixels of the first frame and nothing of the second: the size stays that of a single 2
    // x 2 picture.
    EXPECT_EQ(pixelsOf(*frame), (Pixels { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255 }));
}

TEST(ImageDecoderTest, BrokenDataFailsWithTheDecodersReasons)
{
    foundation::SystemLogCapture log;
    const std::string text = "not an image at all";
    std::string reason;
    EXPECT_FALSE(readImageInfo(dataOf(text), text.size(), reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(decodeImageFromMemory(dataOf(text), text.size(), GL_UNSIGNED_BYTE, 4, false, false));
    EXPECT_FALSE(readImageInfoFromFile("/nonexistent/picture.png", reason));
    // The string still held the reason of the failed read above, so the exact match shows that
    // each failure replaces it.
    EXPECT_EQ(reason, "can't fopen");

    // A PNG cut short inside its image data: libpng runs off the end.
    std::string png = makeRgbaPng(16, 16, Pixels(16 * 16 * 4, 7));
    // The closing IEND chunk takes 12 bytes, so cutting 30 also takes 18 bytes from what stands
    // before it.
    png.resize(png.size() - 30);
    EXPECT_FALSE(decodePngFallback(dataOf(png), png.size(), 4));
    EXPECT_TRUE(log.contains("libpng_user_read_data past buffer"));
    EXPECT_TRUE(log.contains("libpng_user_error_fn : "));
}

// A PNG of 16 x 16 pixels whose header declares another size (the checksum
// of the header fits the new size).
std::string pngDeclaring(uint32_t width, uint32_t height)
{
    // Starts from a valid picture and patches the header in place, so the declared size is the one
    // thing that doesn't fit the data.
    std::string png = makeRgbaPng(16, 16, Pixels(16 * 16 * 4, 9));
    auto putBigEndian = [&png](size_t at, uint32_t value) {
        // PNG stores numbers with the high byte first: 60000 is 0x0000EA60 and is written as 00 00
        // EA 60.
        for (int i = 0; i < 4; ++i)
            png[at + i] = static_cast<char>(value >> (24 - 8 * i));
    };
    // The signature takes 8 bytes and the chunk's length and type 4 each, so the width starts at
    // 16 and the height at 20.
    putBigEndian(16, width);
    putBigEndian(20, height);
    // Must follow both size writes, as it covers them: the 4 type bytes and 13 header bytes from
    // offset 12 make 17. With a stale checksum the picture could be refused for that and not for
    // its size.
    putBigEndian(29, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17)));
    return png;
}

TEST(ImageDecoderTest, PicturesOverThePixelLimitAreRefusedNamingIt)
{
    foundation::SystemLogCapture log;
    testing::TestFolder folder;
    std::string reason;

    // The default limit: a header of 60000 x 60000 is refused before any
    // pixel is decoded, by both decoders.
    const std::string huge = pngDeclaring(60000, 60000);
    // 60000 · 60000 is 3600000000, which doesn't fit a signed 32-bit integer, so this also shows
    // that the product is formed in a wider type.
    EXPECT_FALSE(readImageInfo(dataOf(huge), huge.size(), reason));
    EXPECT_NE(reason.find("60000 x 60000 pixels exceed the limit image.maxPixels (268435456)"), std::string::npos) << reason;
    EXPECT_FALSE(decodeImageFromMemory(dataOf(huge), huge.size(), GL_UNSIGNED_BYTE, 4, false, false));
    EXPECT_FALSE(decodePngFallback(dataOf(huge), huge.size(), 4));
    EXPECT_TRUE(log.contains("Could not decode image 60000 x 60000 pixels exceed the limit image.maxPixels"));

    // The option lowers it for every way in: info from bytes and files,
    // decoding from bytes and files, and the libpng fallback.
    setOption("image.maxPixels", "100");
    // The limit itself is allowed: 10 x 10 is exactly 100 pixels and passes, while 11 x 10 makes
    // 110 and is refused.
    const std::string small = makeRgbaPng(10, 10, Pixels(10 * 10 * 4, 5));
    const std::string large = makeRgbaPng(11, 10, Pixels(11 * 10 * 4, 5));
    const std::string largePath = folder.write("large.png", large).string();
    EXPECT_TRUE(readImageInfo(dataOf(small), small.size(), reason));
    EXPECT_TRUE(decodeImageFromMemory(dataOf(small), small.size(), GL_UNSIGNED_BYTE, 4, false, false));
    EXPECT_FALSE(readImageInfo(dataOf(large), large.size(), reason));
    EXPECT_NE(reason.find("11 x 10 pixels exceed the limit image.maxPixels (100)"), std::string::npos) << reason;
    EXPECT_FALSE(readImageInfoFromFile(largePath, reason));
    EXPECT_FALSE(decodeImageFromMemory(dataOf(large), large.size(), GL_UNSIGNED_BYTE, 4, false, false));
    EXPECT_FALSE(decodeImageFromFile(largePath, GL_UNSIGNED_BYTE, 4, false, false));
    EXPECT_FALSE(decodePngFallback(dataOf(large), large.size(), 4));
    setOption("image.maxPixels", "");
    // The file refused a moment ago now decodes, so the limit was the cause and not the picture.
    EXPECT_TRUE(decodeImageFromFile(largePath, GL_UNSIGNED_BYTE, 4, false, false));
}

TEST(ImageDecoderTest, FilesDecodeFromDiskAndFromTheBytesFileUtilsReads)
{
    testing::TestFolder folder;
    const std::string png = makeRgbaPng(1, 2, { 1, 2, 3, 255, 4, 5, 6, 255 });
    const std::string path = folder.write("a.png", png).string();
    // Two options at once: asking for 3 channels drops the alpha, and the flip puts the second row
    // first.
    const auto image = decodeImageFromFile(path, GL_UNSIGNED_BYTE, 3, false, true);
    ASSERT_TRUE(image);
    EXPECT_EQ(pixelsOf(*image), (Pixels { 4, 5, 6, 1, 2, 3 }));
    EXPECT_FALSE(decodeImageFromFile(folder.path().string() + "/missing.png", GL_UNSIGNED_BYTE, 4, false, false));

    // A relative path is no file on disk: the bytes come from the bundle.
    const auto fromBundle = decodeImageFromFile("OstrelLogo.png", GL_UNSIGNED_BYTE, 4, false, false);
    const auto fromDisk = decodeImageFromFile(getBundleResourcePath() + "/OstrelLogo.png", GL_UNSIGNED_BYTE, 4, false, false);
    ASSERT_TRUE(fromBundle && fromDisk);
    EXPECT_EQ(pixelsOf(*fromBundle), pixelsOf(*fromDisk));
}

struct FlagCase {
    const char* name;
    // The channels asked of the decoder; the picture itself has 4 in each case.
    int channels;
    bool premultiply;
    bool flipY;
    Pixels expected;
};

TEST(ImageDecoderTest, PremultiplyAppliesToLayoutsWithAlphaAndFlipReversesRows)
{
    // Row 0: (200, 100, 50, 128); row 1: (255, 255, 255, 0).
    const std::string png = makeRgbaPng(1, 2, { 200, 100, 50, 128, 255, 255, 255, 0 });
    // An alpha of 0 clears the colour, since 255 · 1 >> 8 = 0, which is why the white row turns to
    // zeros. With 3 channels the alpha is dropped without being applied first, so 200, 100, 50
    // come out unscaled.
    const FlagCase cases[] = {
        { "as stored", 4, false, false, { 200, 100, 50, 128, 255, 255, 255, 0 } },
        // (value · (alpha + 1)) >> 8: 200 · 129 >> 8 = 100, 100 · 129 >> 8 = 50, 50 · 129 >> 8 = 25.
        { "premultiplied", 4, true, false, { 100, 50, 25, 128, 0, 0, 0, 0 } },
        { "flipped", 4, false, true, { 255, 255, 255, 0, 200, 100, 50, 128 } },
        { "both", 4, true, true, { 0, 0, 0, 0, 100, 50, 25, 128 } },
        { "three channels are never premultiplied", 3, true, false, { 200, 100, 50, 255, 255, 255 } },
    };
    for (const FlagCase& row : cases) {
        SCOPED_TRACE(row.name);
        const auto image = decodeImageFromMemory(dataOf(png), png.size(), GL_UNSIGNED_BYTE, row.channels, row.premultiply, row.flipY);
        ASSERT_TRUE(image);
        EXPECT_EQ(pixelsOf(*image), row.expected);
    }

    // Grey with alpha is scaled the same way (200 · 129 >> 8 = 100); grey
    // alone has no alpha to scale by.
    const std::string greyAlpha = makePng(PngFixture { 1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, { 200, 128 }, {}, {} });
    const auto premultiplied = decodeImageFromMemory(dataOf(greyAlpha), greyAlpha.size(), GL_UNSIGNED_BYTE, 2, true, false);
    const auto greyOnly = decodeImageFromMemory(dataOf(greyAlpha), greyAlpha.size(), GL_UNSIGNED_BYTE, 1, true, false);
    ASSERT_TRUE(premultiplied && greyOnly);
    EXPECT_EQ(pixelsOf(*premultiplied), (Pixels { 100, 128 }));
    EXPECT_EQ(pixelsOf(*greyOnly), (Pixels { 200 }));
}

TEST(ImagePixelsTest, UnpremultiplyRestoresStraightColours)
{
    // Premultiplied in, straight out: value · 255 / alpha rounded, at most
    // 255; a transparent pixel is all zero.
    Pixels pixels = { 0, 0, 128, 128, 64, 32, 16, 64, 100, 100, 100, 128, 9, 9, 9, 0, 200, 0, 0, 100, 7, 8, 9, 255 };
    // The second argument counts pixels, not bytes: 24 / 4 = 6. The buffer is changed in place.
    unpremultiplyAlpha(pixels.data(), pixels.size() / 4);
    // Traced: 128 · 255 / 128 = 255; 32 · 255 / 64 = 127.5, rounded to 128; 100 · 255 / 128 =
    // 199.2, so 199. 200 · 255 / 100 = 510 is held at 255, a colour brighter than its alpha
    // allows. Alpha itself is never changed, and an opaque pixel stays the same.
    EXPECT_EQ(pixels, (Pixels { 0, 0, 255, 128, 255, 128, 64, 64, 199, 199, 199, 128, 0, 0, 0, 0, 255, 0, 0, 100, 7, 8, 9, 255 }));
}

struct PackCase {
    GLenum type;
    // Its length is passed as the component count, so a pixel of three values tests a type without
    // alpha.
    Pixels pixel;
    uint16_t expected;
};

TEST(ImagePixelsTest, ConvertPixelsPacksSixteenBitTypes)
{
    // Red takes the highest bits and the last component the lowest. 0xFFFE is three full 5-bit
    // fields with the alpha bit clear, and an alpha of just 1 already sets that bit. 0xF008 is 15,
    // 0, 0 and 128 >> 4 = 8. 0xF821 is 31 << 11, then 4 >> 2 = 1 in the green field and 8 >> 3 = 1
    // in the blue.
    const PackCase cases[] = {
        { GL_UNSIGNED_SHORT_5_5_5_1, { 255, 255, 255, 0 }, 0xFFFE },
        { GL_UNSIGNED_SHORT_5_5_5_1, { 0, 0, 0, 1 }, 0x0001 },
        { GL_UNSIGNED_SHORT_4_4_4_4, { 255, 0, 0, 128 }, 0xF008 },
        { GL_UNSIGNED_SHORT_5_6_5, { 255, 4, 8 }, 0xF821 },
    };
    for (const PackCase& row : cases) {
        SCOPED_TRACE(row.expected);
        const PixelBuffer packed = convertPixels(row.pixel.data(), 1, 1, static_cast<int32_t>(row.pixel.size()), row.type);
        ASSERT_TRUE(packed);
        // Read as a whole 16-bit number and not byte by byte, because GL takes packed pixels in
        // the machine's own byte order.
        EXPECT_EQ(*reinterpret_cast<const uint16_t*>(packed.get()), row.expected);
    }

    foundation::SystemLogCapture log;
    const Pixels rgb { 1, 2, 3 };
    // This type has a field for alpha, so three components can't fill it; the result is empty and
    // the log names both the type and the count.
    EXPECT_FALSE(convertPixels(rgb.data(), 1, 1, 3, GL_UNSIGNED_SHORT_4_4_4_4));
    EXPECT_TRUE(log.contains("convert_pixels failed: GL_UNSIGNED_SHORT_4_4_4_4 with 3 components"));
    EXPECT_FALSE(convertPixels(rgb.data(), 1, 1, 3, GL_FLOAT));

    // Decoding straight into a packed type.
    const std::string png = makeRgbaPng(1, 1, { 255, 0, 0, 128 });
    const auto image = decodeImageFromMemory(dataOf(png), png.size(), GL_UNSIGNED_SHORT_4_4_4_4, 4, false, false);
    ASSERT_TRUE(image);
    // The same value as the direct conversion in the table, so decoding to a packed type goes red
    // first as well.
    EXPECT_EQ(*reinterpret_cast<const uint16_t*>(image->pixels.get()), 0xF008);
}

TEST(ImagePixelsTest, FormatTablesGiveChannelsAndCodes)
{
    const std::pair<GLenum, int32_t> formats[] = {
        { GL_ALPHA, 1 }, { GL_LUMINANCE, 1 }, { GL_LUMINANCE_ALPHA, 2 }, { GL_RGB, 3 }, { GL_RGBA, 4 },
    };
    for (const auto& [format, channels] : formats)
        EXPECT_EQ(channelsForFormat(format), channels) << format;
    foundation::SystemLogCapture log;
    EXPECT_EQ(channelsForFormat(GL_DEPTH_COMPONENT), 0);
    // The number in the message is hexadecimal: GL_DEPTH_COMPONENT is 0x1902.
    EXPECT_TRUE(log.contains("Image: unhandled format 1902"));

    // Goes from channels to format and back. The other direction has no single answer, as GL_ALPHA
    // and GL_LUMINANCE both have 1 channel.
    for (int32_t channels = 1; channels <= 4; ++channels) {
        const PixelFormatInfo* info = pixelFormatInfo(pixelFormatForChannels(channels));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->channels, channels);
        EXPECT_EQ(channelsForFormat(info->format), channels);
    }
    // 0 stands for no format, and the table lookup below answers it with null, so the two calls
    // can be chained for any count.
    EXPECT_EQ(pixelFormatForChannels(5), 0);
    EXPECT_EQ(pixelFormatInfo(0), nullptr);
}

TEST(ImageEncoderTest, PngRoundTripsWithAndWithoutFlip)
{
    const Pixels rgba { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24 }; // 2 x 3
    for (const bool flip : { false, true }) {
        const ByteBuffer png = encodePng(flip, rgba.data(), 2, 3);
        ASSERT_FALSE(png.isEmpty());
        // The decoder gets the same flip flag as the encoder, so two flips cancel and both rounds
        // must return the input. The colours also come back unscaled under very low alphas, so
        // nothing was premultiplied on the way.
        const auto image = decodeImageFromMemory(png.data(), png.size(), GL_UNSIGNED_BYTE, 4, false, flip);
        ASSERT_TRUE(image);
        EXPECT_EQ(pixelsOf(*image), rgba) << "flip " << flip;
    }
    // A picture without area gives an empty buffer and not a PNG of size zero.
    EXPECT_TRUE(encodePng(false, rgba.data(), 0, 3).isEmpty());
    // Larger than the first buffer capacity of 16 KiB: the buffer grows.
    Pixels noise(200 * 100 * 4);
    // A fixed seed gives the same noise on each run. It must not be 0, as the shifts and exclusive
    // ors below would then yield 0 forever.
    uint32_t state = 2463534242u;
    for (uint8_t& sample : noise) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        sample = static_cast<uint8_t>(state);
    }
    const ByteBuffer big = encodePng(false, noise.data(), 200, 100);
    // Guards the test itself: the 80000 bytes of noise hardly compress, and a result below 16 KiB
    // would never have made the buffer grow.
    ASSERT_GT(big.size(), 16384u);
    const auto image = decodeImageFromMemory(big.data(), big.size(), GL_UNSIGNED_BYTE, 4, false, false);
    ASSERT_TRUE(image);
    EXPECT_EQ(pixelsOf(*image), noise);
}

TEST(ImageEncoderTest, PngDataUrlScalesToTheDestinationSize)
{
    const Pixels rgba(100 * 100 * 4, 200);
    // A destination side of zero or less takes the source's side, each side on its own: { -1, 30 }
    // keeps the width of 100 and scales the height to 30.
    const std::pair<std::pair<int, int>, std::pair<int, int>> cases[] = {
        { { 100, 50 }, { 100, 50 } },
        { { 0, 0 }, { 100, 100 } },
        { { -1, 30 }, { 100, 30 } },
    };
    for (const auto& [destination, expected] : cases) {
        const std::string url = encodePngDataUrl(rgba.data(), 100, 100, false, destination.first, destination.second);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        ASSERT_EQ(url.rfind("data:image/png;base64,", 0), 0u);
        const std::vector<uint8_t> png = base64Decode(extractDataUrlPayload(url));
        const auto image = decodeImageFromMemory(png.data(), png.size(), GL_UNSIGNED_BYTE, 4, false, false);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, expected.first);
        EXPECT_EQ(image->height, expected.second);
        EXPECT_TRUE(nearPixels(pixelsOf(*image), Pixels(pixelsOf(*image).size(), 200), 1));
    }
}

TEST(ImageDataUrlTest, PayloadIsFoundAfterTheBase64Marker)
{
    // The marker is looked for anywhere, so text in front of "data:" does no harm. A payload may
    // contain "/", which belongs to Base64. Without a marker, text with a "?" gives the part
    // before it, and a short text with neither gives nothing.
    const std::pair<const char*, const char*> cases[] = {
        { "data:image/png;base64,QUJD", "QUJD" },
        { "data:image/jpeg;base64,/9j/", "/9j/" },
        { "xxdata:image/png;base64,QUJD", "QUJD" },
        // No ";": the payload starts at index 7.
        { "data:image/pngQUJD", "age/pngQUJD" },
        { "QUJD?v=1", "QUJD" },
        { "QUJD", "" },
        { "data:image/png;base64,", "" },
    };
    for (const auto& [text, payload] : cases)
        EXPECT_EQ(extractDataUrlPayload(text), payload) << text;
}

TEST(ImageEncoderTest, JpegQualityRuleOfTheWriterAndOfScripts)
{
    // The fraction is cut off before zero is tested: 0.9 becomes 0 and so takes the default of 90,
    // just as 0 does, and 75.8 becomes 75. Other values are held between 1 and 100, and NaN takes
    // the default too.
    const std::pair<double, int32_t> writer[] = {
        { 0, 90 }, { 0.9, 90 }, { 250, 100 }, { -3, 1 }, { 1, 1 }, { 75.8, 75 }, { NAN, 90 },
    };
    for (const auto& [quality, expected] : writer)
        EXPECT_EQ(jpegWriterQuality(quality), expected) << quality;
    // Scripts give a fraction of 1, so 0.5 means 50, and the same number can mean opposites: 1 is
    // the best quality here and the worst for the writer. A tiny 0.001 is raised to 1, while zero,
    // negative values, values above 1 and NaN give 100.
    const std::pair<double, int32_t> script[] = {
        { 1, 100 }, { 0.5, 50 }, { 0.92, 92 }, { 0.001, 1 }, { 0, 100 }, { -1, 100 }, { 1.5, 100 }, { NAN, 100 },
    };
    for (const auto& [quality, expected] : script)
        EXPECT_EQ(scriptJpegQuality(quality), expected) << quality;

    // The writer's files show the rule: equal qualities write equal bytes.
    testing::TestFolder folder;
    Pixels picture(16 * 16 * 4);
    // Varied samples, so that a change of quality has detail to act on; a flat picture could hide
    // it.
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<uint8_t>(i * 37);
    // Each call writes over the same file, so the bytes are read before the next one. The last
    // argument of saveImageFile chooses JPEG when true and PNG when false.
    auto jpegAt = [&](double quality) {
        const std::string path = (folder.path() / "q.jpg").string();
        saveImageFile(path, picture.data(), 16, 16, false, 16, 16, 4, quality, true);
        return readAll(path);
    };
    const std::pair<double, double> same[] = { { 0, 90 }, { 250, 100 }, { -3, 1 } };
    for (const auto& [given, used] : same)
        EXPECT_EQ(jpegAt(given), jpegAt(used)) << given;
    // The counterpart of the loop: if the quality were ignored, all the equal pairs above would
    // still pass, but this would fail.
    EXPECT_NE(jpegAt(0), jpegAt(100));
}

TEST(ImageEncoderTest, SaveImageFileWritesScaledFlippedPictures)
{
    testing::TestFolder folder;
    // 2 x 2: top row red, bottom row blue.
    const Pixels rgba { 255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255 };
    const std::string png = (folder.path() / "a.png").string();
    // With equal source and destination sizes no scaling takes part, so the exact comparison tests
    // the flip alone.
    saveImageFile(png, rgba.data(), 2, 2, true, 2, 2, 4, 0, false);
    auto image = decodeImageFromFile(png, GL_UNSIGNED_BYTE, 4, false, false);
    ASSERT_TRUE(image);
    EXPECT_EQ(pixelsOf(*image), (Pixels { 0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255, 255, 0, 0, 255 }));

    // The sides shrink by different factors, 8 to 4 and 8 to 2, so a swapped width and height
    // would be noticed. The temporary vector lives until the call returns, which is as long as its
    // data is needed.
    saveImageFile(png, Pixels(8 * 8 * 4, 90).data(), 8, 8, false, 4, 2, 4, 0, false);
    image = decodeImageFromFile(png, GL_UNSIGNED_BYTE, 4, false, false);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->height, 2);

    // A grey source gives a colour JPEG whose three colours are equal.
    const std::string jpeg = (folder.path() / "g.jpg").string();
    saveImageFile(jpeg, Pixels(8 * 8, 120).data(), 8, 8, false, 8, 8, 1, 100, true);
    image = decodeImageFromFile(jpeg, GL_UNSIGNED_BYTE, 3, false, false);
    ASSERT_TRUE(image);
    // Asking for 3 channels spreads the grey over red, green and blue; JPEG may move each of them
    // by a step or two.
    EXPECT_TRUE(nearPixels(pixelsOf(*image), Pixels(8 * 8 * 3, 120), 2));

    // Silent failures: PNG needs RGBA; a JPEG with no size is an empty file.
    const std::string rgbPng = (folder.path() / "rgb.png").string();
    saveImageFile(rgbPng, Pixels(12, 1).data(), 2, 2, false, 2, 2, 3, 0, false);
    // The refusal comes before the file is opened, so nothing is left on disk.
    EXPECT_FALSE(std::filesystem::exists(rgbPng));
    const std::string empty = (folder.path() / "empty.jpg").string();
    saveImageFile(empty, rgba.data(), 2, 2, false, 0, 2, 4, 0, true);
    // Here the file is created first and the width of 0 stops the writing after that, so a caller
    // can't take the existence of a JPEG as proof of success.
    ASSERT_TRUE(std::filesystem::exists(empty));
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);
}

TEST(ImageResizeTest, ResizeScalesAndRefusesImpossibleSizes)
{
    Pixels solid;
    for (int i = 0; i < 16; ++i)
        solid.insert(solid.end(), { 10, 120, 240 });
    const PixelBuffer half = resizePixels(solid.data(), 4, 4, 3, 2, 2);
    ASSERT_TRUE(half);
    // 2 x 2 pixels of 3 channels are 12 bytes. A flat colour must stay flat whatever the filter,
    // so the tolerance of 1 allows for rounding alone.
    EXPECT_TRUE(nearPixels(Pixels(half.get(), half.get() + 12), { 10, 120, 240, 10, 120, 240, 10, 120, 240, 10, 120, 240 }, 1));
    // Wider and lower at once: 4 to 9 across and 4 to 1 down, so enlarging and shrinking work in
    // one call.
    const PixelBuffer wide = resizePixels(solid.data(), 4, 4, 3, 9, 1);
    ASSERT_TRUE(wide);
    EXPECT_TRUE(nearPixels(Pixels(wide.get(), wide.get() + 3), { 10, 120, 240 }, 1));

    EXPECT_FALSE(resizePixels(solid.data(), 4, 4, 3, 0, 2));
    EXPECT_FALSE(resizePixels(solid.data(), 4, 4, 3, -5, 2));
    // Both sides are valid alone, but 2^20 · 2^20 is 2^40 pixels, far past 32 bits; a wrapped
    // product would ask for a buffer much too small.
    EXPECT_FALSE(resizePixels(solid.data(), 4, 4, 3, 1 << 20, 1 << 20));
    // A pixel has 1 to 4 channels here, and 5 is refused with an empty result like the bad sizes
    // above.
    EXPECT_FALSE(resizePixels(solid.data(), 4, 4, 5, 2, 2));
}

} // namespace
} // namespace ostrel::test
