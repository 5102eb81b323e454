/*
 * Runs a texture cache through upload, purge under low memory, restore and removal, and reads
 * pixels back from GL to see what each step left. Uploads and draw marks name no texture: they go
 * to the one last made current, so a test binds a texture before it uploads and marks it drawn
 * before it makes another. Low memory acts on the change from false to true, and the time since
 * the last processing limits how much one edge does. That time comes from the fixture's clock,
 * which moves only when a test calls advance.
 */
#include "engine/runtime/ImageTestSupport.h"

#include "engine/base/Base64.h"
#include "engine/render/gl/WebGLTexture.h"
#include "engine/render/image/Image.h"
#include "engine/render/image/ImageCache.h"
#include "engine/script/ScriptRefs.h"

#include <memory>

namespace ostrel::test {
namespace {

using Pixels = std::vector<uint8_t>;

// Bytes come out row by row without padding, so 4 x 4 gives 64 bytes; a zero width or height gives
// an empty vector.
Pixels solidRgba(int width, int height, const Pixels& rgba)
{
    Pixels pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    return pixels;
}

// The runtime, a texture cache on a hand-driven clock, and helpers that load
// images and make WebGL-style textures.
class ImageCacheTest : public ImageRuntimeTest {
protected:
    void SetUp() override
    {
        ImageRuntimeTest::SetUp();
        // The callback reads the member at each call, so a later advance is seen by the cache
        // without telling it.
        cache = std::make_unique<ImageCache>([this] { return clock; });
    }

    void TearDown() override
    {
        // The reverse of SetUp: the cache, built last, goes first, and the textures and images are
        // released while the base fixture is still up.
        cache.reset();
        textures.clear();
        images.clear();
        ImageRuntimeTest::TearDown();
    }

    void advance(int milliseconds)
    {
        // Widened before the multiplication, as a plain int would overflow from 2147484 ms on.
        // Whole seconds are then carried over, so microseconds stay below a million: 5000 ms from
        // { 1000, 0 } gives { 1005, 0 }, and 20 ms more gives { 1005, 20000 }.
        clock.microseconds += static_cast<int64_t>(milliseconds) * 1000;
        clock.seconds += clock.microseconds / 1000000;
        clock.microseconds %= 1000000;
    }

    Image* loadedImage(bool fromFile, const std::string& png)
    {
        auto* image = new Image();
        // Stored before the file is named, so the first picture is picture1.png and the numbers
        // never repeat within a test. A shared name would let a later picture overwrite the file
        // an earlier texture is restored from.
        images.push_back(ObjectRef<Image>::adopt(image));
        if (fromFile)
            image->loadByPath(writeFile("picture" + std::to_string(images.size()) + ".png", png));
        else
            image->loadByBase64("data:image/png;base64," + base64Encode(png.data(), png.size()));
        // Loading finishes while the runtime is pumped, not inside the load call. A timeout is
        // recorded as a failure but does not stop the test, so the image returned may then be
        // unloaded.
        EXPECT_TRUE(pumpUntil([image] { return image->isLoaded(); }));
        return image;
    }

    // A registered texture, bound on TEXTURE_2D and current in the cache, as
    // WebGL's createTexture and bindTexture leave it.
    WebGLTexture* boundTexture()
    {
        auto* texture = new WebGLTexture(cachedGenTexture());
        textures.push_back(ObjectRef<WebGLTexture>::adopt(texture));
        cachedBindTexture(GL_TEXTURE_2D, texture->name());
        // GL's default minifying filter needs mipmaps, and a texture with level 0 alone would be
        // incomplete under it.
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        cache->addTexture(texture);
        // texImage2D takes no texture argument; without this line the size, flags and source path
        // would be recorded on the texture that was current before.
        cache->setCurrentTexture(texture);
        return texture;
    }

    // A file texture of a 4 x 4 picture of one colour.
    WebGLTexture* fileTexture(const Pixels& rgba)
    {
        Image* image = loadedImage(true, makeRgbaPng(4, 4, solidRgba(4, 4, rgba)));
        WebGLTexture* texture = boundTexture();
        // The upload hands the image's file path on to the texture, and that path is what makes it
        // a candidate for purging.
        cache->texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, *image, false, false);
        return texture;
    }

    // One pixel is enough for a picture of one colour, and it also fits a placeholder, which is 1
    // x 1.
    static Pixels firstPixel(const WebGLTexture* texture) { return readTexture(texture->name(), 1, 1); }

    // One rising edge of low memory.
    void lowMemoryEdge()
    {
        // Going through false first makes the next call a rise even when memory is already low;
        // true after true does nothing.
        cache->setLowMemory(false);
        cache->setLowMemory(true);
    }

    TimeOfDay clock { 1000, 0 };
    std::unique_ptr<ImageCache> cache;
    // The helpers return raw pointers; these two lists hold the references that keep them valid
    // until TearDown.
    std::vector<ObjectRef<Image>> images;
    std::vector<ObjectRef<WebGLTexture>> textures;
};

struct UploadCase {
    const char* name;
    GLenum format;
    bool premultiply;
    bool flipY;
    Pixels expected; // both texture rows read back as RGBA
};

// Premultiplying scales the first row by its alpha, 200 · 129 >> 8 = 100, and leaves the opaque
// row as it is. An RGB upload ignores the flag: the colours stay straight and alpha reads back as
// 255.
TEST_F(ImageCacheTest, TexImage2DDecodesTheSourceWithTheUnpackFlags)
{
    // Row 0: (200, 100, 50, 128); row 1: (0, 255, 0, 255).
    const std::string png = makeRgbaPng(1, 2, { 200, 100, 50, 128, 0, 255, 0, 255 });
    const UploadCase cases[] = {
        { "as stored", GL_RGBA, false, false, { 200, 100, 50, 128, 0, 255, 0, 255 } },
        { "premultiplied", GL_RGBA, true, false, { 100, 50, 25, 128, 0, 255, 0, 255 } },
        { "flipped", GL_RGBA, false, true, { 0, 255, 0, 255, 200, 100, 50, 128 } },
        { "rgb drops alpha", GL_RGB, true, false, { 200, 100, 50, 255, 0, 255, 0, 255 } },
    };
    for (const bool fromFile : { true, false }) {
        Image* image = loadedImage(fromFile, png);
        for (const UploadCase& row : cases) {
            SCOPED_TRACE(std::string(row.name) + (fromFile ? " from a file" : " from bytes"));
            // A new texture for each row, so pixels or flags left by the row before can't make
            // this one pass.
            WebGLTexture* texture = boundTexture();
            cache->texImage2D(GL_TEXTURE_2D, 0, row.format, GL_UNSIGNED_BYTE, *image, row.premultiply, row.flipY);
            EXPECT_EQ(readTexture(texture->name(), 1, 2), row.expected);
            EXPECT_EQ(texture->width(), 1);
            EXPECT_EQ(texture->height(), 2);
            EXPECT_EQ(texture->internalFormat(), row.format);
            EXPECT_EQ(texture->premultiply(), row.premultiply);
            EXPECT_EQ(texture->flipY(), row.flipY);
            EXPECT_EQ(texture->hasSourcePath(), fromFile);
        }
    }
}

TEST_F(ImageCacheTest, ImageKeepsOnlyItsSourceUntilATextureIsMade)
{
    const std::string png = makeRgbaPng(2, 2, solidRgba(2, 2, { 9, 8, 7, 255 }));
    Image* image = loadedImage(false, png);
    // Loading reads the size and channels but keeps the picture encoded; decoding waits for the
    // upload below.
    EXPECT_EQ(image->state(), Image::kStateBytes);
    EXPECT_EQ(image->data().size(), png.size()) << "the encoded bytes, not pixels";
    EXPECT_EQ(image->width(), 2);
    EXPECT_EQ(image->channels(), 4);
    EXPECT_EQ(image->format(), static_cast<GLenum>(GL_RGBA));
    EXPECT_EQ(image->texture(), -1);

    WebGLTexture* texture = boundTexture();
    cache->texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, *image, false, false);
    EXPECT_EQ(readTexture(texture->name(), 2, 2), solidRgba(2, 2, { 9, 8, 7, 255 }));
}

struct PackedCase {
    GLenum format;
    GLenum type;
};

// Rows of 3 packed 16-bit pixels are 6 bytes long, not a multiple of the
// default unpack alignment of 4.
TEST_F(ImageCacheTest, PackedRowsOfOddWidthUploadWithoutPadding)
{
    // Row 0 red, row 1 blue.
    const std::string png = makeRgbaPng(3, 2, { 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255,
        0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255 });
    Image* image = loadedImage(false, png);
    // Each channel is 0 or 255, which 4, 5, 6 and even 1 bit hold without loss, so the read back
    // can be exact. With an alignment of 4, GL would step 8 bytes per row instead of 6 and start
    // row 1 one pixel late.
    const PackedCase cases[] = {
        { GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4 },
        { GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1 },
        { GL_RGB, GL_UNSIGNED_SHORT_5_6_5 },
    };
    for (const PackedCase& row : cases) {
        SCOPED_TRACE(row.type);
        WebGLTexture* texture = boundTexture();
        cache->texImage2D(GL_TEXTURE_2D, 0, row.format, row.type, *image, false, false);
        EXPECT_EQ(readTexture(texture->name(), 3, 2), (Pixels { 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255,
            0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255 }));
        EXPECT_EQ(GLStateCache::current()->unpackAlignment, 4) << "the alignment is put back";
    }
}

// Texture bindings belong to one GL context: an upload from a context other
// than the screen's must fill the texture bound there.
TEST_F(ImageCacheTest, UploadsGoToTheTextureBoundInTheCurrentContext)
{
    Image* image = loadedImage(false, makeRgbaPng(2, 1, { 1, 2, 3, 255, 4, 5, 6, 255 }));
    GLContext child(context->screenContext(), 0);
    ASSERT_TRUE(child.isValid());
    child.makeCurrent();
    // Made after makeCurrent, so the binding lands in the child context and not in the screen's.
    WebGLTexture* texture = boundTexture();
    cache->texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, *image, false, false);
    EXPECT_EQ(GLContext::current(), &child);
    EXPECT_EQ(readTexture(texture->name(), 2, 1), (Pixels { 1, 2, 3, 255, 4, 5, 6, 255 }));
    // The child is destroyed at the end of this scope, so it must not still be current then;
    // TearDown also starts on the screen's context.
    context->screenContext()->makeCurrent();
}

TEST_F(ImageCacheTest, EachLowMemoryEdgePurgesTheOldestUndrawnFileTexture)
{
    WebGLTexture* first = fileTexture({ 255, 0, 0, 255 });
    WebGLTexture* second = fileTexture({ 0, 255, 0, 255 });
    WebGLTexture* third = fileTexture({ 0, 0, 255, 255 });
    advance(5000); // the previous processing ended seconds ago

    // All three are undrawn and get queued, but after 5000 ms the time budget is spent, so the
    // edge handles one entry, the oldest, and leaves two.
    cache->setLowMemory(true);
    EXPECT_TRUE(first->isPlaceholder());
    EXPECT_EQ(firstPixel(first), (Pixels { 0, 0, 0, 0 })) << "shrunk to a 1 x 1 texture of zeros";
    EXPECT_EQ(cache->queueLength(), 2u);
    // Waiting in the queue changes nothing in GL: the request is noted and the pixels stay until
    // the entry is processed.
    for (const WebGLTexture* waiting : { second, third }) {
        EXPECT_TRUE(waiting->isQueued());
        EXPECT_TRUE(waiting->isPurgeRequested());
        EXPECT_FALSE(waiting->isPlaceholder());
    }
    EXPECT_EQ(firstPixel(second), (Pixels { 0, 255, 0, 255 }));

    cache->setLowMemory(true); // no edge: nothing happens
    EXPECT_FALSE(second->isPlaceholder());

    advance(20);
    lowMemoryEdge();
    EXPECT_TRUE(second->isPlaceholder());
    EXPECT_FALSE(third->isPlaceholder());
    EXPECT_EQ(cache->queueLength(), 1u);
}

// The same three textures as above without the 5000 ms: the elapsed time stays 0, so the loop is
// never cut short and the queue goes from 3 to 0.
TEST_F(ImageCacheTest, WithinTheTimeBudgetOneEdgeEmptiesTheQueue)
{
    WebGLTexture* textures[] = { fileTexture({ 1, 2, 3, 255 }), fileTexture({ 4, 5, 6, 255 }), fileTexture({ 7, 8, 9, 255 }) };
    cache->setLowMemory(true); // the clock stands still: no time has passed
    for (const WebGLTexture* texture : textures)
        EXPECT_TRUE(texture->isPlaceholder());
    EXPECT_EQ(cache->queueLength(), 0u);
}

TEST_F(ImageCacheTest, DrawnTexturesStayAndDrawnPlaceholdersComeBack)
{
    WebGLTexture* drawn = fileTexture({ 10, 20, 30, 255 });
    // Must come before the next fileTexture, which makes its own texture current and would receive
    // the mark instead.
    cache->markDrawn();
    WebGLTexture* purged = fileTexture({ 40, 50, 60, 255 });
    cache->setLowMemory(true);
    EXPECT_FALSE(drawn->isPlaceholder());
    EXPECT_FALSE(drawn->isQueued());
    ASSERT_TRUE(purged->isPlaceholder());

    // Drawing the placeholder queues it for a restore at the next edge.
    cache->setCurrentTexture(purged);
    cache->markDrawn();
    EXPECT_TRUE(purged->isQueued());
    EXPECT_FALSE(purged->isPurgeRequested());
    lowMemoryEdge();
    EXPECT_FALSE(purged->isPlaceholder());
    // Reads the full 4 x 4 picture, which shows that the size came back along with the colour.
    EXPECT_EQ(readTexture(purged->name(), 4, 4), solidRgba(4, 4, { 40, 50, 60, 255 }));
    lowMemoryEdge();
    EXPECT_FALSE(purged->isPlaceholder()) << "drawn since its upload";
}

TEST_F(ImageCacheTest, OnlyTwoDimensionalFileTexturesArePurged)
{
    const std::string png = makeRgbaPng(4, 4, solidRgba(4, 4, { 1, 1, 1, 255 }));
    WebGLTexture* bytes = boundTexture();
    cache->texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, *loadedImage(false, png), false, false);

    // A texture that held a file picture and then got bytes has no file to
    // come back from.
    WebGLTexture* reused = fileTexture({ 2, 2, 2, 255 });
    // The texture from fileTexture is still current, so this second upload replaces its picture
    // and clears its path.
    cache->texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, *loadedImage(false, png), false, false);
    EXPECT_FALSE(reused->hasSourcePath());

    // A cube face cannot be bound as a 2D texture to be shrunk.
    auto* cube = new WebGLTexture(cachedGenTexture());
    textures.push_back(ObjectRef<WebGLTexture>::adopt(cube));
    cache->addTexture(cube);
    cube->setUploadInfo(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_RGBA, GL_UNSIGNED_BYTE, 4, 4, false, false);
    // With a path and upload details set by hand it looks like a file texture, so its target alone
    // keeps it out of the purge.
    cube->setSourcePath(writeFile("cube.png", png));

    cache->setLowMemory(true);
    for (const WebGLTexture* texture : { bytes, reused, cube }) {
        EXPECT_FALSE(texture->isPurgeRequested());
        EXPECT_FALSE(texture->isPlaceholder());
    }
    EXPECT_EQ(firstPixel(bytes), (Pixels { 1, 1, 1, 255 }));
}

TEST_F(ImageCacheTest, ProcessingPutsBackTheScreensTextureBinding)
{
    fileTexture({ 1, 2, 3, 255 });
    // A texture the cache knows nothing of. Shrinking the file texture needs a bind of its own,
    // which has to be undone afterwards.
    const GLuint own = cachedGenTexture();
    cachedBindTexture(GL_TEXTURE_2D, own);
    cache->setLowMemory(true);
    // Both the recorded state and GL itself are asked: if they disagreed, a later cached bind
    // could be skipped wrongly.
    EXPECT_EQ(GLStateCache::boundTexture(0, GL_TEXTURE_2D), own);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), own);
    cachedDeleteTexture(own);
}

TEST_F(ImageCacheTest, GoneTexturesLeaveTheListTheQueueAndTheCurrentSlot)
{
    WebGLTexture* kept = fileTexture({ 1, 1, 1, 255 });
    WebGLTexture* leaving = fileTexture({ 2, 2, 2, 255 });
    // Enough time for the edge to stop after the older texture, which leaves this one in the queue
    // for removeTexture to take out.
    advance(5000);
    cache->setLowMemory(true);
    ASSERT_TRUE(leaving->isQueued());
    ASSERT_EQ(cache->currentTexture(), leaving);

    // The script lets go; the cache's current slot still holds the texture
    // until it is removed.
    textures.pop_back();
    EXPECT_EQ(leaving->imageCache(), cache.get());
    // The current slot held the last reference, so the pointer must not be followed after this
    // call.
    cache->removeTexture(leaving);
    EXPECT_EQ(cache->currentTexture(), nullptr);
    EXPECT_EQ(cache->queueLength(), 0u);
    // The remaining texture was purged at the edge and is still listed: a placeholder stays
    // registered, or it could not come back.
    EXPECT_EQ(cache->textures(), std::vector<WebGLTexture*> { kept });

    // Destroying a registered texture unregisters it.
    textures.clear();
    EXPECT_TRUE(cache->textures().empty());
}

TEST(ImageCacheClockTest, ElapsedTimeCountsSecondsAndMicroseconds)
{
    // Seconds and microseconds are subtracted apart and then added: 1000 ms - 985 ms = 15 ms.
    EXPECT_NEAR(ImageCache::elapsedMilliseconds({ 10, 990000 }, { 11, 5000 }), 15.0f, 0.001f);
    EXPECT_NEAR(ImageCache::elapsedMilliseconds({ 10, 0 }, { 10, 16000 }), 16.0f, 0.001f);
    // A clock set back gives a negative time, -1000 ms + 100 ms = -900 ms, neither wrapped nor
    // held at zero.
    EXPECT_NEAR(ImageCache::elapsedMilliseconds({ 10, 500000 }, { 9, 600000 }), -900.0f, 0.001f);
}

} // namespace
} // namespace ostrel::test
