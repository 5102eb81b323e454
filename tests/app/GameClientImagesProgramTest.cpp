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
#include <utility>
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
    // The user page's grid: each cell of a later row stands under a cell of
    // the first row.
    const auto cells = viewsOfClass(folder / "user.json", "HVUserPageCell");
    ASSERT_GT(cells.size(), 3u);
    for (const DumpedView& cell : cells) {
        if (cell.y == cells[0].y)
            continue;
        EXPECT_TRUE(std::any_of(cells.begin(), cells.end(), [&](const DumpedView& top) {
            return top.y == cells[0].y && std::abs(top.x - cell.x) < 0.01;
        })) << "a cell out of the columns: " << cell.node.dump();
    }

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

// Drive steps that picture a toast while it shows, whatever the machine's
// load: once its text shows whole (its fade-in over), the view tree at once
// and, at the next refresh, the screen that refresh presented. Nothing
// takes the toast away within a refresh, so both hold it.
std::string captureToast(const GameClientRun& run, const std::string& name, const std::string& text)
{
    const fs::path folder = run.transcript().parent_path();
    return R"({"after": 1, "wait": {"opaque": ")" + text + R"(", "frames": 3600}})" "\n"
        + R"({"after": 0, "dump": ")" + (folder / (name + ".json")).string() + "\"}\n"
        + R"({"after": 1, "snapshot": ")" + (folder / (name + ".png")).string() + "\"}\n";
}

// The top of the keyboard in a dump (the screen's height when none shows).
double keyboardTop(const fs::path& dump)
{
    const auto keyboards = viewsOfClass(dump, "KeyboardWindow");
    return keyboards.empty() ? 375 : keyboards[0].y;
}

// The new player meets the real-name form as run.sh starts the stand-ins and
// edits it: the warning for a missing name shows whole above the keyboard
// the name field raises while it shows; the policy card opened from the
// notice's link, once the return key has put the keyboard away from over
// it, and the success toast of a form sent the same way show whole on the
// screen; the card's "确定" is drawn and closes the card when tapped. Then the
// alt-account rows name their account without a stray mark, and the
// advert's close button shows its ×.
TEST(GameClientImagesProgramTest, ToastsAndThePolicyCardShowOverAnEditedFormAndPostLoginPicturesDepictTheirThings)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    const fs::path folder = run.transcript().parent_path();
    std::string drive = GameClientRun::phoneLoginSteps("13800138002")
        + R"({"after": 1, "wait": {"text": "确定提交", "frames": 3600}})" "\n"
          R"({"after": 60, "tap": {"text": "确定提交"}})" "\n"
          R"({"after": 5, "tap": {"id": "hv_real_name"}})" "\n"
        + captureToast(run, "warning", "请填写真实姓名！")
        + R"({"after": 1, "wait": {"gone": "请填写真实姓名！", "frames": 600}})" "\n"
          R"({"after": 5, "tap": {"id": "hv_id_card"}})" "\n"
          R"({"after": 5, "key": "return"})" "\n"
          R"({"after": 20, "tap": {"link": "privacy://"}})" "\n"
          R"({"after": 1, "wait": {"text": "实行网络游戏用户账号实名注册", "frames": 600}})" "\n"
        + capture(run, "policy")
        + R"({"after": 5, "tap": {"text": "确定"}})" "\n"
          R"({"after": 1, "wait": {"gone": "实行网络游戏用户账号实名注册", "frames": 600}})" "\n"
          R"({"after": 30, "tap": {"id": "hv_real_name"}})" "\n"
          R"({"after": 5, "type": "张三"})" "\n"
          R"({"after": 5, "tap": {"id": "hv_id_card"}})" "\n"
          R"({"after": 5, "type": "110101199001011234"})" "\n"
          R"({"after": 5, "key": "return"})" "\n"
          R"({"after": 20, "tap": {"text": "确定提交"}})" "\n"
        + captureToast(run, "success", "认证成功")
        + R"({"after": 1, "wait": {"text": "选择以下小号登录", "frames": 3600}})" "\n"
        + capture(run, "select")
        + R"({"after": 30, "tap": {"text": "子账号： new_alt1"}})" "\n"
          R"({"after": 1, "wait": {"text": "今日不再提醒", "frames": 3600}})" "\n"
        + capture(run, "notice")
        + R"({"after": 30, "tap": {"id": "hv_panel_close"}})" "\n"
          R"({"after": 1, "wait": {"gone": "今日不再提醒", "frames": 3600}})" "\n"
        + capture(run, "advert");
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string(), "--web-engine", "hosted" });
    ASSERT_TRUE(
        waitUntil([&] { return fs::exists(folder / "advert.json") || driveFailed(run); }, std::chrono::seconds(300)));
    ASSERT_TRUE(fs::exists(folder / "advert.json")) << run.logText();
    EXPECT_EQ(run.stop(), 0);
    gameclienttest::keepSnapshots({ folder / "warning.png", folder / "policy.png", folder / "success.png",
        folder / "select.png", folder / "notice.png", folder / "advert.png" });

    // Each toast lies whole above the keyboard (the screen's foot once it is
    // down), its orange text drawn.
    struct Toast {
        const char* name;
        const char* text;
        bool keyboardUp;
    };
    for (const auto& [name, text, keyboardUp] : { Toast { "warning", "请填写真实姓名！", true }, Toast { "success", "认证成功", false } }) {
        SCOPED_TRACE(name);
        const fs::path dump = folder / (std::string(name) + ".json");
        const auto screen = gl::readPngFile((folder / (std::string(name) + ".png")).string());
        ASSERT_TRUE(screen);
        EXPECT_EQ(viewsOfClass(dump, "KeyboardWindow").empty(), !keyboardUp);
        const auto labels = viewsWithValue(dump, "text", text);
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_LE(labels[0].y + labels[0].height, keyboardTop(dump)) << labels[0].node.dump();
        EXPECT_GT(countWhere(pixelsUnder(*screen, labels[0]), themeOrange), 30u);
    }

    // The card came with the keyboard gone, its button drawn in its orange.
    const auto policy = gl::readPngFile((folder / "policy.png").string());
    ASSERT_TRUE(policy);
    EXPECT_TRUE(viewsOfClass(folder / "policy.json", "KeyboardWindow").empty()) << "the keyboard covers the card";
    const auto confirm = viewsWithValue(folder / "policy.json", "text", "确定");
    ASSERT_EQ(confirm.size(), 1u);
    EXPECT_LE(confirm[0].y + confirm[0].height, 375);
    EXPECT_GT(countWhere(pixelsUnder(*policy, confirm[0]), [](int r, int g, int b) {
        return r > 220 && g > 110 && g < 180 && b < 60;
    }),
        500u);

    // The alt-account row starts with its nickname: no glyph stands before
    // it in the row.
    const auto names = viewsWithValue(folder / "select.json", "text", "新手");
    ASSERT_EQ(names.size(), 1u) << "the row's first line is not the nickname alone";

    // The notice page's "今日不再提醒" shows its whole ring, which its
    // spacing moves past the button's left edge, and the whole of its title,
    // moved past the right edge: the ring's light grey left of the frame,
    // the title's orange right of it.
    const auto notice = gl::readPngFile((folder / "notice.png").string());
    ASSERT_TRUE(notice);
    const auto remind = viewsWithValue(folder / "notice.json", "text", "今日不再提醒");
    ASSERT_EQ(remind.size(), 1u);
    DumpedView leftOfIt = remind[0];
    leftOfIt.x -= 4;
    leftOfIt.width = 4;
    DumpedView rightOfIt = remind[0];
    rightOfIt.x += rightOfIt.width;
    rightOfIt.width = 4;
    EXPECT_GT(countWhere(pixelsUnder(*notice, leftOfIt), neutral), 4u) << "the ring is cut";
    EXPECT_GT(countWhere(pixelsUnder(*notice, rightOfIt), themeOrange), 4u) << "the end of 醒 is cut";

    // The advert's close button: a light cross on a patch that darkens the
    // orange picture under it.
    const auto advert = gl::readPngFile((folder / "advert.png").string());
    ASSERT_TRUE(advert);
    const auto closes = viewsWithValue(folder / "advert.json", "id", "hv_advert_close");
    ASSERT_EQ(closes.size(), 1u);
    const std::vector<uint32_t> close = pixelsUnder(*advert, closes[0]);
    EXPECT_GT(countWhere(close, nearWhite), 20u) << "no cross";
    EXPECT_GT(countWhere(close, [](int r, int g, int) { return r < 150 && g < 110; }), 20u) << "no patch";
}

// The demo player opens the customer-service page from the panel's side
// button: the official account's code is a QR code (many black and white
// modules), not a flat square.
TEST(GameClientImagesProgramTest, TheServicePageShowsTheOfficialAccountsQrCode)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    const fs::path folder = run.transcript().parent_path();
    const std::string drive = GameClientRun::platformLoginSteps() + GameClientRun::openPanelAfterLoginSteps()
        + R"({"after": 30, "tap": {"text": "客\n服"}})" "\n"
          R"({"after": 1, "wait": {"text": "复制公众号并关注", "frames": 3600}})" "\n"
        + capture(run, "service");
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string() });
    ASSERT_TRUE(
        waitUntil([&] { return fs::exists(folder / "service.json") || driveFailed(run); }, std::chrono::seconds(240)));
    ASSERT_TRUE(fs::exists(folder / "service.json")) << run.logText();
    EXPECT_EQ(run.stop(), 0);
    gameclienttest::keepSnapshots({ folder / "service.png" });

    const auto screen = gl::readPngFile((folder / "service.png").string());
    ASSERT_TRUE(screen);
    const auto codes = viewsWithValue(folder / "service.json", "id", "hv_service_qrcode");
    ASSERT_EQ(codes.size(), 1u);
    const std::vector<uint32_t> pixels = pixelsUnder(*screen, codes[0]);
    const size_t dark = countWhere(pixels, [](int r, int g, int b) { return r < 60 && g < 60 && b < 60; });
    const size_t light = countWhere(pixels, nearWhite);
    EXPECT_GT(dark, pixels.size() / 5) << "no dark modules";
    EXPECT_GT(light, pixels.size() / 5) << "no light modules";
}

// The demo player opens the coupon picker from the pay page and its rules:
// the overlay's blur leaves the tickets behind it as shapes only, no line of
// their text readable between the rules' lines.
TEST(GameClientImagesProgramTest, TheCouponRulesOverlayHidesTheTicketsBehindIt)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    const fs::path folder = run.transcript().parent_path();
    const std::string drive = GameClientRun::platformLoginSteps()
        + R"({"after": 1, "wait": {"text": "确定支付", "frames": 3600}})" "\n"
          R"({"after": 60, "tap": {"id": "hv_pay_coupon"}})" "\n"
          R"({"after": 1, "wait": {"text": "全平台5元券", "frames": 3600}})" "\n"
        + capture(run, "tickets")
        + R"({"after": 5, "tap": {"id": "hv_coupon_explain"}})" "\n"
          R"({"after": 1, "wait": {"text": "优惠券说明", "frames": 600}})" "\n"
        + capture(run, "rules");
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string() });
    ASSERT_TRUE(
        waitUntil([&] { return fs::exists(folder / "rules.json") || driveFailed(run); }, std::chrono::seconds(240)));
    ASSERT_TRUE(fs::exists(folder / "rules.json")) << run.logText();
    EXPECT_EQ(run.stop(), 0);
    gameclienttest::keepSnapshots({ folder / "tickets.png", folder / "rules.png" });

    const auto tickets = gl::readPngFile((folder / "tickets.png").string());
    const auto rules = gl::readPngFile((folder / "rules.png").string());
    ASSERT_TRUE(tickets && rules);
    // A ticket's title, sharp before the overlay, has no sharp edge under it.
    const auto titles = viewsWithValue(folder / "tickets.json", "text", "全平台5元券");
    ASSERT_FALSE(titles.empty());
    const auto edges = [](const std::vector<uint32_t>& pixels, int width) {
        int widest = 0;
        for (size_t i = 0; i + 1 < pixels.size(); ++i) {
            if ((i + 1) % static_cast<size_t>(width) == 0)
                continue;
            widest = std::max(widest, std::abs(static_cast<int>(pixels[i] & 0xFF) - static_cast<int>(pixels[i + 1] & 0xFF)));
        }
        return widest;
    };
    const double scale = rules->width / 812.0;
    const int width = static_cast<int>((titles[0].x + titles[0].width) * scale) - static_cast<int>(titles[0].x * scale);
    EXPECT_GT(edges(pixelsUnder(*tickets, titles[0]), width), 100) << "the title was not drawn before";
    const auto overlays = viewsOfClass(folder / "rules.json", "HVDiscountCouponExplainView");
    ASSERT_EQ(overlays.size(), 1u);
    EXPECT_FALSE(within(viewsOfClass(folder / "rules.json", "VisualEffectView"), overlays[0]).empty())
        << "the overlay has no blur";
    EXPECT_LT(edges(pixelsUnder(*rules, titles[0]), width), 100) << "the ticket's title reads through the overlay";
}

// The new player, on the page that offers its alt accounts, opens "+ 增加小号"
// and confirms a name that is not Chinese: the warning shows beside the
// alert, which follows the keyboard, leaving its title, the typed name and
// its buttons in sight, drawn as they were.
TEST(GameClientImagesProgramTest, ARefusedNamesToastShowsBesideTheAddAlert)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    const fs::path folder = run.transcript().parent_path();
    const std::string drive = GameClientRun::newPlayerToAltAccountsSteps()
        + R"({"after": 60, "tap": {"text": "+ 增加小号"}})" "\n"
          R"({"after": 1, "wait": {"text": "取消", "frames": 3600}})" "\n"
          R"({"after": 60, "type": "abc"})" "\n"
          R"({"after": 5, "tap": {"text": "确定"}})" "\n"
        + captureToast(run, "refused", "小号名需2～6位中文字符！");
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string(), "--web-engine", "hosted" });
    ASSERT_TRUE(
        waitUntil([&] { return fs::exists(folder / "refused.png") || driveFailed(run); }, std::chrono::seconds(300)));
    ASSERT_TRUE(fs::exists(folder / "refused.png")) << run.logText();
    EXPECT_EQ(run.stop(), 0);
    gameclienttest::keepSnapshots({ folder / "refused.png" });

    const fs::path dump = folder / "refused.json";
    const auto screen = gl::readPngFile((folder / "refused.png").string());
    ASSERT_TRUE(screen);
    EXPECT_FALSE(viewsOfClass(dump, "KeyboardWindow").empty()) << "the keyboard went down";
    const auto alerts = viewsOfClass(dump, "HVAlertView");
    ASSERT_EQ(alerts.size(), 1u);
    const auto toasts = viewsWithValue(dump, "text", "小号名需2～6位中文字符！");
    ASSERT_EQ(toasts.size(), 1u);
    const DumpedView& alert = alerts[0];
    const DumpedView& toast = toasts[0];
    const bool apart = toast.x >= alert.x + alert.width || toast.x + toast.width <= alert.x
        || toast.y >= alert.y + alert.height || toast.y + toast.height <= alert.y;
    EXPECT_TRUE(apart) << "the toast " << toast.node["frame"].dump() << " lies on the alert "
                       << alert.node["frame"].dump();
    EXPECT_LE(toast.y + toast.height, keyboardTop(dump));
    EXPECT_GT(countWhere(pixelsUnder(*screen, toast), themeOrange), 30u) << "the toast's text is not drawn";
    // The alert's title, the typed name and both buttons still show their
    // light text.
    for (const char* text : { "增加小号", "abc", "取消", "确定" }) {
        const auto found = within(viewsWithValue(dump, "text", text), alert);
        ASSERT_EQ(found.size(), 1u) << text;
        EXPECT_GT(countWhere(pixelsUnder(*screen, found[0]), [](int r, int g, int b) {
            return std::max({ r, g, b }) > 150;
        }),
            10u) << text << " is covered";
    }
}

} // namespace gameclientimages
