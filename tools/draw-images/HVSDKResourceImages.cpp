// The platform SDK's images: line drawings and glyphs of the icon font on a
// clear ground in the SDK's theme colour or white, channel marks, separators
// and stamps, each drawn as what it depicts at the size its page lays it out.

#include "HVSDKResourceImages.h"

#include "IconFont.h"
#include "IconLooks.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kTheme[3] = { 0xFA / 255.0, 0xAF / 255.0, 0x3B / 255.0 };

void theme(cairo_t* cr, double alpha = 1)
{
    cairo_set_source_rgba(cr, kTheme[0], kTheme[1], kTheme[2], alpha);
}

void white(cairo_t* cr, double alpha = 1)
{
    cairo_set_source_rgba(cr, 1, 1, 1, alpha);
}

void pen(cairo_t* cr, double width)
{
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

// A chevron pointing in direction (dx, dy).
std::function<void(cairo_t*, double, double)> chevron(double dx, double dy)
{
    return [dx, dy](cairo_t* cr, double w, double h) {
        white(cr);
        pen(cr, w * 0.1);
        const double cx = w / 2, cy = h / 2, s = std::min(w, h) * 0.22;
        cairo_move_to(cr, cx - dx * s - dy * s * 1.6, cy - dy * s - dx * s * 1.6);
        cairo_line_to(cr, cx + dx * s, cy + dy * s);
        cairo_line_to(cr, cx - dx * s + dy * s * 1.6, cy - dy * s + dx * s * 1.6);
        cairo_stroke(cr);
    };
}

// An eye: open, the almond outline with its pupil; closed, the lower lid
// with three lashes.
std::function<void(cairo_t*, double, double)> eye(bool open)
{
    return [open](cairo_t* cr, double w, double h) {
        white(cr, 0.8);
        pen(cr, std::min(w, h) * 0.07);
        const double left = w * 0.18, right = w * 0.82, cy = h / 2;
        cairo_move_to(cr, left, cy);
        cairo_curve_to(cr, w * 0.35, h * 0.78, w * 0.65, h * 0.78, right, cy);
        if (open) {
            cairo_move_to(cr, left, cy);
            cairo_curve_to(cr, w * 0.35, h * 0.22, w * 0.65, h * 0.22, right, cy);
            cairo_stroke(cr);
            cairo_arc(cr, w / 2, cy, std::min(w, h) * 0.1, 0, 2 * std::numbers::pi);
            cairo_fill(cr);
            return;
        }
        for (const double x : { 0.32, 0.5, 0.68 }) {
            cairo_move_to(cr, w * x, h * 0.63);
            cairo_line_to(cr, w * (x + (x - 0.5) * 0.4), h * 0.76);
        }
        cairo_stroke(cr);
    };
}

void cross(cairo_t* cr, double w, double h)
{
    white(cr);
    pen(cr, std::min(w, h) * 0.09);
    cairo_move_to(cr, w * 0.28, h * 0.28);
    cairo_line_to(cr, w * 0.72, h * 0.72);
    cairo_move_to(cr, w * 0.72, h * 0.28);
    cairo_line_to(cr, w * 0.28, h * 0.72);
    cairo_stroke(cr);
}

void tick(cairo_t* cr, double w, double h)
{
    theme(cr);
    cairo_arc(cr, w / 2, h / 2, std::min(w, h) * 0.45, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    white(cr);
    pen(cr, std::min(w, h) * 0.1);
    cairo_move_to(cr, w * 0.27, h * 0.52);
    cairo_line_to(cr, w * 0.44, h * 0.68);
    cairo_line_to(cr, w * 0.74, h * 0.34);
    cairo_stroke(cr);
}

// The selected coupon's tag: the ticket's top-right corner folded over in
// the theme colour, with a white tick on it.
void cornerTick(cairo_t* cr, double w, double h)
{
    theme(cr);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, w, 0);
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    cairo_fill(cr);
    white(cr);
    pen(cr, std::min(w, h) * 0.08);
    cairo_move_to(cr, w * 0.5, h * 0.3);
    cairo_line_to(cr, w * 0.64, h * 0.42);
    cairo_line_to(cr, w * 0.86, h * 0.16);
    cairo_stroke(cr);
}

void ring(cairo_t* cr, double w, double h)
{
    white(cr, 0.8);
    pen(cr, std::min(w, h) * 0.08);
    cairo_arc(cr, w / 2, h / 2, std::min(w, h) * 0.4, 0, 2 * std::numbers::pi);
    cairo_stroke(cr);
}

void plus(cairo_t* cr, double w, double h)
{
    white(cr);
    pen(cr, std::min(w, h) * 0.09);
    cairo_move_to(cr, w / 2, h * 0.25);
    cairo_line_to(cr, w / 2, h * 0.75);
    cairo_move_to(cr, w * 0.25, h / 2);
    cairo_line_to(cr, w * 0.75, h / 2);
    cairo_stroke(cr);
}

void magnifier(cairo_t* cr, double w, double h)
{
    white(cr);
    pen(cr, std::min(w, h) * 0.08);
    cairo_arc(cr, w * 0.44, h * 0.44, std::min(w, h) * 0.2, 0, 2 * std::numbers::pi);
    cairo_move_to(cr, w * 0.59, h * 0.59);
    cairo_line_to(cr, w * 0.76, h * 0.76);
    cairo_stroke(cr);
}

void dot(cairo_t* cr, double w, double h)
{
    white(cr, 0.7);
    cairo_arc(cr, w / 2, h / 2, std::min(w, h) * 0.3, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
}

// A circular arrow: the replay button of the recorder's bar.
void replayArrow(cairo_t* cr, double w, double h)
{
    white(cr);
    const double r = std::min(w, h) * 0.32;
    pen(cr, std::min(w, h) * 0.09);
    cairo_arc(cr, w / 2, h / 2, r, -std::numbers::pi / 3, 3 * std::numbers::pi / 2);
    cairo_stroke(cr);
    // The head at the top, pointing right.
    cairo_move_to(cr, w / 2 + r * 0.45, h / 2 - r);
    cairo_line_to(cr, w / 2 - r * 0.15, h / 2 - r * 1.45);
    cairo_line_to(cr, w / 2 - r * 0.15, h / 2 - r * 0.55);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// Two upright bars: the pause button.
void pauseBars(cairo_t* cr, double w, double h)
{
    white(cr);
    roundedRectPath(cr, w * 0.28, h * 0.22, w * 0.14, h * 0.56, w * 0.04);
    roundedRectPath(cr, w * 0.58, h * 0.22, w * 0.14, h * 0.56, w * 0.04);
    cairo_fill(cr);
}

void themeDot(cairo_t* cr, double w, double h)
{
    theme(cr);
    cairo_arc(cr, w / 2, h / 2, std::min(w, h) * 0.3, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
}

// A filled panel with rounded corners (backgrounds and banners).
void panel(cairo_t* cr, double w, double h)
{
    theme(cr, 0.85);
    roundedRectPath(cr, 0, 0, w, h, std::min(w, h) * 0.1);
    cairo_fill(cr);
}

// The red packet's card: deep red with the rounded flap of its envelope in a
// lighter red and a gold rim along the flap.
void redPacketCard(cairo_t* cr, double w, double h)
{
    cairo_set_source_rgb(cr, 0.84, 0.2, 0.18);
    roundedRectPath(cr, 0, 0, w, h, w * 0.06);
    cairo_fill(cr);
    cairo_save(cr);
    roundedRectPath(cr, 0, 0, w, h, w * 0.06);
    cairo_clip(cr);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, 0, h * 0.36);
    cairo_curve_to(cr, w * 0.3, h * 0.46, w * 0.7, h * 0.46, w, h * 0.36);
    cairo_line_to(cr, w, 0);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.91, 0.29, 0.24);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.96, 0.78, 0.4);
    cairo_set_line_width(cr, w * 0.012);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// The red packet's gold coin with its text: "开" to open, "¥" while opening.
std::function<void(cairo_t*, double, double)> goldCoin(const char* text)
{
    return [text](cairo_t* cr, double w, double h) {
        const double r = std::min(w, h) / 2;
        cairo_set_source_rgb(cr, 0.96, 0.78, 0.4);
        cairo_arc(cr, w / 2, h / 2, r, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.85, 0.6, 0.2);
        cairo_set_line_width(cr, r * 0.08);
        cairo_arc(cr, w / 2, h / 2, r * 0.86, 0, 2 * std::numbers::pi);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.55, 0.16, 0.1);
        drawCentredText(cr, text, w / 2, h / 2, r * 0.95);
    };
}

// A circle of the given colour (avatars and placeholders).
std::function<void(cairo_t*, double, double)> disc(double r, double g, double b)
{
    return [=](cairo_t* cr, double w, double h) {
        cairo_set_source_rgba(cr, r, g, b, 1);
        cairo_arc(cr, w / 2, h / 2, std::min(w, h) / 2, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
        white(cr, 0.9);
        cairo_arc(cr, w / 2, h * 0.4, std::min(w, h) * 0.16, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
        cairo_arc(cr, w / 2, h * 0.92, std::min(w, h) * 0.32, std::numbers::pi, 2 * std::numbers::pi);
        cairo_fill(cr);
    };
}

// One frame of the loading spinner: twelve spokes, the brightest one turning
// a full circle over the 73 frames.
std::function<void(cairo_t*, double, double)> spinnerFrame(int frame, int frames)
{
    return [=](cairo_t* cr, double w, double h) {
        const double lead = 2 * std::numbers::pi * frame / frames;
        pen(cr, std::min(w, h) * 0.08);
        for (int spoke = 0; spoke < 12; ++spoke) {
            const double angle = lead - 2 * std::numbers::pi * spoke / 12;
            theme(cr, 1.0 - spoke / 13.0);
            cairo_move_to(cr, w / 2 + std::cos(angle) * w * 0.22, h / 2 + std::sin(angle) * h * 0.22);
            cairo_line_to(cr, w / 2 + std::cos(angle) * w * 0.42, h / 2 + std::sin(angle) * h * 0.42);
            cairo_stroke(cr);
        }
    };
}

// The HUD's icons: a white mark in a ring.
std::function<void(cairo_t*, double, double)> hudIcon(char mark)
{
    return [mark](cairo_t* cr, double w, double h) {
        white(cr);
        pen(cr, w * 0.06);
        cairo_arc(cr, w / 2, h / 2, w * 0.42, 0, 2 * std::numbers::pi);
        cairo_stroke(cr);
        if (mark == 'v') {
            cairo_move_to(cr, w * 0.3, h * 0.52);
            cairo_line_to(cr, w * 0.45, h * 0.66);
            cairo_line_to(cr, w * 0.71, h * 0.36);
        } else if (mark == 'x') {
            cairo_move_to(cr, w * 0.36, h * 0.36);
            cairo_line_to(cr, w * 0.64, h * 0.64);
            cairo_move_to(cr, w * 0.64, h * 0.36);
            cairo_line_to(cr, w * 0.36, h * 0.64);
        } else {
            // 'i' has its dot on top, '!' at the bottom.
            const double dotY = mark == 'i' ? 0.3 : 0.7;
            const double from = mark == 'i' ? 0.44 : 0.28;
            const double to = mark == 'i' ? 0.72 : 0.56;
            cairo_move_to(cr, w / 2, h * from);
            cairo_line_to(cr, w / 2, h * to);
            cairo_stroke(cr);
            cairo_arc(cr, w / 2, h * dotY, w * 0.04, 0, 2 * std::numbers::pi);
            cairo_fill(cr);
            return;
        }
        cairo_stroke(cr);
    };
}

} // namespace

void drawGameIconPlaceholder(cairo_t* context, double width, double height)
{
    glyphOnTile(0xEA28, { 1, 1, 1, 0.85 }, { 0.45, 0.45, 0.45 })(context, width, height);
}

void roundedRectPath(cairo_t* cr, double x, double y, double w, double h, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -std::numbers::pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, std::numbers::pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(cr, x + r, y + r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
    cairo_close_path(cr);
}

std::vector<DrawnImage> hvSDKResourceImages()
{
    const std::string b = "HVSDKResource.bundle/";
    const Rgba grey { 0.8, 0.8, 0.8 };
    const Rgba green { 0x20 / 255.0, 0xBF / 255.0, 0x6B / 255.0, 0.85 };
    const Rgba wechatGreen { 0x07 / 255.0, 0xC1 / 255.0, 0x60 / 255.0 };
    const Rgba qqBlue { 0x12 / 255.0, 0xB7 / 255.0, 0xF5 / 255.0 };
    // One row an image: its name, its size in points and what it shows.
    // Glyphs are the icon font's code points, named in the comments.
    std::vector<DrawnImage> images = {
        // Navigation.
        { b + "arrow_back", 30, 30, chevron(-1, 0) },
        { b + "arrow_left", 28, 28, chevron(-1, 0) },
        { b + "arrow_right", 28, 28, chevron(1, 0) },
        { b + "arrow_down_black", 16, 16, chevron(0, 1) },
        { b + "arrow_down", 32, 32, chevron(0, 1) },
        { b + "eye_open", 32, 32, eye(true) },
        { b + "eye_close", 32, 32, eye(false) },
        { b + "arrow_up", 32, 32, chevron(0, -1) },
        { b + "cell_arrow_right", 16, 16, chevron(1, 0) },
        { b + "notice_next_left", 19, 11.5, chevron(-1, 0) },
        { b + "notice_next_right", 19, 11.5, chevron(1, 0) },
        { b + "close", 36, 36, cross },
        { b + "white_close", 15, 15, cross },
        { b + "touch_close", 60, 60, cross },
        { b + "voice_exit", 30, 30, glyph(0xE9BA, kWhite, 0.8) },         // logout
        { b + "join_reject", 16, 16, cross },
        { b + "touch_point_del", 20, 20, cross },
        { b + "touch_point_delete", 18, 18, cross },
        { b + "touch_record_quit", 40, 40, glyph(0xEF71, kWhite, 0.8) },  // stop_circle
        // Check marks and boxes.
        { b + "select", 20, 20, tick },
        { b + "account_vaild", 22, 22, tick },
        { b + "join_accept", 16, 16, tick },
        { b + "touch_select", 20, 20, tick, false, b + "select" },
        { b + "coupon_select_tag", 24, 24, cornerTick },
        { b + "unselect", 20, 20, ring },
        { b + "unselect_circle", 20, 20, ring, false, b + "unselect" },
        { b + "touch_unselect", 20, 20, ring, false, b + "unselect" },
        { b + "account_invaild", 22, 22, cross },
        { b + "chat_create", 40, 40, plus },
        { b + "voice_add", 40, 40, plus, false, b + "chat_create" },
        { b + "chat_search", 40, 40, magnifier },
        { b + "voice_search", 40, 40, magnifier, false, b + "chat_search" },
        // The main panel: tabs (white, on the dark bar and on the selected
        // tab's orange), the user page's buttons, rows and balances.
        { b + "main_chat", 40, 40, glyph(0xE0B7, kWhite, 0.7) },        // chat
        { b + "main_gift", 40, 40, glyph(0xE8F6, kWhite, 0.7) },        // card_giftcard
        { b + "main_coin", 40, 40, glyph(0xE638, kWhite, 0.7) },        // confirmation_number
        { b + "main_user", 40, 40, glyph(0xE7FD, kWhite, 0.7) },        // person
        { b + "main_ptb", 40, 40, glyph(0xE8E0, kThemeColour) },        // toll
        { b + "main_account_switch", 40, 40, glyph(0xE9ED, kThemeColour, 0.8) }, // switch_account
        { b + "main_setting", 40, 40, glyph(0xE8B8, kThemeColour, 0.8) }, // settings
        { b + "main_trade_icon", 22, 22, glyph(0xEA12, kWhite) },        // storefront, on the orange banner
        { b + "main_trade_bg", 335, 80, panel },
        { b + "main_account", 40, 40, glyph(0xF02E, kThemeColour) },    // manage_accounts
        { b + "main_touch", 40, 40, glyph(0xE913, kThemeColour) },      // touch_app
        { b + "main_appbox", 40, 40, glyph(0xE5C3, kThemeColour) },     // apps
        { b + "main_realname", 40, 40, glyph(0xE8E8, kThemeColour) },   // verified_user
        { b + "main_notice", 40, 40, glyph(0xEF49, kThemeColour) },     // campaign
        { b + "main_game", 40, 40, glyph(0xEA28, kThemeColour) },       // sports_esports
        { b + "main_touch_edit", 40, 40, glyph(0xE429, kThemeColour) }, // tune
        { b + "service", 40, 40, glyph(0xF0E2, kThemeColour, 0.8) },   // support_agent
        { b + "switchuser", 12, 12, glyph(0xE8D4, kThemeColour) },      // swap_horiz
        { b + "alert_shake", 40, 40, glyph(0xE62D, kThemeColour) },     // vibration
        { b + "logo", 60, 60, glyphOnTile(0xEA28, kWhite, kThemeColour) },
        { b + "update_rocket", 40, 40, glyph(0xEB9B, kThemeColour) },   // rocket_launch
        // Gift packs: the month-card badge is a faint watermark under the
        // row's texts and button; the claimed stamp sits above the strip.
        { b + "monthcard_vip", 60, 60, glyph(0xE7AF, { kThemeColour.r, kThemeColour.g, kThemeColour.b, 0.35 }) },
        { b + "gift_received", 64, 36, stamp("已领取", green) },
        // Pay rows: each channel's mark with its initial.
        { b + "aliPay", 40, 40, mark("支", { 0x16 / 255.0, 0x77 / 255.0, 0xFF / 255.0 }) },
        { b + "wePay", 40, 40, mark("微", wechatGreen) },
        { b + "unionPay", 40, 40, mark("银", { 0xD7 / 255.0, 0x26 / 255.0, 0x2E / 255.0 }) },
        { b + "couponPay", 40, 40, mark("券", { 0xEB / 255.0, 0x5A / 255.0, 0x3C / 255.0 }) },
        { b + "coinPay", 40, 40, mark("币", kThemeColour) },
        // Coupons: the dashed rule above the scope line, and the explanation.
        { b + "coupon_line", 300, 1, dashedLine(grey) },
        { b + "coupon_explain", 40, 40, glyph(0xE8FD, kThemeColour, 0.8) }, // help_outline
        // Accounts: the default account's tag in its row's top-right corner.
        { b + "account_default", 42, 42, cornerTag("默认", kThemeColour) },
        // Service rows.
        { b + "service_qq", 30, 30, mark("Q", qqBlue) },
        { b + "service_qqgroup", 30, 30, mark("群", qqBlue) },
        { b + "service_wechat", 30, 30, mark("微", wechatGreen) },
        { b + "service_feedback", 30, 30, glyph(0xE87F, kThemeColour) }, // feedback
        // Chat and groups.
        { b + "chat_gf", 40, 40, glyph(0xEF76, kThemeColour) },          // verified
        { b + "chat_onTop", 40, 40, glyph(0xF10D, kThemeColour) },       // push_pin
        { b + "message_not_disturb", 40, 40, glyph(0xE7F6, kFaintWhite) }, // notifications_off
        { b + "chat_group_members", 40, 40, glyph(0xE7EF, kThemeColour) }, // group
        { b + "chat_group_instroduct", 40, 40, glyph(0xE873, kThemeColour) }, // description
        { b + "chat_nav_help", 40, 40, glyph(0xE887, kWhite, 0.8) },     // help
        { b + "chat_more", 40, 40, glyph(0xE5D3, kWhite, 0.8) },         // more_horiz
        { b + "chat_notice", 40, 40, glyph(0xE7F4, kWhite, 0.8) },       // notifications
        { b + "chat_newMessage", 40, 40, glyph(0xF189, kThemeColour) },  // mark_chat_unread
        { b + "packet_bj", 280, 360, redPacketCard },
        { b + "packet_open", 40, 40, goldCoin("开") },
        { b + "packet_qb", 40, 40, goldCoin("¥") },
        { b + "level_pk", 60, 40, caption("VS", kThemeColour) },
        { b + "level_winner_left", 40, 40, turnedGlyph(0xEA23, kThemeColour, -15) }, // emoji_events
        { b + "level_winner_right", 40, 40, turnedGlyph(0xEA23, kThemeColour, 15) },
        { b + "placeholder_image", 40, 40, disc(0.6, 0.6, 0.6) },
        // Touch tools.
        { b + "touch_dot", 12, 12, dot },
        { b + "touch_dot_sel", 12, 12, themeDot },
        { b + "voice_slider", 20, 20, themeDot },
        { b + "touch_point_bg", 60, 60, themeDot },
        { b + "touch_bar_add", 22, 22, plus },
        { b + "touch_bar_play", 22, 22, chevron(1, 0) },
        { b + "touch_bar_setting", 22, 22, glyph(0xE8B8, kWhite, 0.8) },   // settings
        { b + "touch_record_replay", 22, 22, replayArrow },
        { b + "touch_bar_pause", 22, 22, pauseBars },
        { b + "touch_pause", 26, 26, glyph(0xE036, kWhite) },              // pause_circle_outline
        { b + "touch_edit", 40, 40, glyph(0xE3C9, kThemeColour) },         // edit
        { b + "touch_point_move", 40, 40, glyph(0xE89F, kWhite) },         // open_with
        { b + "touch_arrow_down", 40, 40, glyph(0xE5DB, kWhite) },         // arrow_downward
        { b + "touch_tipbubble", 40, 40, glyph(0xE0CA, kThemeColour) },    // chat_bubble
        { b + "video_play", 40, 40, glyph(0xE038, kWhite) },               // play_circle_filled
        { b + "video_pause", 40, 40, glyph(0xE035, kWhite) },              // pause_circle_filled
        { b + "video_replay", 40, 40, glyph(0xE9D8, kWhite) },             // replay_circle_filled
        { b + "screen_record", 40, 40, glyph(0xE04B, kWhite) },            // videocam
        { b + "screen_touch", 40, 40, glyph(0xE762, kWhite) },             // ads_click
        // Voice rooms.
        { b + "voice_message", 40, 40, glyph(0xE029, kWhite, 0.8) },       // mic
        { b + "voice_setting", 40, 40, glyph(0xE8C8, kWhite, 0.8) },       // settings_voice
        { b + "voice_anchor_lock", 40, 40, glyph(0xE897, kWhite, 0.8) },   // lock
        { b + "voice_anchor_unlock", 40, 40, glyph(0xE898, kWhite, 0.8) }, // lock_open
        { b + "voice_house", 40, 40, glyph(0xE88A, kThemeColour) },        // home
        // Empty lists.
        { b + "empty_icon/nodata_empty", 120, 100, glyph(0xE156, kFaintWhite, 0.8) },   // inbox
        { b + "empty_icon/coupon_empty", 120, 100, glyph(0xE53F, kFaintWhite, 0.8) },   // local_activity
        { b + "empty_icon/gift_empty", 120, 100, glyph(0xE8B1, kFaintWhite, 0.8) },     // redeem
        { b + "empty_icon/notice_empty", 120, 100, glyph(0xEF49, kFaintWhite, 0.8) },   // campaign
        { b + "empty_icon/record_empty", 120, 100, glyph(0xEF6E, kFaintWhite, 0.8) },   // receipt_long
        // The HUD and the real-name states.
        { b + "progress/hv_hud_success", 36, 36, hudIcon('v') },
        { b + "progress/hv_hud_error", 36, 36, hudIcon('x') },
        { b + "progress/hv_hud_info", 36, 36, hudIcon('i') },
        { b + "progress/hv_hud_warning", 36, 36, hudIcon('!') },
        { b + "realname_audit_success", 60, 60, hudIcon('v') },
        { b + "realname_audit_auditting", 60, 60, hudIcon('i') },
        { b + "realname_audit_fail", 60, 60, hudIcon('x') },
        // Avatars and their placeholders.
        { b + "hv_suspension_icon", 50, 50, disc(kTheme[0], kTheme[1], kTheme[2]) },
        { b + "gameIcon_hold", 60, 60, drawGameIconPlaceholder },
    };
    const double avatarColours[6][3] = { { 0.85, 0.26, 0.46 }, { 0.86, 0.44, 0.21 }, { 0.81, 0.35, 0.35 },
        { 0.53, 0.4, 0.75 }, { 0.03, 0.78, 0.71 }, { 0.27, 0.64, 0.91 } };
    for (int i = 0; i < 6; ++i) {
        const auto& c = avatarColours[i];
        images.push_back({ b + "chat_group_avatar_" + std::to_string(i + 1), 40, 40, disc(c[0], c[1], c[2]) });
    }
    // The refresh controls read the loading frames by their plain names and
    // show them at 0.3 of their size.
    constexpr int kLoadingFrames = 73;
    for (int frame = 0; frame < kLoadingFrames; ++frame) {
        images.push_back({ b + "loading/loading_" + std::to_string(frame), 100, 100,
            spinnerFrame(frame, kLoadingFrames), true });
    }
    return images;
}
