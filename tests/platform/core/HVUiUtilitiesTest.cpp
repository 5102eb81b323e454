/*
 * Tests the small helpers the pages are built from: colours, scaled fonts, dates, button insets,
 * borders and gradients, JSON access, bundled images and redrawn images. Many results depend on
 * process-wide state, namely the screen, the clock, the time zone and the main bundle. Each test
 * therefore sets the state it needs first and then calls the helper; screens are set through a
 * scope object, while clock, zone and bundle are put back by hand. Expected values are mostly
 * exact, so a change of rounding or sign in a helper shows up here.
 */
#include "platform/core/HVColor.h"
#include "platform/core/HVControlInsets.h"
#include "platform/core/HVDate.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVSafeJson.h"
#include "platform/core/HVViewLayers.h"

#include "PlatformCoreTestSupport.h"

#include "os/foundation/Clock.h"
#include "os/ui/Screen.h"
#include "support/ScopedTempDir.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace {

using namespace std::chrono;

using platformtest::ScreenScope;

TEST(HVColor, HexTextsNeedSixDigitsAfterTheirPrefix)
{
    const ui::Color theme = ui::Color::rgba(0xFA / 255.0, 0xAF / 255.0, 0x3B / 255.0, 1);
    // Outer white space is dropped, then a leading 0x, then a leading #, which is why "0x#123456"
    // still works. What remains must be exactly six digits; any other length gives the clear
    // colour, and the short form "#abc" is not expanded.
    const struct {
        const char* text;
        ui::Color color;
    } rows[] = {
        { " 0xfaaf3b \n", theme },
        { "#FAAF3B", theme },
        { "faaf3b", theme },
        { "#12345", ui::Color::clearColor() },
        { "#1234567", ui::Color::clearColor() },
        { "#abc", ui::Color::clearColor() },
        { "12345", ui::Color::clearColor() },
        { "0x#123456", ui::Color::rgba(0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0, 1) },
    };
    for (const auto& row : rows)
        EXPECT_EQ(hv_colorWithHexString(row.text), row.color) << "'" << row.text << "'";
    EXPECT_EQ(hv_themeColor(), theme);
    EXPECT_EQ(hv_themeBgColor(), ui::Color::rgba(0x2a / 255.0, 0x2a / 255.0, 0x2a / 255.0, 0.9));
    EXPECT_EQ(hv_colorWithColor(hv_themeColor(), 0.1), theme.withAlpha(0.1));
}

TEST(HVFont, DesignSizesScaleWithTheShorterSideAndRoundUpSigned)
{
    // The factor is the shorter side over 375, so turning the screen changes nothing. At 414 it is
    // 1.104: 14 becomes 15.456 and rounds up to 16, and 50 becomes 55.2 and then 56. Rounding goes
    // toward positive infinity, so -55.2 becomes -55 and not -56.
    const struct {
        ui::Size screen;
        double design;
        double scaled;
    } rows[] = {
        { { 414, 896 }, 14, 16 }, { { 896, 414 }, 14, 16 }, { { 375, 812 }, 14, 14 }, { { 414, 896 }, 50, 56 },
        { { 414, 896 }, -50, -55 }, { { 414, 896 }, 0, 0 },
    };
    for (const auto& row : rows) {
        ScreenScope screen(row.screen, 2);
        EXPECT_EQ(dp(row.design), row.scaled) << row.screen.width << "x" << row.screen.height << " " << row.design;
        if (row.design > 0) {
            const ui::Font font = hv_mediumFontOfSize(row.design);
            EXPECT_EQ(font.pointSize(), row.scaled);
            EXPECT_EQ(font.weight(), ui::FontWeight::Medium);
        }
    }
}

// Now is 2024-03-15 10:00:00 in Shanghai (UTC+8, no summer time).
class HVDateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        // Copied into a string, because the pointer from getenv may no longer be valid once setenv
        // has run. An unset variable is remembered as such, so that TearDown can unset it again.
        m_savedTz = tz ? std::optional<std::string>(tz) : std::nullopt;
        ::setenv("TZ", "Asia/Shanghai", 1);
        ::tzset();
        foundation::setClock(&m_clock);
    }
    void TearDown() override
    {
        // The clock is a member of this fixture, so it has to be uninstalled before the fixture is
        // destroyed.
        foundation::setClock(nullptr);
        if (m_savedTz)
            ::setenv("TZ", m_savedTz->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

    // A local time in Shanghai.
    static HVDate local(int year, unsigned month, unsigned day, int hour, int minute)
    {
        // Subtracts the eight hours of UTC+8. Early hours become negative and fall on the UTC day
        // before: 00:00 on 15 March is 16:00 on 14 March.
        return sys_days(std::chrono::year(year) / month / day) + hours(hour - 8) + minutes(minute);
    }

    static inline const HVDate kNow = local(2024, 3, 15, 10, 0);
    // The wall time starts at kNow and does not move by itself, so the differences in seconds
    // below are exact.
    foundation::ManualClock m_clock { steady_clock::now(), kNow };
    std::optional<std::string> m_savedTz;
};

TEST_F(HVDateTest, RelativeTexts)
{
    // Within today the text counts whole minutes, then whole hours, rounded down: 3599 seconds are
    // 59 minutes. Yesterday gets its own word with the time. Older dates show month and day while
    // less than a year back, even across New Year, and a date exactly one year back already shows
    // its year.
    const struct {
        HVDate date;
        const char* text;
    } rows[] = {
        { kNow - seconds(59), "刚刚" },
        { kNow - seconds(60), "1 分钟前" },
        { kNow - seconds(3599), "59 分钟前" },
        { kNow - seconds(3600), "1 小时前" },
        { kNow + seconds(3600), "1 小时前" }, // later today reads as far in the past
        { local(2024, 3, 14, 9, 5), "昨天 09:05" },
        { local(2024, 1, 2, 8, 7), "01-02 08:07" },
        { local(2023, 12, 20, 8, 0), "12-20 08:00" }, // last calendar year, under a year back
        { local(2023, 3, 15, 10, 0), "2023-03-15 10:00" },
        { local(2023, 3, 10, 23, 59), "2023-03-10 23:59" },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(hv_dateDescription(row.date), row.text) << row.text;
        // The same moment given as seconds since the epoch must read the same.
        EXPECT_EQ(hv_dateDescriptionWithTimeInterval(duration<double>(row.date.time_since_epoch()).count()), row.text);
    }
    EXPECT_TRUE(hv_isToday(local(2024, 3, 15, 0, 0)));
    EXPECT_TRUE(hv_isYesterday(local(2024, 3, 14, 23, 59)));
    EXPECT_FALSE(hv_isYesterday(local(2024, 3, 13, 23, 59)));
    EXPECT_TRUE(hv_isThisyear(local(2024, 1, 1, 0, 0)));
    EXPECT_FALSE(hv_isThisyear(local(2023, 12, 31, 23, 59)));
    // Text in single quotes is copied as it stands, and the half-day marker comes out in Chinese.
    EXPECT_EQ(hv_timeStringWithFormatter(kNow, "yyyy.MM.dd 'at' h:mm a"), "2024.03.15 at 10:00 上午");
}

TEST_F(HVDateTest, EarlierThanADateAllowsUnder900SecondsAfterIt)
{
    EXPECT_TRUE(hv_isEarlyThanDate(kNow + seconds(899), kNow));
    // The fraction counts: 899.9 seconds is still under the limit and is not rounded up to 900,
    // which is the first value refused.
    EXPECT_TRUE(hv_isEarlyThanDate(kNow + milliseconds(899'900), kNow));
    EXPECT_FALSE(hv_isEarlyThanDate(kNow + seconds(900), kNow));
    EXPECT_TRUE(hv_isEarlyThanDate(kNow - hours(48), kNow));
}

TEST(HVControlInsets, ImagePositionsAndMargins)
{
    const ui::Size image { 20, 10 };
    const ui::Size title { 50, 16 };
    // Each row holds the title's insets, then the image's, in the order top, left, bottom, right.
    // Position 1 puts the image on the right: the title moves left by 20 + 4 and the image moves
    // right by 50 + 4. Position 2 puts the image on top: the title's bottom is -(10 + 4) and the
    // image's top is -(16 + 4). Position 3 mirrors that.
    const struct {
        int position;
        HVButtonEdgeInsets insets;
    } rows[] = {
        { 0, { { 0, 4, 0, -4 }, { 0, -4, 0, 4 } } },
        { 1, { { 0, -24, 0, 24 }, { 0, 54, 0, -54 } } },
        { 2, { { 0, -20, -14, 0 }, { -20, 0, 0, -50 } } },
        { 3, { { -14, -20, 0, 0 }, { 0, 0, -20, -50 } } },
    };
    for (const auto& row : rows)
        EXPECT_EQ(hv_imagePositionInsets(image, title, row.position, 4), row.insets) << row.position;
    // A position outside 0 to 3 yields no insets at all.
    EXPECT_FALSE(hv_imagePositionInsets(image, title, 4, 4));

    // A button without a title places its image as beside a title of no size.
    ui::Button button(ui::Rect(0, 0, 100, 40));
    button.setImage(*ui::Image::imageWithColor(ui::Color::redColor(), image, 2));
    hv_setImageRightTitleLeftWithSpacing(button, 4);
    EXPECT_EQ(button.titleEdgeInsets(), (ui::EdgeInsets { 0, -24, 0, 24 }));
    EXPECT_EQ(button.imageEdgeInsets(), (ui::EdgeInsets { 0, 4, 0, -4 }));
    // The insets of the call before must survive, so a wrong position does not reset the button.
    hv_setImagePositionWithType(button, 9, 4);
    EXPECT_EQ(button.imageEdgeInsets(), (ui::EdgeInsets { 0, 4, 0, -4 })) << "an unknown position changes nothing";
    // Bottom right, 5 from the edges: h = (100 - 20) / 2 - 5, v = (40 - 10) / 2 - 5.
    hv_setEdgeInsetsWithType(button, 1, 7, 5);
    // With h = 40 - 5 = 35 and v = 15 - 5 = 10, the image moves down and to the right; type 4
    // below moves it up and to the left by the same amounts.
    EXPECT_EQ(button.imageEdgeInsets(), (ui::EdgeInsets { 10, 35, -10, -35 }));
    hv_setEdgeInsetsWithType(button, 1, 4, 5);
    EXPECT_EQ(button.imageEdgeInsets(), (ui::EdgeInsets { -10, -35, 10, 35 }));
    button.setTitle("验证");
    hv_setEdgeInsetsWithType(button, 0, 0, 0);
    EXPECT_LT(button.titleEdgeInsets().top, 0) << "the title moves up by half the room left above it";
}

TEST(HVViewLayers, BorderLinesAreDrawnOnceOnTheFramesEdges)
{
    ui::View view(ui::Rect(5, 5, 100, 40));
    hv_borderForColor(view, ui::Color::redColor(), 1, HVBorderLineTypeBottom | HVBorderLineTypeLeft);
    hv_borderForColor(view, ui::Color::blueColor(), 2, HVBorderLineTypeTop);
    // The second call, for the top edge, adds nothing, because the view already has its border
    // lines. Both remaining lines are red, left before bottom, whatever the order of the flags.
    // Their points are in the view's own coordinates, so its origin at 5, 5 plays no part.
    ASSERT_EQ(view.lineLayers().size(), 2u);
    EXPECT_EQ(view.lineLayers()[0].points, (std::vector<ui::Point> { { 0, 0 }, { 0, 40 } }));
    EXPECT_EQ(view.lineLayers()[1].points, (std::vector<ui::Point> { { 0, 40 }, { 100, 40 } }));
    for (const ui::LineLayer& line : view.lineLayers()) {
        EXPECT_TRUE(line.name.starts_with("hv_bordLayer")) << line.name;
        EXPECT_EQ(line.color, ui::Color::redColor());
    }
    // All four edges together are drawn as the view's plain border, which is not held back by the
    // lines already there.
    hv_borderForColor(view, ui::Color::blueColor(), 3, HVBorderLineTypeAll);
    EXPECT_EQ(view.borderWidth(), 3);
}

TEST(HVViewLayers, GradientsAndCornerMasksGoToTheViewsLayers)
{
    auto label = hv_gradientViewWithColors<ui::Label>({ ui::Color::redColor(), ui::Color::blueColor() }, { 0, 1 },
        { 0, 0.5 }, { 1, 0.5 });
    ASSERT_TRUE(label->backgroundGradient());
    EXPECT_EQ(hv_colors(*label), (std::vector<ui::Color> { ui::Color::redColor(), ui::Color::blueColor() }));
    EXPECT_EQ(hv_locations(*label), (std::vector<double> { 0, 1 }));
    EXPECT_EQ(hv_endPoint(*label), (ui::Point { 1, 0.5 }));
    // Removes the gradient only; the label itself is used again for the corner mask below.
    hv_clearGradient(*label);
    EXPECT_FALSE(label->backgroundGradient());

    hv_addRoundedCorners(*label, ui::kRectCornerTopLeft | ui::kRectCornerTopRight, { 8, 8 });
    EXPECT_EQ(label->maskedCorners(), unsigned(ui::kRectCornerTopLeft | ui::kRectCornerTopRight));
    EXPECT_EQ(label->cornerMaskRadius(), 8);
}

TEST(HVSafeJson, AccessNeverThrowsAndChecksTypes)
{
    const nlohmann::json list = { 1, 2 };
    EXPECT_EQ(hv_safeObjectAtIndex(list, 1), 2);
    EXPECT_TRUE(hv_safeObjectAtIndex(list, 2).is_null());
    EXPECT_TRUE(hv_safeObjectAtIndex(nlohmann::json("x"), 0).is_null());
    // A number is turned into text, but an array is not and gives no value. Asking for an array
    // where a dictionary is stored gives null, as does an index past the end, and a list asked by
    // key gives no string.
    const nlohmann::json reply = { { "n", 12 }, { "s", "t" }, { "a", { 1 } }, { "d", { { "k", 1 } } } };
    EXPECT_EQ(hv_safeStringForKey(reply, "n"), "12");
    EXPECT_EQ(hv_safeStringForKey(reply, "s"), "t");
    EXPECT_FALSE(hv_safeStringForKey(reply, "a"));
    EXPECT_FALSE(hv_safeStringForKey(list, "n"));
    EXPECT_TRUE(hv_safeArrayForKey(reply, "d").is_null());
    EXPECT_EQ(hv_safeDictionaryForKey(reply, "d"), (nlohmann::json { { "k", 1 } }));
    EXPECT_EQ(hv_safeArrayWithObject(nullptr), nlohmann::json::array());
    EXPECT_EQ(hv_safeDictionaryWithObject(1, ""), nlohmann::json::object());
}

// Writes an empty square picture. Its content does not matter, since the tests tell files apart by
// their pixel width.
void writePng(const std::string& path, int size)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

TEST(HVSDKResource, ImagesComeFromTheScaleSuffixedFileWithoutFallback)
{
    testsupport::ScopedTempDir bundle("platform-bundle");
    const std::string resources = bundle / "HVSDKResource.bundle";
    std::filesystem::create_directories(resources + "/loading");
    writePng(resources + "/close@2x.png", 20);
    writePng(resources + "/close@3x.png", 30);
    writePng(resources + "/only2x@2x.png", 20);
    writePng(resources + "/loading/loading_0.png", 8);
    foundation::Bundle::setMainBundlePath(bundle.path());
    // The resource bundle is looked up again after the main bundle has moved; the same reset
    // follows at the end, once the path is cleared.
    hv_resetSDKResourceBundleForTesting();

    // Only scale 3 picks the @3x file; 1, 2 and 2.5 take @2x. There is no second try, so "only2x"
    // at scale 3 finds nothing, and neither does a file without a suffix, which the common lookup
    // below does find.
    const struct {
        double scale;
        const char* name;
        int pixels; // 0: none
    } rows[] = {
        { 3, "close", 30 }, { 2, "close", 20 }, { 1, "close", 20 }, { 2.5, "close", 20 }, { 3, "only2x", 0 },
        { 2, "loading/loading_0", 0 },
    };
    for (const auto& row : rows) {
        ScreenScope screen({ 812, 375 }, row.scale);
        auto image = hv_imagePathForResource(row.name);
        EXPECT_EQ(image ? image->pixelWidth() : 0, row.pixels) << row.name << " at " << row.scale;
    }
    auto common = hv_imagePathForCommonResource("loading/loading_0", "png");
    ASSERT_TRUE(common);
    EXPECT_EQ(common->pixelWidth(), 8);
    foundation::Bundle::setMainBundlePath("");
    hv_resetSDKResourceBundleForTesting();
}

// The assembled bundle draws what the pages load: each name at both scales,
// and the loading frames by their plain names too.
TEST(HVSDKResource, TheAssembledBundleHoldsThePagesImages)
{
    foundation::Bundle::setMainBundlePath(OSTREL_BUNDLE_DIR);
    hv_resetSDKResourceBundleForTesting();
    for (double scale : { 2.0, 3.0 }) {
        ScreenScope screen({ 812, 375 }, scale);
        for (const char* name : { "empty_icon/nodata_empty", "empty_icon/coupon_empty", "empty_icon/gift_empty",
                 "empty_icon/notice_empty", "empty_icon/record_empty", "progress/hv_hud_success", "arrow_back",
                 "select", "unselect", "logo", "chat_group_avatar_6", "loading/loading_72" }) {
            auto image = hv_imagePathForResource(name);
            ASSERT_TRUE(image) << name << " at " << scale;
            // The image must carry the screen's scale, or its size in points would be wrong even
            // with the right file.
            EXPECT_EQ(image->scale(), scale) << name;
        }
    }
    // The frames run from 0 to 72, so there are 73 of them and number 73 must be missing.
    for (int frame = 0; frame <= 72; ++frame)
        EXPECT_TRUE(hv_imagePathForCommonResource("loading/loading_" + std::to_string(frame), "png")) << frame;
    EXPECT_FALSE(hv_imagePathForCommonResource("loading/loading_73", "png"));
    foundation::Bundle::setMainBundlePath("");
    hv_resetSDKResourceBundleForTesting();
}

TEST(HVImage, ImagesAreRedrawnAtTheirNewSizeAndTurn)
{
    ScreenScope screen({ 812, 375 }, 2);
    auto image = ui::Image::imageWithColor(ui::Color::redColor(), { 4, 2 }, 1);
    ASSERT_TRUE(image);
    auto resized = hv_imageResizeTo(*image, { 10, 6 });
    ASSERT_TRUE(resized);
    // The new size is in points and the screen has scale 2, so 10 points become 20 pixels.
    EXPECT_EQ(resized->pixelWidth(), 20);
    EXPECT_EQ(resized->size().height, 6);
    // This turn swaps the sides: 4 by 2 pixels become 2 by 4.
    auto turned = hv_imageRotation(*image, 2);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->pixelWidth(), 2);
    EXPECT_EQ(turned->pixelHeight(), 4);
    EXPECT_EQ(turned->rgba()[0], 255);

    auto view = std::make_shared<ui::View>(ui::Rect(30, 40, 10, 10));
    view->setBackgroundColor(ui::Color::blueColor());
    // The view sits at 30, 40 in its parent's coordinates. If that offset were applied, the blue
    // area would lie outside the 10 by 10 picture and its first pixel would be empty.
    auto drawn = hv_imageWithView(*view, { 10, 10 });
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->rgba()[2], 255) << "the view's own top-left lands at the picture's";
    EXPECT_EQ(drawn->rgba()[3], 255);
    auto pixel = hv_imageWithColor(ui::Color::greenColor());
    // One pixel, even though the screen has scale 2.
    EXPECT_EQ(pixel->pixelWidth(), 1);
}

} // namespace
