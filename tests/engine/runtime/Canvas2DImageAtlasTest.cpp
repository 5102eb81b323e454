// Small pictures drawn through the 2D context share atlas pages, so runs of
// different images draw in one call, with the pixels their own textures
// give.

#include "engine/runtime/Canvas2DTestSupport.h"

#include "engine/base/Base64.h"
#include "engine/render/canvas/CanvasImageAtlas.h"
#include "engine/render/image/Image.h"
#include "engine/render/image/ImageDecoder.h"

#include <algorithm>
#include <vector>

namespace ostrel::test {
namespace {

class Canvas2DImageAtlasTest : public Canvas2DTest {
protected:
    void TearDown() override
    {
        CanvasImageAtlas::setAllowed(true);
        Canvas2DTest::TearDown();
    }

    // Loads the encoded picture into the script image `name`, made when
    // missing.
    void load(const std::string& name, const std::string& encoded, const char* type = "png")
    {
        eval("if (typeof " + name + " === 'undefined') " + name + " = new ostrel_native.Image();" + name
            + ".loaded = false; " + name + ".onload = function () { this.loaded = true; };" + name + ".loadByBase64('data:image/"
            + type + ";base64," + base64Encode(encoded.data(), encoded.size()) + "')");
        ASSERT_TRUE(pumpUntil([&] { return eval(name + ".loaded") == "true"; })) << name;
    }

    // Every pixel of the canvas, also left in the script's `all`.
    std::string allPixels()
    {
        return eval("var all = new Uint8Array(64 * 48 * 4); ctx.nativeGetImageData(0, 0, 64, 48, all);"
                    "Array.prototype.join.call(all, ',')");
    }
};

// 6 x 6 with edges of strong colours that would show any bleeding from a
// neighbour in the page, and alpha and colour gradients inside.
std::vector<uint8_t> edgedPicture(int seed)
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool edge = x == 0 || y == 0 || x == 5 || y == 5;
            const auto alpha = static_cast<uint8_t>(edge ? 255 : 96 + 20 * x);
            rgba.insert(rgba.end(), { static_cast<uint8_t>(edge && seed != 1 ? 255 : 30 * x),
                                        static_cast<uint8_t>(seed == 1 ? 255 : 40 * y), static_cast<uint8_t>(edge && seed == 2 ? 0 : 200),
                                        alpha });
        }
    }
    return rgba;
}

// Pictures of every kind of source (RGBA, RGB, grey with alpha, JPEG) drawn
// placed, between pixels, enlarged, shrunk, turned, mirrored, half
// transparent and as parts: the frame is the same byte for byte with the
// atlas and with textures of their own, and a run of different pictures
// is one draw only with the atlas.
TEST_F(Canvas2DImageAtlasTest, PicturesFromPagesLookAsFromTheirOwnTexturesAndRunsOfThemAreOneDraw)
{
    for (int i = 0; i < 3; ++i)
        load("pic" + std::to_string(i), makeRgbaPng(6, 6, edgedPicture(i)));
    PngFixture rgb;
    rgb.width = 5;
    rgb.height = 4;
    rgb.colorType = PNG_COLOR_TYPE_RGB;
    PngFixture greyAlpha = rgb;
    greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    std::vector<uint8_t> jpegPixels;
    for (int p = 0; p < 20; ++p) {
        rgb.samples.insert(rgb.samples.end(), { static_cast<uint8_t>(p * 12), static_cast<uint8_t>(255 - p * 9), static_cast<uint8_t>(p % 3 * 100) });
        greyAlpha.samples.insert(greyAlpha.samples.end(), { static_cast<uint8_t>(p * 13), static_cast<uint8_t>(80 + p * 8) });
    }
    for (int p = 0; p < 64; ++p)
        jpegPixels.insert(jpegPixels.end(), { static_cast<uint8_t>(p * 4), static_cast<uint8_t>(200 - p), 90 });
    load("rgb", makePng(rgb));
    load("greyAlpha", makePng(greyAlpha));
    load("jpeg", makeJpeg(8, 8, 3, jpegPixels), "jpeg");

    const char* scene = "ctx.clearRect(0, 0, 64, 48);"
                        "ctx.nativeDrawImage(pic0, 1, 1); ctx.nativeDrawImage(pic1, 8, 1); ctx.nativeDrawImage(pic2, 15, 1);"
                        "ctx.nativeDrawImage(rgb, 22, 1); ctx.nativeDrawImage(greyAlpha, 28, 1); ctx.nativeDrawImage(jpeg, 34, 1);"
                        "ctx.nativeDrawImage(pic0, 43.5, 1.25); ctx.nativeDrawImage(pic1, 1, 10, 13, 11);"
                        "ctx.nativeDrawImage(pic2, 15, 10, 4, 3); ctx.nativeDrawImage(rgb, 1, 1, 3, 2, 22, 10, 9, 7);"
                        "ctx.save(); ctx.translate(44, 12); ctx.rotate(0.4); ctx.nativeDrawImage(greyAlpha, 0, 0, 10, 8); ctx.restore();"
                        "ctx.save(); ctx.translate(63, 20); ctx.scale(-1, 1); ctx.nativeDrawImage(jpeg, 0, 0); ctx.restore();"
                        "ctx.nativeSetGlobalAlpha(0.5); ctx.nativeDrawImage(pic0, 2, 24, 12, 12); ctx.nativeDrawImage(pic1, 16.5, 24);"
                        "ctx.nativeDrawImage(jpeg, 24, 30, 20, 15); ctx.nativeSetGlobalAlpha(1);"
                        "px(0, 0);";
    // Six pictures between pixels: one draw from the page, six from their
    // own textures. (Pictures on whole pixels may be drawn one by one on
    // purpose, see VectorGLBackend::setBgraTarget.)
    const char* run = "ctx.nativeDrawImage(pic0, 1.5, 1); ctx.nativeDrawImage(pic1, 8.5, 1); ctx.nativeDrawImage(pic2, 15.5, 1);"
                      "ctx.nativeDrawImage(rgb, 22.5, 1); ctx.nativeDrawImage(greyAlpha, 28.5, 1); ctx.nativeDrawImage(jpeg, 34.5, 1);";
    const auto drawsOfRun = [&] {
        eval("ctx.clearRect(0, 0, 64, 48); px(0, 0);");
        const uint32_t before = drawCallCount();
        eval(std::string(run) + "px(0, 0);");
        return drawCallCount() - before;
    };
    eval(scene);
    const std::string shared = allPixels();
    EXPECT_EQ(drawsOfRun(), 1u);

    CanvasImageAtlas::setAllowed(false);
    eval(scene);
    const std::string own = allPixels();
    EXPECT_GT(std::stoi(eval("var drawn = 0; for (var i = 0; i < all.length; ++i) drawn += all[i] ? 1 : 0; drawn")), 3000)
        << "the scene draws";
    EXPECT_EQ(drawsOfRun(), 6u);
    EXPECT_TRUE(shared == own) << "the atlas changed pixels";
}

// An image given a new picture shows it, from a new place; a frame drawn
// before the change keeps the picture it drew.
TEST_F(Canvas2DImageAtlasTest, AnImageGivenANewPictureShowsIt)
{
    const auto solid = [](uint8_t r, uint8_t g, uint8_t b) {
        std::vector<uint8_t> rgba;
        for (int p = 0; p < 16; ++p)
            rgba.insert(rgba.end(), { r, g, b, 255 });
        return makeRgbaPng(4, 4, rgba);
    };
    load("pic", solid(255, 0, 0));
    eval("ctx.clearRect(0, 0, 64, 48); ctx.nativeDrawImage(pic, 0, 0);");
    EXPECT_EQ(eval("px(1, 1)"), "255,0,0,255");
    load("pic", solid(0, 255, 0));
    eval("ctx.nativeDrawImage(pic, 10, 0);");
    EXPECT_EQ(eval("pxs([[1, 1], [11, 1]])"), "255,0,0,255|0,255,0,255");
}

// Pages full of pictures that drawn commands hold are never written over:
// a further picture keeps its own texture. Once let go, a page whose
// pictures' images are gone is reused at once, and one whose images live on
// after it stood idle for a while.
TEST_F(Canvas2DImageAtlasTest, HeldPagesAreNeverWrittenOverAndIdleOrDeadOnesAreReused)
{
    constexpr int32_t side = CanvasImageAtlas::kLargestSide;
    const std::string png = makeRgbaPng(side, side, std::vector<uint8_t>(static_cast<size_t>(side) * side * 4, 200));
    const auto makeImage = [&png] {
        ObjectRef<Image> image = ObjectRef<Image>::adopt(new Image());
        EXPECT_TRUE(image->setInfo(reinterpret_cast<const uint8_t*>(png.data()), png.size(), ImageInfo { side, side, 4 }));
        return image;
    };
    CanvasImageAtlas atlas;
    std::vector<ObjectRef<Image>> images;
    std::vector<int32_t> pages;
    CanvasImageAtlas::Place place;
    while (true) {
        images.push_back(makeImage());
        if (!atlas.acquire(*images.back(), place))
            break;
        pages.push_back(place.page);
    }
    // The pages grow: 1, 9, then 49 such pictures a page.
    size_t capacity = 0;
    for (int32_t page = 0; page < CanvasImageAtlas::kMaxPages; ++page) {
        const size_t across = static_cast<size_t>(atlasPageSide(page) / (side + 2));
        capacity += across * across;
    }
    ASSERT_EQ(pages.size(), capacity);
    EXPECT_EQ(atlas.pageCount(), CanvasImageAtlas::kMaxPages);
    ObjectRef<Image> late = images.back();
    images.pop_back();

    // Held: nothing is freed however long the pages stand.
    for (int i = 0; i < CanvasImageAtlas::kIdleFrames; ++i)
        atlas.newFrame();
    EXPECT_FALSE(atlas.acquire(*late, place));
    for (int32_t page : pages)
        atlas.release(page);
    EXPECT_EQ(atlas.holds(), 0);

    // Let go, but every image lives and was just drawn: still no room.
    for (size_t i = 0; i < images.size(); ++i) {
        ASSERT_TRUE(atlas.acquire(*images[i], place));
        EXPECT_EQ(place.page, pages[i]) << "a placed picture keeps its place";
        atlas.release(place.page);
    }
    atlas.newFrame();
    EXPECT_FALSE(atlas.acquire(*late, place));

    // The images of page 2 go: that page is reused at once.
    for (size_t i = images.size(); i-- > 0;) {
        if (pages[i] == 2)
            images.erase(images.begin() + static_cast<std::ptrdiff_t>(i));
    }
    atlas.newFrame();
    ASSERT_TRUE(atlas.acquire(*late, place));
    EXPECT_EQ(place.page, 2);
    atlas.release(place.page);

    // Page 2 has room again; filling it up, the next picture waits until
    // a page stood idle, then takes the one idle longest.
    while (atlas.acquire(*makeImage(), place))
        atlas.release(place.page);
    atlas.newFrame();
    ObjectRef<Image> waiting = makeImage();
    EXPECT_FALSE(atlas.acquire(*waiting, place));
    for (int i = 0; i < CanvasImageAtlas::kIdleFrames; ++i)
        atlas.newFrame();
    ASSERT_TRUE(atlas.acquire(*waiting, place));
    EXPECT_EQ(place.page, 0);
    atlas.release(place.page);
    // The picture the reused page held is placed anew when drawn again:
    // page 0 is full, so it goes to the page idle longest after it.
    ASSERT_TRUE(atlas.acquire(*images.front(), place));
    EXPECT_EQ(place.page, 1);
    atlas.release(place.page);
}

} // namespace
} // namespace ostrel::test
