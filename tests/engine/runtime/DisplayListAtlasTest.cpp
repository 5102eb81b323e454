#include "engine/runtime/DisplayListRenderTestSupport.h"

#include <algorithm>

namespace ostrel::test {
namespace {

// Draw batches (opcode 1) in the renderer's last command list.
int atlasTestBatchCount()
{
    const std::vector<int32_t> opcodes = lastRenderOpcodes();
    return static_cast<int>(std::count(opcodes.begin(), opcodes.end(), 1));
}

using DisplayListAtlasTest = DisplayListRenderTest;

// Small images with bitmap data each draw from a shared page in one call,
// and look exactly as they do from textures of their own: enlarged, turned
// and half transparent, with edges of strong colours that would show any
// bleeding from the neighbouring picture in the page.
TEST_F(DisplayListAtlasTest, SpritesOfSmallImagesDrawInOneCallWithTheirOwnTexturesPixels)
{
    for (int i = 0; i < 3; ++i) {
        std::vector<uint8_t> rgba;
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 6; ++x) {
                const bool edge = x == 0 || y == 0 || x == 5 || y == 5;
                const auto alpha = static_cast<uint8_t>(edge ? 255 : 96 + 20 * x);
                rgba.insert(rgba.end(), { static_cast<uint8_t>(edge && i != 1 ? 255 : 30 * x), static_cast<uint8_t>(i == 1 ? 255 : 40 * y),
                                            static_cast<uint8_t>(edge && i == 2 ? 0 : 200), alpha });
            }
        }
        makeImage("pic" + std::to_string(i), 6, 6, rgba);
    }
    eval("var a = add(bitmap(dataOf(pic0), 29, 17, 6, 6)); a.setX(1.3); a.setY(2.6);"
         "var b = add(bitmap(dataOf(pic1), 23, 31, 6, 6)); b.setX(30.5); b.setY(3.25); b.setRotation(17);"
         "var c = add(bitmap(dataOf(pic2), 40, 12, 6, 6)); c.setX(6); c.setY(44.75); c.setAlpha(0.7);");
    render();
    const std::vector<uint8_t> shared = m_pixels;
    EXPECT_EQ(atlasTestBatchCount(), 1);

    OpenGLRenderer::current()->setTextureAtlasAllowed(false);
    render();
    EXPECT_EQ(atlasTestBatchCount(), 3);
    EXPECT_EQ(std::count_if(m_pixels.begin(), m_pixels.end(), [](uint8_t v) { return v != 0; }) > 1000, true)
        << "the scene draws";
    EXPECT_TRUE(shared == m_pixels) << "the atlas changed pixels";
}

} // namespace
} // namespace ostrel::test
