// The bundle's pictures as a player meets them in game-client: each page's
// icons drawn, distinct, and lying clear of the texts beside them.

#include "GameClientTestSupport.h"

#include "os/gl/PngCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace gameclientimages {

using gameclienttest::GameClientRun;
using gameclienttest::readFile;
using gameclienttest::waitUntil;

namespace fs = std::filesystem;

// A view of a dump with its frame in screen points.
struct DumpedView {
    nlohmann::json node;
    double x = 0, y = 0, width = 0, height = 0;
};

DumpedView dumpedView(const nlohmann::json& node)
{
    const nlohmann::json frame = node.value("frame", nlohmann::json::array({ 0, 0, 0, 0 }));
    return { node, frame[0].get<double>(), frame[1].get<double>(), frame[2].get<double>(), frame[3].get<double>() };
}

// The shown views of a dump that pass the filter (hidden views and all
// inside them left out).
void collectViews(const nlohmann::json& node, const std::function<bool(const nlohmann::json&)>& filter,
    std::vector<DumpedView>& found)
{
    if (node.value("hidden", false) || node.value("alpha", 1.0) <= 0)
        return;
    if (filter(node))
        found.push_back(dumpedView(node));
    for (const nlohmann::json& subview : node.value("subviews", nlohmann::json::array()))
        collectViews(subview, filter, found);
}

std::vector<DumpedView> viewsWhere(const fs::path& dump, const std::function<bool(const nlohmann::json&)>& filter)
{
    std::vector<DumpedView> found;
    const nlohmann::json windows = nlohmann::json::parse(readFile(dump), nullptr, false);
    for (const nlohmann::json& window : windows.is_array() ? windows : nlohmann::json::array())
        collectViews(window, filter, found);
    return found;
}

std::vector<DumpedView> viewsWithValue(const fs::path& dump, const char* key, const std::string& value)
{
    return viewsWhere(dump, [&](const nlohmann::json& node) { return node.value(key, "") == value; });
}

std::vector<DumpedView> viewsOfClass(const fs::path& dump, const std::string& className)
{
    return viewsWithValue(dump, "class", className);
}

std::vector<DumpedView> imageViews(const fs::path& dump)
{
    return viewsWhere(dump, [](const nlohmann::json& node) { return node.contains("image"); });
}

// The views whose centre lies inside `outer`'s frame.
std::vector<DumpedView> within(const std::vector<DumpedView>& views, const DumpedView& outer)
{
    std::vector<DumpedView> inside;
    for (const DumpedView& view : views) {
        const double cx = view.x + view.width / 2, cy = view.y + view.height / 2;
        if (cx >= outer.x && cy >= outer.y && cx <= outer.x + outer.width && cy <= outer.y + outer.height)
            inside.push_back(view);
    }
    return inside;
}

// The snapshot's pixels under a view's frame, as RGBA words.
std::vector<uint32_t> pixelsUnder(const gl::RgbaImage& screen, const DumpedView& view)
{
    const double scale = screen.width / 812.0;
    std::vector<uint32_t> pixels;
    const int left = std::max(0, static_cast<int>(view.x * scale));
    const int top = std::max(0, static_cast<int>(view.y * scale));
    const int right = std::min(screen.width, static_cast<int>((view.x + view.width) * scale));
    const int bottom = std::min(screen.height, static_cast<int>((view.y + view.height) * scale));
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const uint8_t* p = &screen.pixels[(static_cast<size_t>(y) * screen.width + x) * 4];
            pixels.push_back(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
        }
    }
    return pixels;
}

size_t countWhere(const std::vector<uint32_t>& pixels, const std::function<bool(int r, int g, int b)>& test)
{
    return std::count_if(pixels.begin(), pixels.end(),
        [&](uint32_t p) { return test(p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF); });
}

bool nearWhite(int r, int g, int b)
{
    return r > 200 && g > 200 && b > 200;
}

// Grey or white, which neither the row's green nor the theme colour is.
bool neutral(int r, int g, int b)
{
    return std::abs(r - g) < 24 && std::abs(g - b) < 24 && r > 60;
}

// The theme colour "#FAAF3B", as drawn over any ground.
bool themeOrange(int r, int g, int b)
{
    return r > 200 && g > 120 && g < 200 && b < 110;
}

// Drive steps that write the screen and the view tree under `name`, once
// the page's slide has long ended.
std::string capture(const GameClientRun& run, const std::string& name)
{
    const fs::path folder = run.transcript().parent_path();
    return R"({"after": 90, "snapshot": ")" + (folder / (name + ".png")).string() + "\"}\n"
        + R"({"after": 1, "dump": ")" + (folder / (name + ".json")).string() + "\"}\n";
}

bool driveFailed(const GameClientRun& run)
{
    return run.logText().find("host: drive script") != std::string::npos;
}

} // namespace gameclientimages

namespace gameclientimages {

// Each view's pixels differ from every other's, and none is one flat colour.
void expectDistinctPictures(const gl::RgbaImage& screen, const std::vector<DumpedView>& views, const std::string& what)
{
    std::vector<std::vector<uint32_t>> pictures;
    for (const DumpedView& view : views) {
        std::vector<uint32_t> pixels = pixelsUnder(screen, view);
        EXPECT_GT(std::set<uint32_t>(pixels.begin(), pixels.end()).size(), 1u)
            << what << " at " << view.node["frame"].dump() << " is one flat colour";
        for (size_t other = 0; other < pictures.size(); ++other) {
            EXPECT_NE(pixels, pictures[other]) << what << " at " << view.node["frame"].dump() << " looks like "
                                               << views[other].node["frame"].dump();
        }
        pictures.push_back(std::move(pixels));
    }
}

// The image views inside `outer` whose image is that many points wide.
std::vector<DumpedView> imagesInside(const fs::path& dump, const DumpedView& outer, double imageWidth)
{
    std::vector<DumpedView> found = within(imageViews(dump), outer);
    std::erase_if(found, [&](const DumpedView& view) { return view.node["image"][0].get<double>() != imageWidth; });
    return found;
}

// The demo player, as run.sh starts the stand-ins, logs in and meets the
// pay page the game opens, then the panel from the ball: its tabs, the
// coupon tab's tickets, the user tab and its alt-account page. Every page
// shows the pictures its rows name, each different, and none covers a text.
TEST(GameClientImagesProgramTest, TabsPayRowsCouponTicketsAndAltAccountRowsShowTheirOwnPictures)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    const fs::path folder = run.transcript().parent_path();
    std::string drive = GameClientRun::platformLoginSteps();
    // The pay rows lie below the order card: the page is scrolled up to them.
    drive += R"({"after": 1, "wait": {"text": "确定支付", "frames": 3600}})" "\n"
             R"({"after": 60, "swipe": {"from": [180, 280], "to": [180, 40], "frames": 30}})" "\n"
        + capture(run, "pay")
        + R"({"after": 30, "tap": [35, 35]})" "\n"
          R"({"after": 1, "wait": {"gone": "确定支付", "frames": 600}})" "\n"
          R"({"after": 30, "tap": [25, 25]})" "\n"
          R"({"after": 1, "wait": {"text": "新手礼包", "frames": 3600}})" "\n"
        + capture(run, "gift")
        + R"({"after": 5, "tap": {"id": "hv_tab_2"}})" "\n"
          R"({"after": 1, "wait": {"text": "全平台5元券", "frames": 3600}})" "\n"
        + capture(run, "coupon")
        + R"({"after": 5, "tap": {"id": "hv_tab_3"}})" "\n"
          R"({"after": 1, "wait": {"text": "小号管理", "frames": 3600}})" "\n"
        + capture(run, "user")
        + R"({"after": 30, "tap": {"text": "小号管理"}})" "\n"
          R"({"after": 1, "wait": {"text": "当前登录", "frames": 3600}})" "\n"
        + capture(run, "alt");
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string(), "--web-engine", "hosted" });
    ASSERT_TRUE(
        waitUntil([&] { return fs::exists(folder / "alt.json") || driveFailed(run); }, std::chrono::seconds(240)));
    ASSERT_TRUE(fs::exists(folder / "alt.json")) << run.logText();
    EXPECT_EQ(run.stop(), 0);

    // The pay rows: each channel's mark, no two alike.
    const auto payScreen = gl::readPngFile((folder / "pay.png").string());
    ASSERT_TRUE(payScreen);
    std::vector<DumpedView> payIcons;
    for (const DumpedView& row : viewsOfClass(folder / "pay.json", "HVPayMethodCell")) {
        const std::vector<DumpedView> icons = imagesInside(folder / "pay.json", row, 40);
        EXPECT_EQ(icons.size(), 1u) << "a pay row without its mark: " << row.node.dump();
        payIcons.insert(payIcons.end(), icons.begin(), icons.end());
    }
    EXPECT_GE(payIcons.size(), 2u);
    expectDistinctPictures(*payScreen, payIcons, "a pay row's mark");

    // The four tabs: four different pictures, each with its white glyph,
    // the selected one on its orange cell included.
    const auto giftScreen = gl::readPngFile((folder / "gift.png").string());
    ASSERT_TRUE(giftScreen);
    std::vector<DumpedView> tabs;
    for (int index = 0; index < 4; ++index) {
        const std::string id = "hv_tab_" + std::to_string(index);
        const auto found = viewsWithValue(folder / "gift.json", "id", id);
        ASSERT_EQ(found.size(), 1u) << id;
        EXPECT_GT(countWhere(pixelsUnder(*giftScreen, found[0]), nearWhite), 40u) << id << " shows no glyph";
        tabs.push_back(found[0]);
    }
    expectDistinctPictures(*giftScreen, tabs, "a tab");

    // The user page: switching account, which signs out, does not look like
    // the settings.
    const auto userScreen = gl::readPngFile((folder / "user.png").string());
    ASSERT_TRUE(userScreen);
    std::vector<DumpedView> userButtons;
    for (const char* id : { "hv_user_switch", "hv_user_setting" }) {
        const auto found = viewsWithValue(folder / "user.json", "id", id);
        ASSERT_EQ(found.size(), 1u) << id;
        userButtons.push_back(found[0]);
    }
    expectDistinctPictures(*userScreen, userButtons, "a user page button");

    // A coupon ticket: its rule lies along the ticket as a hairline, not
    // across it as a bar.
    const std::vector<DumpedView> tickets = viewsOfClass(folder / "coupon.json", "HVDiscountCouponListCell");
    ASSERT_FALSE(tickets.empty());
    const auto couponImages = imageViews(folder / "coupon.json");
    for (const DumpedView& ticket : tickets) {
        const auto rules = within(couponImages, ticket);
        ASSERT_EQ(rules.size(), 1u) << ticket.node.dump();
        EXPECT_LE(rules[0].height, 1.0) << "the rule stands across the ticket";
        EXPECT_GE(rules[0].width, ticket.width / 2);
    }

    // The alt-account page: the row in use, also the default, says
    // "当前登录" in the theme colour, and its default mark leaves the text
    // readable.
    const auto altScreen = gl::readPngFile((folder / "alt.png").string());
    ASSERT_TRUE(altScreen);
    const auto inUse = viewsWithValue(folder / "alt.json", "text", "当前登录");
    ASSERT_EQ(inUse.size(), 1u);
    const auto marks = viewsWhere(folder / "alt.json", [](const nlohmann::json& node) {
        return node.contains("image") && node["frame"][2] == 42.0 && node["frame"][3] == 42.0;
    });
    ASSERT_EQ(marks.size(), 1u) << "the default mark is not shown";
    EXPECT_GT(countWhere(pixelsUnder(*altScreen, marks[0]), themeOrange), 0u);
    // Over the row's green only the orange text may show: grey or white
    // there is a picture lying on it.
    EXPECT_GT(countWhere(pixelsUnder(*altScreen, inUse[0]), themeOrange), 50u);
    EXPECT_EQ(countWhere(pixelsUnder(*altScreen, inUse[0]), neutral), 0u) << "\"当前登录\" is covered";
}

// The scenario's new player passes the real-name form and reaches the page
// that offers its alt accounts: its "切换账号" button shows its icon and the
// whole title beside it.
TEST(GameClientImagesProgramTest, TheSwitchAccountButtonShowsItsIconAndItsWholeTitle)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    const fs::path folder = run.transcript().parent_path();
    const std::string drive = GameClientRun::newPlayerToAltAccountsSteps() + capture(run, "select");
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string(), "--web-engine", "hosted" });
    ASSERT_TRUE(
        waitUntil([&] { return fs::exists(folder / "select.json") || driveFailed(run); }, std::chrono::seconds(240)));
    ASSERT_TRUE(fs::exists(folder / "select.json")) << run.logText();
    EXPECT_EQ(run.stop(), 0);

    const auto screen = gl::readPngFile((folder / "select.png").string());
    ASSERT_TRUE(screen);
    const auto buttons = viewsWithValue(folder / "select.json", "text", "切换账号");
    ASSERT_EQ(buttons.size(), 1u);
    // The button draws its icon and title itself, both in the theme colour:
    // the icon fills its left end, and the title ends in the full height of
    // "号", not in the low dots of an ellipsis.
    const DumpedView& button = buttons[0];
    DumpedView iconEnd = button;
    iconEnd.width = 15;
    EXPECT_GT(countWhere(pixelsUnder(*screen, iconEnd), themeOrange), 10u) << "the icon is not shown";
    const double scale = screen->width / 812.0;
    int lastColumn = -1, top = screen->height, bottom = -1;
    for (int x = static_cast<int>((button.x + button.width) * scale) - 1; x >= button.x * scale; --x) {
        for (int y = static_cast<int>(button.y * scale); y < (button.y + button.height) * scale; ++y) {
            const uint8_t* p = &screen->pixels[(static_cast<size_t>(y) * screen->width + x) * 4];
            if (!themeOrange(p[0], p[1], p[2]))
                continue;
            if (lastColumn < 0)
                lastColumn = x;
            if (x > lastColumn - 6 * scale) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    ASSERT_GE(lastColumn, 0) << "the title is not drawn";
    EXPECT_GE((bottom - top) / scale, 7.0) << "the title ends in an ellipsis";
}

} // namespace gameclientimages
