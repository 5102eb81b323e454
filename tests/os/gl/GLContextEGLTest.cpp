/*
 * Checks offscreen OpenGL ES contexts by drawing small known pictures with real GL calls and
 * reading back what arrives. One group of tests covers the contexts themselves: sharing between
 * them, robust access and the list of extensions. The other gives a renderbuffer storage from a
 * drawable, draws into it and presents it, which reads the pixels and passes them to the
 * drawable's sink, where the test inspects them. The calls depend on state that GL keeps between
 * them: a context must be current, and the renderbuffer must be bound before it is given storage
 * or presented.
 */
#include "os/gl/DisplayEGL.h"
#include "os/gl/Extensions.h"
#include "os/gl/FrameSinkPng.h"
#include "os/gl/GLContextEGL.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gl {
namespace {

using Rgba = std::array<uint8_t, 4>;

// Every GL test needs the surfaceless display; a machine without it must fail
// these tests, not skip them.
std::unique_ptr<GLContextEGL> makeContext(const Sharegroup* sharegroup = nullptr)
{
    std::string error;
    auto context = GLContextEGL::create(sharegroup, error);
    // ASSERT_NE cannot be used in a function that returns a value, so a failure is recorded here
    // and null is returned. Callers check the pointer before going on.
    EXPECT_NE(context, nullptr) << "cannot make an EGL context: " << error;
    return context;
}

// Rows lie one after the other without padding, four bytes to a pixel. In an image 7 wide, pixel
// (6, 1) starts at (1 * 7 + 6) * 4 = 52. x and y must lie inside the image.
Rgba pixelAt(const RgbaImage& image, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4;
    return { image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3] };
}

// Reads from the framebuffer bound at the moment, with y counted from GL's bottom row. A single
// pixel is a single row, so the pack alignment in force makes no difference.
Rgba readFramebufferPixel(int x, int y)
{
    Rgba pixel {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

class GLContextEGLTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so a context held by a derived fixture is
    // no longer current when it goes. The next test also starts with none current.
    void TearDown() override { GLContextEGL::setCurrentContext(nullptr); }
};

TEST_F(GLContextEGLTest, SurfacelessDisplayComesUpWithoutAWindow)
{
    std::string error;
    DisplayEGL* display = DisplayEGL::shared(&error);
    ASSERT_NE(display, nullptr) << "EGL surfaceless platform unavailable: " << error;
    auto context = makeContext();
    ASSERT_TRUE(context);
    ASSERT_TRUE(GLContextEGL::setCurrentContext(context.get()));
    EXPECT_EQ(GLContextEGL::currentContext(), context.get());
    // glGetString() answers null without a current context, so an answer shows that the context
    // really took effect.
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    EXPECT_TRUE(GLContextEGL::setCurrentContext(nullptr));
    EXPECT_EQ(GLContextEGL::currentContext(), nullptr);
}

TEST_F(GLContextEGLTest, ContextsOfOneSharegroupSeeEachOthersTextures)
{
    auto root = makeContext();
    ASSERT_TRUE(root);
    // The child joins the root's group, while the stranger is made without one and gets a group of
    // its own.
    auto child = makeContext(root->sharegroup());
    auto stranger = makeContext();
    ASSERT_TRUE(child && stranger);
    EXPECT_EQ(child->sharegroup(), root->sharegroup());
    EXPECT_NE(stranger->sharegroup(), root->sharegroup());

    ASSERT_TRUE(GLContextEGL::setCurrentContext(root.get()));
    const Rgba texel { 10, 200, 30, 255 };
    // The texture is created while the root is current. Its single texel has four different
    // values, so a swapped or lost channel would show in the child's reading.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());
    // A fence where EGL has them, glFinish otherwise; the child waits for it.
    EXPECT_EQ(root->fenceForSharing(), DisplayEGL::shared()->fenceSync() != nullptr);
    EXPECT_FALSE(child->fenceForSharing()) << "only the current context can set a fence";

    ASSERT_TRUE(GLContextEGL::setCurrentContext(child.get()));
    // Knowing the name is not enough: the child goes on to read the texel, which shows that the
    // contents are shared as well.
    EXPECT_TRUE(glIsTexture(texture));
    GLuint framebuffer = 0;
    // Framebuffer objects are not shared between contexts, even within a group, so the child needs
    // one of its own to read the texture through.
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(readFramebufferPixel(0, 0), texel);
    glDeleteFramebuffers(1, &framebuffer);

    ASSERT_TRUE(GLContextEGL::setCurrentContext(stranger.get()));
    EXPECT_FALSE(glIsTexture(texture));

    // The objects outlive the context that made them while the group lives.
    ASSERT_TRUE(GLContextEGL::setCurrentContext(nullptr));
    root.reset();
    // The root is gone by now. The new context enters the group through the child and must still
    // find the texture the root made.
    auto late = makeContext(child->sharegroup());
    ASSERT_TRUE(late);
    ASSERT_TRUE(GLContextEGL::setCurrentContext(late.get()));
    EXPECT_TRUE(glIsTexture(texture));
}

// A colour renderbuffer with storage from a drawable, bound in a framebuffer.
class PresentTest : public GLContextEGLTest {
protected:
    // The order matters: storage goes to whichever renderbuffer is bound, and the framebuffer is
    // complete only once its attachment has storage. Tests start with both objects bound and the
    // context current, so they can draw straight away.
    void SetUp() override
    {
        m_context = makeContext();
        ASSERT_TRUE(m_context);
        ASSERT_TRUE(GLContextEGL::setCurrentContext(m_context.get()));
        glGenRenderbuffers(1, &m_colour);
        glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
        // The drawable carries the size and a pointer to the sink that presented frames go to. The
        // sink must stay alive as long as frames are presented to it.
        ASSERT_TRUE(m_context->renderbufferStorageFromDrawable(GL_RENDERBUFFER, Drawable { kWidth, kHeight, &m_sink }));
        glGenFramebuffers(1, &m_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, kWidth, kHeight);
    }

    static constexpr int kWidth = 7; // odd, so rows are not a multiple of 8 bytes
    static constexpr int kHeight = 5;
    std::unique_ptr<GLContextEGL> m_context;
    FrameSinkPng m_sink;
    GLuint m_colour = 0;
    GLuint m_framebuffer = 0;
};

// GL counts rows from the bottom, pictures from the top. Rows 3 and 4 of the buffer are painted
// red, and must arrive as rows 0 and 1 of the frame, with blue below.
TEST_F(PresentTest, PresentHandsTheSinkTheColourBufferTopRowFirst)
{
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // GL's top rows (high y) in red.
    glEnable(GL_SCISSOR_TEST);
    // glClear() obeys the scissor box, so the second clear touches just the two top rows and
    // leaves the blue elsewhere.
    glScissor(0, kHeight - 2, kWidth, 2);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    // A row of 7 pixels takes 28 bytes, which an alignment of 8 would pad to 32. The frame must
    // come out without that padding although the caller left this setting behind, and the setting
    // must still be 8 afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 8);

    ASSERT_TRUE(m_context->presentRenderbuffer(GL_RENDERBUFFER));
    ASSERT_EQ(m_sink.frameCount(), 1u);
    const RgbaImage& frame = m_sink.lastFrame();
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);
    EXPECT_EQ(pixelAt(frame, 0, 0), (Rgba { 255, 0, 0, 255 }));
    // The last pixel of the second row, the far corner of the red band: a row shifted by padding
    // would be wrong here first.
    EXPECT_EQ(pixelAt(frame, kWidth - 1, 1), (Rgba { 255, 0, 0, 255 }));
    EXPECT_EQ(pixelAt(frame, kWidth - 1, kHeight - 1), (Rgba { 0, 0, 255, 255 }));

    // The bindings the caller had are untouched.
    GLint framebuffer = 0;
    GLint renderbuffer = 0;
    GLint packAlignment = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    EXPECT_EQ(static_cast<GLuint>(framebuffer), m_framebuffer);
    EXPECT_EQ(static_cast<GLuint>(renderbuffer), m_colour);
    EXPECT_EQ(packAlignment, 8);
}

// A framebuffer copy puts the source's rows into the colour buffer as they
// are stored; the present then hands them over first row on top when told
// so, else turned (GL's last row on top).
TEST_F(PresentTest, ACopiedPictureIsPresentedInTheRowOrderThePresentIsGiven)
{
    // First row red, the others blue, stored BGRA as a 2D canvas stores them.
    std::vector<uint8_t> texels;
    // In BGRA order the first row is { 0, 0, 255, 255 }, which is red, and the others are { 255,
    // 0, 0, 255 }, which is blue. One odd row at an end is enough to tell which way up the picture
    // arrives.
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            texels.insert(texels.end(), { static_cast<uint8_t>(y == 0 ? 0 : 255), 0, static_cast<uint8_t>(y == 0 ? 255 : 0), 255 });
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, kWidth, kHeight, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, texels.data());
    GLuint source = 0;
    glGenFramebuffers(1, &source);
    glBindFramebuffer(GL_FRAMEBUFFER, source);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    ASSERT_TRUE(m_context->blitFramebuffer(source, m_framebuffer, kWidth, kHeight)) << "Mesa offers OpenGL ES 3";
    // The source was bound before the copy. Afterwards the destination must be, so that drawing
    // goes on in the renderbuffer's framebuffer.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), m_framebuffer);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Nothing is drawn between the two presents: the second shows the same stored rows turned
    // over, so red moves from row 0 to row 4.
    for (const bool firstRowOnTop : { true, false }) {
        SCOPED_TRACE(firstRowOnTop ? "first row on top" : "GL's order");
        ASSERT_TRUE(m_context->presentRenderbuffer(GL_RENDERBUFFER, firstRowOnTop));
        const RgbaImage& frame = m_sink.lastFrame();
        const int redRow = firstRowOnTop ? 0 : kHeight - 1;
        for (int y = 0; y < kHeight; ++y) {
            const Rgba expected = y == redRow ? Rgba { 255, 0, 0, 255 } : Rgba { 0, 0, 255, 255 };
            EXPECT_EQ(pixelAt(frame, kWidth - 1, y), expected) << "row " << y;
        }
    }
    glDeleteFramebuffers(1, &source);
    glDeleteTextures(1, &texture);
}

// A texture of the drawable's size can be the renderbuffer's storage: what
// is drawn into the texture afterwards is presented without a copy, and the
// storage stays when the texture goes. Storage of its own again is apart from
// the texture; a texture of another size is refused.
TEST_F(PresentTest, ATextureOfTheDrawablesSizeCanBeTheRenderbuffersStorage)
{
    // Passing null reserves storage without defined contents, so a texture from here is filled
    // before its pixels are compared.
    auto makeTexture = [](int width, int height) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        return texture;
    };
    // Clears the texture through a temporary framebuffer. Deleting a framebuffer that is bound
    // puts the binding back to 0, so m_framebuffer is no longer bound when this returns.
    auto fillTexture = [](GLuint texture, float red, float green) {
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glClearColor(red, green, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDeleteFramebuffers(1, &framebuffer);
    };
    // Presents and returns the middle pixel, (3, 2) of the 7 x 5 frame. One pixel is enough
    // because the pictures compared here have a single colour.
    auto presented = [this] {
        EXPECT_TRUE(m_context->presentRenderbuffer(GL_RENDERBUFFER));
        return pixelAt(m_sink.lastFrame(), kWidth / 2, kHeight / 2);
    };
    const Rgba red { 255, 0, 0, 255 };
    const Rgba green { 0, 255, 0, 255 };

    GLuint texture = makeTexture(kWidth, kHeight);
    fillTexture(texture, 1, 0);
    ASSERT_TRUE(m_context->shareTextureStorage(GL_RENDERBUFFER, texture));
    EXPECT_EQ(presented(), red);
    fillTexture(texture, 0, 1);
    EXPECT_EQ(presented(), green) << "drawn into the texture after sharing";
    // This gives up the texture's name. The renderbuffer still refers to the storage, so the green
    // must remain.
    glDeleteTextures(1, &texture);
    EXPECT_EQ(presented(), green) << "the storage outlives the texture";

    texture = makeTexture(kWidth, kHeight);
    fillTexture(texture, 1, 0);
    ASSERT_TRUE(m_context->shareTextureStorage(GL_RENDERBUFFER, texture));
    ASSERT_TRUE(m_context->ownStorage(GL_RENDERBUFFER));
    // fillTexture() left no framebuffer bound; without this the clear would not reach the
    // renderbuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(presented(), (Rgba { 0, 0, 255, 255 }));
    // Painting the texture green must no longer show, since the renderbuffer was given separate
    // storage above.
    fillTexture(texture, 0, 1);
    EXPECT_EQ(presented(), (Rgba { 0, 0, 255, 255 })) << "own storage is apart from the texture";
    glDeleteTextures(1, &texture);

    // One pixel too wide: 8 against the drawable's 7.
    texture = makeTexture(kWidth + 1, kHeight);
    EXPECT_FALSE(m_context->shareTextureStorage(GL_RENDERBUFFER, texture));
    // A refused call must leave the storage as it was, so the width is still 7.
    GLint width = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    EXPECT_EQ(width, kWidth);
    EXPECT_FALSE(m_context->shareTextureStorage(GL_RENDERBUFFER, 0));
    EXPECT_FALSE(m_context->shareTextureStorage(GL_FRAMEBUFFER, texture));
    glDeleteTextures(1, &texture);
    // The refusals above are reported by their return values alone and leave no GL error for the
    // caller to stumble over.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Takes frames by exchange, giving back the one it held, and notes the
// pixel storage of each frame it got.
class ExchangingSink final : public FrameSink {
public:
    // Refuses, so that a frame is accepted by this sink just when it comes through takeFrame().
    bool presentFrame(const RgbaImage&) override { return false; }
    bool takeFrame(RgbaImage& frame) override
    {
        // The new frame stays here and the caller's variable receives the one held before, which
        // on the first call is empty.
        std::swap(kept, frame);
        // The address serves as the identity of a buffer and is compared, never read through.
        received.push_back(kept.pixels.data());
        return true;
    }
    RgbaImage kept;
    std::vector<const uint8_t*> received;
};

// The first frame's buffer A goes to the sink, which has just an empty image to give back. The
// second frame therefore needs a new buffer B, and returns A. The third is read into A and returns
// B, and the fourth is read into B, so the addresses run A, B, A, B.
TEST_F(PresentTest, RepeatedPresentsCirculateTheSameTwoBuffers)
{
    ExchangingSink sink;
    glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
    // Giving the renderbuffer storage again replaces the fixture's sink with this one; the
    // framebuffer keeps its attachment.
    ASSERT_TRUE(m_context->renderbufferStorageFromDrawable(GL_RENDERBUFFER, Drawable { kWidth, kHeight, &sink }));
    const Rgba colours[] = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 0, 255, 255 }, { 9, 9, 9, 255 } };
    for (const Rgba& colour : colours) {
        glClearColor(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(m_context->presentRenderbuffer(GL_RENDERBUFFER));
        // ASSERT rather than EXPECT: pixelAt() computes its index from the width and would read
        // outside an empty frame.
        ASSERT_EQ(sink.kept.width, kWidth);
        EXPECT_EQ(pixelAt(sink.kept, kWidth - 1, kHeight - 1), colour);
    }
    // The frame given back is read into next time: after the first two, no
    // new storage is made.
    ASSERT_EQ(sink.received.size(), 4u);
    EXPECT_NE(sink.received[0], sink.received[1]);
    EXPECT_EQ(sink.received[2], sink.received[0]);
    EXPECT_EQ(sink.received[3], sink.received[1]);
}

// Wants no pixels; counts what it is told.
class BlindSink final : public FrameSink {
public:
    // Counted so that the test can show it stayed at zero.
    bool presentFrame(const RgbaImage&) override
    {
        ++pixelFrames;
        return true;
    }
    bool wantsPixels() const override { return false; }
    bool presentFrameWithoutPixels(int width, int height) override
    {
        sizes.push_back({ width, height });
        return true;
    }
    int pixelFrames = 0;
    std::vector<std::pair<int, int>> sizes;
};

// The sink learns the size of the frame, once, and is handed no picture. The framebuffer binding
// must survive this shorter way too.
TEST_F(PresentTest, ASinkThatWantsNoPixelsIsOnlyToldOfTheFrame)
{
    BlindSink sink;
    glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
    ASSERT_TRUE(m_context->renderbufferStorageFromDrawable(GL_RENDERBUFFER, Drawable { kWidth, kHeight, &sink }));
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(m_context->presentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(sink.pixelFrames, 0);
    EXPECT_EQ(sink.sizes, (std::vector<std::pair<int, int>> { { kWidth, kHeight } }));
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(static_cast<GLuint>(framebuffer), m_framebuffer);
}

// Each case breaks one condition: the target, storage that came from a drawable, a bound
// renderbuffer, a size above zero, and a current context. The frame count at the end shows that
// none of the refused presents reached the sink.
TEST_F(PresentTest, PresentRefusesWhatItCannotShow)
{
    EXPECT_FALSE(m_context->presentRenderbuffer(GL_FRAMEBUFFER)); // wrong target
    GLuint other = 0;
    glGenRenderbuffers(1, &other);
    glBindRenderbuffer(GL_RENDERBUFFER, other);
    EXPECT_FALSE(m_context->presentRenderbuffer(GL_RENDERBUFFER)); // no drawable storage
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // Binding 0 means that no renderbuffer is bound, so there is nothing to give the storage to.
    EXPECT_FALSE(m_context->renderbufferStorageFromDrawable(GL_RENDERBUFFER, Drawable { 4, 4, &m_sink }));
    glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
    EXPECT_FALSE(m_context->renderbufferStorageFromDrawable(GL_RENDERBUFFER, Drawable { 0, 4, &m_sink }));
    // A context that is not current presents nothing.
    GLContextEGL::setCurrentContext(nullptr);
    EXPECT_FALSE(m_context->presentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(m_sink.frameCount(), 0u);
}

// The result must agree with GL's own list, whichever way the driver answers. In neither case may
// a GL error remain, although the framebuffer has no depth attachment to discard.
TEST_F(PresentTest, DiscardIsOfferedExactlyWhenGLListsTheExtension)
{
    const bool listed = hasExtension(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), "GL_EXT_discard_framebuffer");
    const GLenum depth = GL_DEPTH_ATTACHMENT;
    EXPECT_EQ(m_context->discardFramebuffer(GL_FRAMEBUFFER, 1, &depth), listed);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Robust access is asked for wherever EGL offers it (Mesa does), and GL then
// reports it; contexts of one sharegroup share it.
TEST_F(GLContextEGLTest, ContextsHaveRobustAccessWhereEGLOffersIt)
{
    DisplayEGL* display = DisplayEGL::shared();
    ASSERT_NE(display, nullptr);
    auto root = makeContext();
    ASSERT_TRUE(root);
    auto child = makeContext(root->sharegroup());
    ASSERT_TRUE(child);
    EXPECT_EQ(root->hasRobustAccess(), display->offersRobustAccess());
    EXPECT_EQ(child->hasRobustAccess(), display->offersRobustAccess());
    ASSERT_TRUE(GLContextEGL::setCurrentContext(child.get()));
    // Without the extension GL need not know the query below. What EGL offers has been compared by
    // then, so the test can end here.
    if (!hasExtension(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), "GL_EXT_robustness"))
        return;
    constexpr GLenum kContextRobustAccess = 0x90F3;
    GLboolean robust = GL_FALSE;
    glGetBooleanv(kContextRobustAccess, &robust);
    // GL's own answer must match what EGL promised, not just what the context object says about
    // itself.
    EXPECT_EQ(robust == GL_TRUE, display->offersRobustAccess());
}

TEST_F(GLContextEGLTest, HiddenExtensionsLeaveTheListTheEngineReads)
{
    auto context = makeContext();
    ASSERT_TRUE(context && GLContextEGL::setCurrentContext(context.get()));
    const std::string full = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // With nothing hidden, the list is GL's own, character for character.
    ASSERT_EQ(std::string(glExtensionList()), full);
    // Taken from the list itself, so there is sure to be a name to hide whatever the driver
    // offers. The other hidden name may or may not be listed.
    const std::string first = full.substr(0, full.find(' '));
    setHiddenGLExtensions({ first, "GL_OES_packed_depth_stencil" });
    const std::string filtered = glExtensionList();
    // The setting belongs to no single context, so it is cleared as soon as the filtered list has
    // been copied, before anything is checked.
    setHiddenGLExtensions({});
    EXPECT_FALSE(hasExtension(filtered.c_str(), first.c_str()));
    EXPECT_FALSE(hasExtension(filtered.c_str(), "GL_OES_packed_depth_stencil"));
    // Every other name is still there, once.
    size_t kept = 0;
    // Walks through the names between spaces. After the last one find() returns npos, which min()
    // cuts down to the length, and the step past it ends the loop. For "A B" the names start at 0
    // and 2, and at 4 the loop stops. Double or trailing spaces give empty names, which are
    // skipped.
    for (size_t at = 0; at < full.size();) {
        const size_t end = std::min(full.find(' ', at), full.size());
        const std::string name = full.substr(at, end - at);
        if (!name.empty() && name != first && name != "GL_OES_packed_depth_stencil") {
            EXPECT_TRUE(hasExtension(filtered.c_str(), name.c_str())) << name;
            ++kept;
        }
        at = end + 1;
    }
    // Guards against a loop that compared nothing, which would pass without having shown anything.
    EXPECT_GT(kept, 0u);
    EXPECT_EQ(std::string(glExtensionList()), full);
}

TEST(ExtensionsTest, MatchesWholeNamesOnly)
{
    struct Row {
        const char* list;
        const char* name;
        bool expected;
    };
    // A plain substring search would fail here: "EGL_A" is the start of "EGL_AB" and the end of
    // "XEGL_A", yet neither counts. In "EGL_AB EGL_A" the search must go on after the false match
    // to find the real one. A null list, which glGetString() can return, holds no names.
    const Row rows[] = {
        { "EGL_A EGL_B", "EGL_B", true },
        { "EGL_A EGL_B", "EGL_A", true },
        { "EGL_AB EGL_B", "EGL_A", false },
        { "XEGL_A", "EGL_A", false },
        { "EGL_AB EGL_A", "EGL_A", true },
        { "", "EGL_A", false },
        { nullptr, "EGL_A", false },
    };
    for (const Row& row : rows)
        EXPECT_EQ(hasExtension(row.list, row.name), row.expected) << (row.list ? row.list : "(null)") << " / " << row.name;
}

} // namespace
} // namespace gl
