/*
 * Checks text measuring from font name to pixel width: the family map, the faces cached by key,
 * the widths, heights and cuts a CanvasFont returns, and font files loaded from a work directory.
 * widthIn goes through CanvasFont, while shapedWidth works out the same text with HarfBuzz alone,
 * so one can be held against the other. The tests need DejaVu Sans, DejaVu Serif and the Noto CJK
 * fonts installed. FontCache outlives a single test, so its size is compared with a count taken
 * earlier in the same test, not with a fixed number.
 */
#include "engine/files/FileUtils.h"
#include "engine/render/font/CanvasFont.h"
#include "engine/render/font/FontCache.h"
#include "engine/render/font/FontFace.h"
#include "engine/render/font/FontFile.h"
#include "engine/render/font/FontFileCache.h"
#include "engine/render/font/FontKey.h"
#include "os/ui/FontRegistry.h"

#include "os/ui/FontTestSupport.h"

#include <gtest/gtest.h>
#include <hb.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// Each call makes a new CanvasFont, so calls can affect each other only through shared state such
// as FontCache. An empty font name selects the default family.
float widthIn(const std::string& font, const std::string& text, float size = 20, bool bold = false)
{
    CanvasFont canvasFont;
    canvasFont.setFontPath(font);
    return canvasFont.measureTextWidth(text, bold, false, size);
}

// The width of the text shaped in the font file at the pixel size, from the
// font's own advances without any rounding.
double shapedWidth(const std::string& fontFile, const std::string& text, double pixelSize)
{
    // HarfBuzz answers a file it cannot read with its empty blob rather than null, so a bad path
    // shows up as a wrong width and not as a crash here.
    hb_blob_t* blob = hb_blob_create_from_file(fontFile.c_str());
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    const int unitsPerEm = static_cast<int>(hb_face_get_upem(face));
    // Advances come out in font units.
    hb_font_set_scale(font, unitsPerEm, unitsPerEm);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    // Sets direction, script and language from the text itself; hb_shape needs a direction before
    // it can run.
    hb_buffer_guess_segment_properties(buffer);
    // A null feature list leaves the default features on, so kerning and ligatures count in the
    // expected width.
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    // The advances are whole font units, so the sum is exact and the only division comes at the
    // end. With 2048 units per em, an advance of 569 at 20 pixels gives 569 * 20 / 2048, about
    // 5.56.
    double units = 0;
    for (unsigned i = 0; i < count; ++i)
        units += positions[i].x_advance;
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return units * pixelSize / unitsPerEm;
}

TEST(CanvasTextFont, WindowsChineseFamiliesMapToThePlatformFamilies)
{
    // The rows with backslashes hold the code points of 宋体 as CSS escapes, with hex digits in
    // either case. Names must match in full: "simsun" is mapped, but with a trailing blank it is
    // not.
    const struct {
        const char* name;
        const char* family;
    } rows[] = {
        { "宋体", "Songti SC" },
        { "simsun", "Songti SC" },
        { "SimSun", "Songti SC" },
        { "\\5B8B\\4F53", "Songti SC" },
        { "\\5b8b\\4f53", "Songti SC" },
        { "黑体", "PingFang SC" },
        { "微软雅黑", "PingFang SC" },
        { "微軟正黑體", "PingFang TC" },
        { "Microsoft JhengHei", "PingFang TC" },
        { "微軟新細明體", "Songti TC" },
        { "MS MingLiU", "Songti TC" },
        // Not in the map: kept as given.
        { "Microsoft YaHei", "Microsoft YaHei" },
        { "simsun ", "simsun " },
        { "Arial", "Arial" },
        { "", "" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(mapFontFamily(row.name), row.family) << row.name;
}

TEST(CanvasTextFont, MappedChineseFamiliesUseTheNotoCjkFaces)
{
    const struct {
        const char* name;
        const char* family;
    } rows[] = {
        { "宋体", "Noto Serif CJK SC" },
        { "微软雅黑", "Noto Sans CJK SC" },
        { "Microsoft JhengHei", "Noto Sans CJK TC" },
        { "MS MingLiU", "Noto Serif CJK TC" },
    };
    for (const auto& row : rows) {
        const auto face = FontCache::get(FontKey(row.name, false, false, 20, 0));
        EXPECT_EQ(face->familyName(), row.family) << row.name;
        // Two full-width characters at 20 pixels take about 40, so 35 leaves some room yet fails
        // if either one is missing or much narrower.
        EXPECT_GT(face->textWidth("中文"), 35) << row.name;
        EXPECT_GT(face->lineHeight(), 20) << row.name;
    }
}

TEST(CanvasTextFont, KeysOfTheSameFontShareOneFace)
{
    const size_t before = FontCache::size();
    const auto face = FontCache::get(FontKey("宋体", true, false, 17, 2));
    EXPECT_EQ(FontCache::get(FontKey("Songti SC", true, false, 17, 2)), face) << "equal after the family map";
    EXPECT_NE(FontCache::get(FontKey("Songti SC", true, true, 17, 2)), face);
    EXPECT_NE(FontCache::get(FontKey("Songti SC", true, false, 17, 3)), face);
    // Four lookups add three faces, because the second finds the first one's. This holds only if
    // nothing earlier in the process asked for these keys, so keep size 17 out of other tests of
    // this family.
    EXPECT_EQ(FontCache::size(), before + 3);

    // A size that is not a number still finds its one face again.
    const auto odd = FontCache::get(FontKey("Songti SC", false, false, std::nanf(""), std::nanf("")));
    // NaN is not equal to itself, so keys compared with plain == would never match and every
    // lookup would add another face.
    EXPECT_EQ(FontCache::get(FontKey("Songti SC", false, false, std::nanf(""), std::nanf(""))), odd);
    // 1e30 lies far outside the range of a 64-bit integer, where a plain conversion from float is
    // undefined; equal keys must hash alike even there.
    EXPECT_EQ(FontKeyHash()(FontKey("x", false, false, 1e30f, 0)), FontKeyHash()(FontKey("x", false, false, 1e30f, 0)));
}

TEST(CanvasTextFont, MeasuredWidthsGrowWithTheText)
{
    float previous = 0;
    // Each text begins with the one before it, so a width that fails to grow means the added
    // characters were not counted.
    for (const char* text : { "a", "ab", "abc", "abc def", "abc def 中文" }) {
        const float width = widthIn("DejaVu Sans", text);
        EXPECT_GT(width, previous) << text;
        previous = width;
    }
    EXPECT_GT(widthIn("", "中"), 15) << "Chinese in the default family";
    EXPECT_GT(widthIn("Arial", "中"), 15) << "Chinese under a Latin family falls back";
    EXPECT_GT(widthIn("DejaVu Sans", "Hello", 20, true), widthIn("DejaVu Sans", "Hello") + 1) << "bold is wider";
}

TEST(CanvasTextFont, WidthsAreTheSumOfTheFontsUnroundedAdvances)
{
    const std::string file = ui::test::installedFontFile("DejaVu Sans");
    ASSERT_FALSE(file.empty()) << "no DejaVu Sans installed";
    const struct {
        std::string text;
        float size;
    } rows[] = {
        // An "i" is 5.56 pixels wide at 20 pixels; whole pixels would make
        // thirty of them 180.
        { std::string(30, 'i'), 20 },
        { "AVAT Wave, iiii: 1.5 office", 20 },
        { "Tiny text 7", 13.5f },
    };
    for (const auto& row : rows) {
        const double expected = shapedWidth(file, row.text, row.size);
        // The tolerance covers float rounding only. Whole-pixel advances would put the row of
        // thirty letters at 180 instead of about 166.7, far outside it.
        EXPECT_NEAR(widthIn("DejaVu Sans", row.text, row.size), expected, 0.05) << row.text;
    }
    // Guards the comparison below: if one "i" were a whole number of pixels wide, rounded advances
    // would pass as well.
    const float one = widthIn("DejaVu Sans", "i");
    EXPECT_NE(one, std::round(one)) << "widths are not whole pixels";
    EXPECT_NEAR(widthIn("DejaVu Sans", std::string(30, 'i')), 30 * one, 0.01);
}

TEST(CanvasTextFont, NothingIsMeasuredAtSizeZeroOrForEmptyText)
{
    CanvasFont font;
    font.setFontPath("DejaVu Sans");
    const size_t faces = FontCache::size();
    EXPECT_EQ(font.measureTextWidth("abc", false, false, 0), 0);
    EXPECT_EQ(font.measureTextWidth("abc", false, false, 1e-8f), 0);
    EXPECT_EQ(font.measureTextWidth("", false, false, 12), 0);
    // -1 is also the answer when the whole text fits, so a caller cannot tell size zero or empty
    // text from a text that needs no cut.
    EXPECT_EQ(font.cutTextWithWidth("abc", 1, false, false, 0), -1);
    EXPECT_EQ(font.cutTextWithWidth("", 1, false, false, 12), -1);
    EXPECT_EQ(FontCache::size(), faces) << "no face made";
}

TEST(CanvasTextFont, TextHeightIsTheLineHeightWhateverTheText)
{
    CanvasFont font;
    font.setFontPath("DejaVu Sans");
    const float height = font.measureTextHeight("x", false, false, 20);
    EXPECT_GT(height, 20);
    EXPECT_EQ(font.measureTextHeight("a much longer text 中文", false, false, 20), height);
    EXPECT_NEAR(font.measureTextHeight("x", false, false, 40), 2 * height, 0.5);
}

TEST(CanvasTextFont, CutTextKeepsTheLongestPrefixThatFits)
{
    CanvasFont font;
    font.setFontPath("DejaVu Sans");
    auto width = [&](const std::string& text) { return font.measureTextWidth(text, false, false, 20); };
    // The result is a length in UTF-8 bytes, not in characters, or -1 when nothing has to be cut.
    auto cut = [&](const std::string& text, float maxWidth) { return font.cutTextWithWidth(text, maxWidth, false, false, 20); };
    const std::string latin = "Hello wonderful world";
    const std::string chinese = "中文字符测试";
    const std::string accents = "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81"; // e + combining acute, four times

    EXPECT_EQ(cut(latin, width(latin)), -1) << "the whole text fits";
    EXPECT_EQ(cut("W", 1), 0) << "one character that does not fit";
    // The extra half pixel keeps float rounding from deciding the result, and is too little for
    // the next character to fit.
    EXPECT_EQ(cut(latin, width("Hello") + 0.5f), 5);
    EXPECT_EQ(cut(latin, width("Hello wonder") + 0.5f), 12);
    // Each of these characters takes three bytes, so two of them give 6, and five give 15 in the
    // next check.
    EXPECT_EQ(cut(chinese, width("中文") + 0.5f), 6);
    EXPECT_EQ(cut(chinese, width("中文字符测") + 0.5f), 15);
    // A letter with its accent is one byte plus two, so two pairs make 6; a cut at 4 would leave
    // the third "e" without its accent.
    EXPECT_EQ(cut(accents, width("e\xCC\x81" "e\xCC\x81") + 0.5f), 6) << "accents stay with their letters";
    EXPECT_EQ(cut("\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 1), 0) << "a surrogate pair is not split";
    for (float maxWidth : { 3.0f, 40.0f, 77.0f, 150.0f }) {
        const int32_t length = cut(latin, maxWidth);
        // Stops the test on -1, which would turn into a huge size_t in the substr calls below.
        ASSERT_GE(length, 0) << maxWidth;
        EXPECT_LE(width(latin.substr(0, static_cast<size_t>(length))), maxWidth) << maxWidth;
        // One more byte is one more character here, since the text is plain ASCII. Together with
        // the check above, this shows that the prefix is the longest that fits.
        EXPECT_GT(width(latin.substr(0, static_cast<size_t>(length) + 1)), maxWidth) << maxWidth;
    }
}

// Game font files in a work directory of their own, which scripts may name.
class CanvasTextFontFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::path(::testing::TempDir()) / "canvas-font-XXXXXX").string();
        // mkdtemp writes the folder's real name over the X's in place, so the pattern has to be a
        // writable string.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        FileUtils::shared().setWorkDirectory(m_folder.string());
        m_installed = ui::test::installedFontFile("DejaVu Serif");
        ASSERT_FALSE(m_installed.empty()) << "no DejaVu Serif installed";
        m_fontFile = (m_folder / "GameSerif.ttf").string();
        // The copy lies inside the work directory and the installed original outside it, so the
        // tests can load the same font from both sides.
        fs::copy_file(m_installed, m_fontFile);
        m_brokenFile = (m_folder / "Broken.ttf").string();
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // test opens the file.
        std::ofstream(m_brokenFile) << "not a font at all";
    }

    void TearDown() override
    {
        FileUtils::shared().reset();
        // With an error code, remove_all reports a failure instead of throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    fs::path m_folder;
    std::string m_installed;
    std::string m_fontFile;
    std::string m_brokenFile;
};

TEST_F(CanvasTextFontFileTest, ARegisteredFontFileIsUsedForItsText)
{
    EXPECT_EQ(loadGameFont(m_fontFile), "DejaVuSerif");
    EXPECT_TRUE(ui::FontRegistry::shared().isRegistered(m_fontFile));

    const auto face = FontCache::get(FontKey(m_fontFile, false, false, 20, 0));
    ASSERT_TRUE(face->fontFile());
    EXPECT_EQ(face->fontFile()->path(), m_fontFile);
    EXPECT_EQ(face->familyName(), "DejaVu Serif");
    EXPECT_EQ(widthIn(m_fontFile, "Serif text"), widthIn("DejaVu Serif", "Serif text"));
    // Shows that the match above is not merely both names falling back to the default family.
    EXPECT_NE(widthIn(m_fontFile, "Serif text"), widthIn("", "Serif text"));
}

TEST_F(CanvasTextFontFileTest, FilesThatCannotBeUsedFallBackToTheDefaultFamily)
{
    const float fallback = widthIn("", "Fallback text");
    // A file that is no font, and a real font outside the app's folders.
    for (const std::string& path : { m_brokenFile, m_installed }) {
        EXPECT_EQ(loadGameFont(path), "") << path;
        const auto face = FontCache::get(FontKey(path, false, false, 20, 0));
        EXPECT_FALSE(face->fontFile()) << path;
        EXPECT_EQ(face->familyName(), FontCache::get(FontKey("", false, false, 20, 0))->familyName()) << path;
        EXPECT_EQ(widthIn(path, "Fallback text"), fallback) << path;
        EXPECT_FALSE(ui::FontRegistry::shared().isRegistered(path)) << path;
    }
    EXPECT_EQ(loadGameFont((m_folder / "missing.ttf").string()), "");
    // This path leads to the same GameSerif.ttf that loads under its direct path, so only the way
    // it is written can cause the refusal.
    EXPECT_EQ(loadGameFont(m_folder.string() + "/../" + m_folder.filename().string() + "/GameSerif.ttf"), "")
        << "a path that climbs out and back in is refused";
}

} // namespace
} // namespace ostrel
