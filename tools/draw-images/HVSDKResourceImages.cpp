// The platform SDK's images: simple line icons on a clear ground in the SDK's
// theme colour or white, so that every page has the picture it names.

#include "HVSDKResourceImages.h"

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

// A tile: a rounded square outline in the theme colour around a filled dot;
// the SDK's icon for names without a drawing of their own.
void tile(cairo_t* cr, double w, double h)
{
    theme(cr);
    pen(cr, std::min(w, h) * 0.07);
    const double inset = std::min(w, h) * 0.12;
    roundedRectPath(cr, inset, inset, w - 2 * inset, h - 2 * inset, std::min(w, h) * 0.18);
    cairo_stroke(cr);
    cairo_arc(cr, w / 2, h / 2, std::min(w, h) * 0.12, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
}

// A filled panel with rounded corners (backgrounds and banners).
void panel(cairo_t* cr, double w, double h)
{
    theme(cr, 0.85);
    roundedRectPath(cr, 0, 0, w, h, std::min(w, h) * 0.1);
    cairo_fill(cr);
}

// The empty-state picture: an open box.
void emptyBox(cairo_t* cr, double w, double h)
{
    white(cr, 0.5);
    pen(cr, w * 0.025);
    cairo_move_to(cr, w * 0.2, h * 0.45);
    cairo_line_to(cr, w * 0.2, h * 0.85);
    cairo_line_to(cr, w * 0.8, h * 0.85);
    cairo_line_to(cr, w * 0.8, h * 0.45);
    cairo_close_path(cr);
    cairo_move_to(cr, w * 0.2, h * 0.45);
    cairo_line_to(cr, w * 0.35, h * 0.2);
    cairo_line_to(cr, w * 0.65, h * 0.2);
    cairo_line_to(cr, w * 0.8, h * 0.45);
    cairo_stroke(cr);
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
    std::vector<DrawnImage> images = {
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
        { b + "voice_exit", 30, 30, cross },
        { b + "join_reject", 16, 16, cross },
        { b + "touch_point_del", 20, 20, cross },
        { b + "touch_point_delete", 18, 18, cross },
        { b + "touch_record_quit", 40, 40, cross },
        { b + "select", 20, 20, tick },
        { b + "account_vaild", 22, 22, tick },
        { b + "join_accept", 16, 16, tick },
        { b + "touch_select", 20, 20, tick },
        { b + "coupon_select_tag", 24, 24, tick },
        { b + "unselect", 20, 20, ring },
        { b + "unselect_circle", 20, 20, ring },
        { b + "touch_unselect", 20, 20, ring },
        { b + "account_invaild", 22, 22, cross },
        { b + "chat_create", 40, 40, plus },
        { b + "voice_add", 40, 40, plus },
        { b + "chat_search", 40, 40, magnifier },
        { b + "voice_search", 40, 40, magnifier },
        { b + "touch_dot", 12, 12, dot },
        { b + "touch_dot_sel", 12, 12, themeDot },
        { b + "voice_slider", 20, 20, themeDot },
        { b + "touch_point_bg", 60, 60, themeDot },
        { b + "touch_bar_add", 22, 22, plus },
        { b + "touch_bar_play", 22, 22, chevron(1, 0) },
        { b + "touch_bar_setting", 22, 22, dot },
        { b + "touch_record_replay", 22, 22, replayArrow },
        { b + "touch_bar_pause", 22, 22, pauseBars },
        { b + "touch_pause", 26, 26, ring },
        { b + "empty_icon/nodata_empty", 120, 100, emptyBox },
        { b + "empty_icon/coupon_empty", 120, 100, emptyBox },
        { b + "empty_icon/gift_empty", 120, 100, emptyBox },
        { b + "empty_icon/notice_empty", 120, 100, emptyBox },
        { b + "empty_icon/record_empty", 120, 100, emptyBox },
        { b + "progress/hv_hud_success", 36, 36, hudIcon('v') },
        { b + "progress/hv_hud_error", 36, 36, hudIcon('x') },
        { b + "progress/hv_hud_info", 36, 36, hudIcon('i') },
        { b + "progress/hv_hud_warning", 36, 36, hudIcon('!') },
        { b + "realname_audit_success", 60, 60, hudIcon('v') },
        { b + "realname_audit_auditting", 60, 60, hudIcon('i') },
        { b + "realname_audit_fail", 60, 60, hudIcon('x') },
        { b + "hv_suspension_icon", 50, 50, disc(kTheme[0], kTheme[1], kTheme[2]) },
        { b + "gameIcon_hold", 60, 60, disc(0.45, 0.45, 0.45) },
        { b + "account_default", 60, 60, disc(0.55, 0.55, 0.55) },
        { b + "main_trade_bg", 335, 80, panel },
        { b + "packet_bj", 280, 360, panel },
        { b + "level_pk", 60, 40, panel },
        { b + "coupon_line", 2, 60, panel },
        { b + "service_qq", 30, 30, tile },
        { b + "service_qqgroup", 30, 30, tile },
        { b + "service_wechat", 30, 30, tile },
        { b + "service_feedback", 30, 30, tile },
    };
    const char* tiles[] = { "service", "logo", "update_rocket", "switchuser", "coupon_explain", "alert_shake",
        "main_chat", "main_gift", "main_coin", "main_user", "main_ptb", "main_account_switch", "main_setting",
        "main_trade_icon", "main_account", "main_touch", "main_appbox", "main_realname", "main_notice", "main_game",
        "main_touch_edit", "monthcard_vip", "gift_received", "chat_gf", "chat_onTop", "message_not_disturb",
        "chat_group_members", "chat_group_instroduct", "chat_nav_help", "chat_more", "chat_notice", "chat_newMessage", "packet_open",
        "packet_qb", "level_winner_left", "level_winner_right", "touch_edit", "touch_point_move", "touch_arrow_down",
        "touch_tipbubble", "video_play", "video_replay", "screen_record", "screen_touch",
        "voice_message", "voice_setting", "voice_anchor_lock", "voice_anchor_unlock",
        "voice_house" };
    for (const char* name : tiles)
        images.push_back({ b + name, 40, 40, tile });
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
