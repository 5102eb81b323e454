// The picture and font functions of `ostrel_native`: PNG data URLs of pixel
// arrays, game font files and line heights.

#include "engine/runtime/ScriptEngineTestSupport.h"
#include "support/TestFolder.h"

#include "engine/base/Base64.h"
#include "engine/files/FileUtils.h"
#include "os/gl/PngCodec.h"
#include "os/ui/FontTestSupport.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPngPrefix = "data:image/png;base64,";

class CoreObjectPictureTest : public ScriptEngineTest {
protected:
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        engine.init();
    }
};

TEST_F(CoreObjectPictureTest, ToDataUrlIsThePngOfThePixels)
{
    // Opaque, half and fully transparent pixels; the array holds one pixel
    // more than the picture, which is left out.
    const std::vector<uint8_t> expected = { 255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40 };
    for (const char* array : { "new Uint8ClampedArray(bytes)", "new Uint8Array(bytes).buffer" }) {
        SCOPED_TRACE(array);
        const std::string url = eval(std::string("var bytes = [255,0,0,255, 0,255,0,128, 0,0,255,0, 10,20,30,40, 9,9,9,9];"
                                                 "ostrel_native.toDataUrl(")
            + array + ", 2, 2)");
        ASSERT_EQ(url.rfind(kPngPrefix, 0), 0u) << url;
        const std::vector<uint8_t> png = base64Decode(std::string_view(url).substr(std::string(kPngPrefix).size()));
        const std::optional<gl::RgbaImage> image = gl::decodePng(png.data(), png.size());
        ASSERT_TRUE(image.has_value()) << url;
        EXPECT_EQ(image->width, 2);
        EXPECT_EQ(image->height, 2);
        EXPECT_EQ(image->pixels, expected);
    }
}

TEST_F(CoreObjectPictureTest, ToDataUrlOfASizeTheArrayCannotHoldIsTheBarePrefix)
{
    const struct {
        const char* array;
        const char* width;
        const char* height;
    } rows[] = {
        { "new Uint8Array(16)", "2", "3" },
        { "new Uint8Array(16)", "0", "2" },
        { "new Uint8Array(16)", "2", "0" },
        // Both sides negative: their product is positive and small.
        { "new Uint8Array(16)", "-2", "-2" },
        // Products whose 32-bit value wraps round to 0.
        { "new Uint8Array(16)", "65536", "65536" },
        { "new Uint8Array(16)", "1073741824", "1" },
        { "new Uint8Array(0)", "0", "0" },
        // Not a byte array at all.
        { "[1,2,3,4]", "1", "1" },
        { "'pixels'", "1", "1" },
        { "undefined", "1", "1" },
    };
    for (const auto& row : rows) {
        const std::string call = std::string("ostrel_native.toDataUrl(") + row.array + ", " + row.width + ", " + row.height + ")";
        EXPECT_EQ(eval(call), kPngPrefix) << call;
    }
}

// A game's font file in the work directory, where scripts may name it.
class CoreObjectFontTest : public CoreObjectPictureTest {
protected:
    void SetUp() override
    {
        CoreObjectPictureTest::SetUp();
        FileUtils::shared().setWorkDirectory(work.path().string());
        installed = ui::test::installedFontFile("DejaVu Serif");
        ASSERT_FALSE(installed.empty()) << "no DejaVu Serif installed";
        fontFile = (work.path() / "GameSerif.ttf").string();
        fs::copy_file(installed, fontFile);
        brokenFile = work.write("Broken.ttf", "not a font at all").string();
    }

    void TearDown() override
    {
        FileUtils::shared().reset();
        CoreObjectPictureTest::TearDown();
    }

    std::string loadFont(const std::string& path) { return eval("ostrel_native.gameLoadFont(" + quoted(path) + ")"); }
    double textHeight(const std::string& font, const std::string& size, const std::string& text = "Hg")
    {
        return std::stod(eval("ostrel_native.getTextHeight(" + quoted(font) + ", " + quoted(text) + ", " + size + ", false, false)"));
    }
    static std::string quoted(const std::string& text) { return "'" + text + "'"; }

    TestFolder work;
    std::string installed;
    std::string fontFile;
    std::string brokenFile;
};

TEST_F(CoreObjectFontTest, GameLoadFontNamesTheFamilyAndTheDiskPath)
{
    EXPECT_EQ(loadFont(fontFile), R"({"name":"DejaVu Serif","path":")" + fontFile + R"("})");
    // A second load answers the same from the cached file.
    EXPECT_EQ(loadFont(fontFile), R"({"name":"DejaVu Serif","path":")" + fontFile + R"("})");
}

TEST_F(CoreObjectFontTest, GameLoadFontOfAFileItCannotUseNamesNothing)
{
    const std::string nothing = R"({"name":"","path":""})";
    const std::string paths[] = {
        brokenFile,
        (work.path() / "missing.ttf").string(),
        // A real font outside the app's folders, and one reached by climbing
        // out of the work directory and back in.
        installed,
        work.path().string() + "/../" + work.path().filename().string() + "/GameSerif.ttf",
        "",
    };
    for (const std::string& path : paths)
        EXPECT_EQ(loadFont(path), nothing) << path;
}

TEST_F(CoreObjectFontTest, GetTextHeightIsTheLineHeightOfTheFontAtTheSize)
{
    const double small = textHeight("DejaVu Serif", "20");
    const double large = textHeight("DejaVu Serif", "40");
    EXPECT_GT(small, 20);
    EXPECT_NEAR(large, 2 * small, 2);
    // The text does not matter; a font file measures as its family.
    EXPECT_EQ(textHeight("DejaVu Serif", "20", ""), small);
    EXPECT_EQ(textHeight(fontFile, "20"), small);
    EXPECT_EQ(textHeight("DejaVu Serif", "0"), 0);
    EXPECT_EQ(textHeight("DejaVu Serif", "NaN"), 0);
}

} // namespace
} // namespace ostrel::testing
