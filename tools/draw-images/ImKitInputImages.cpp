/*
 * Builds the list of the chat input's pictures by joining small symbol functions to shared
 * backgrounds. barButton and moreItem each return a function that paints the background, sets the
 * colour and line width, and then calls the symbol, which draws with whatever pen it was left. The
 * emoji come from a table of looks instead, one face routine serving every row, and the row's
 * position gives the file its number. Nothing is painted here; the caller runs the functions
 * later, at each scale.
 */
#include "ImKitInputImages.h"

#include <cairo.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr double kInputTau = 2 * std::numbers::pi;

// A round outline button of the bar, white or (pressed) the theme orange,
// with its symbol drawn by `symbol` inside.
std::function<void(cairo_t*, double, double)> barButton(
    bool pressed, std::function<void(cairo_t*, double, double)> symbol)
{
    // The symbol is copied into the returned function, so the button does not depend on the caller
    // keeping its argument.
    return [=](cairo_t* cr, double w, double h) {
        // The colour chosen here also colours the symbol, because the symbols set none of their
        // own; this is how one symbol serves both the normal and the pressed button.
        if (pressed)
            cairo_set_source_rgb(cr, 0.98, 0.69, 0.23);
        else
            cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
        // The ring stays inside the picture: its radius of 0.44 plus half the line makes 0.47 of
        // the width, or 14.1 points from the centre of a 30-point button.
        cairo_set_line_width(cr, w * 0.06);
        cairo_arc(cr, w / 2, h / 2, w * 0.44, 0, kInputTau);
        cairo_stroke(cr);
        symbol(cr, w, h);
    };
}

void smileSymbol(cairo_t* cr, double w, double h)
{
    // Each eye is filled before the next arc begins. The fill clears the path, so no line joins
    // one shape to the next.
    cairo_arc(cr, w * 0.37, h * 0.4, w * 0.05, 0, kInputTau);
    cairo_fill(cr);
    cairo_arc(cr, w * 0.63, h * 0.4, w * 0.05, 0, kInputTau);
    cairo_fill(cr);
    // Angles grow clockwise because y points down, so the arc from 27 to 153 degrees passes below
    // its centre and curves as a smile.
    cairo_arc(cr, w / 2, h * 0.5, w * 0.2, 0.15 * std::numbers::pi, 0.85 * std::numbers::pi);
    cairo_stroke(cr);
}

void keyboardSymbol(cairo_t* cr, double w, double h)
{
    cairo_rectangle(cr, w * 0.24, h * 0.32, w * 0.52, h * 0.36);
    cairo_stroke(cr);
    for (int row = 0; row < 2; ++row) {
        // The eight keys are separate closed rectangles in one path, filled together after the
        // loops. The last column ends at 0.68 of the width, inside the outline's right side at
        // 0.76.
        for (int key = 0; key < 4; ++key)
            cairo_rectangle(cr, w * (0.3 + key * 0.11), h * (0.39 + row * 0.1), w * 0.05, h * 0.05);
    }
    cairo_fill(cr);
}

void plusSymbol(cairo_t* cr, double w, double h)
{
    // Both bars go into one stroke so that their crossing is painted once; two strokes in the
    // translucent white would leave a brighter square in the middle.
    cairo_move_to(cr, w * 0.3, h / 2);
    cairo_line_to(cr, w * 0.7, h / 2);
    cairo_move_to(cr, w / 2, h * 0.3);
    cairo_line_to(cr, w / 2, h * 0.7);
    cairo_stroke(cr);
}

// An item of the more panel: a white symbol on a rounded dark tile.
std::function<void(cairo_t*, double, double)> moreItem(std::function<void(cairo_t*, double, double)> symbol)
{
    return [=](cairo_t* cr, double w, double h) {
        roundedRectPath(cr, 0, 0, w, h, w * 0.18);
        cairo_set_source_rgb(cr, 0.25, 0.25, 0.27);
        cairo_fill(cr);
        // The pen is set after the tile is filled, since the symbol inherits it and would
        // otherwise be drawn in the tile's own dark grey.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, w * 0.04);
        symbol(cr, w, h);
    };
}

void pictureSymbol(cairo_t* cr, double w, double h)
{
    cairo_rectangle(cr, w * 0.25, h * 0.3, w * 0.5, h * 0.4);
    cairo_stroke(cr);
    // The hill's base lies at 0.66 of the height, just above the frame's lower side at 0.7.
    cairo_move_to(cr, w * 0.28, h * 0.66);
    cairo_line_to(cr, w * 0.42, h * 0.48);
    cairo_line_to(cr, w * 0.52, h * 0.58);
    cairo_line_to(cr, w * 0.6, h * 0.5);
    cairo_line_to(cr, w * 0.72, h * 0.66);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void cameraSymbol(cairo_t* cr, double w, double h)
{
    cairo_rectangle(cr, w * 0.25, h * 0.35, w * 0.5, h * 0.35);
    // The finder's bump ends at 0.35 of the height, exactly where the body starts, so the two
    // outlines share an edge.
    cairo_rectangle(cr, w * 0.4, h * 0.29, w * 0.2, h * 0.06);
    cairo_stroke(cr);
    // The lens needs its own stroke: added to the path above, the arc would be joined to the last
    // rectangle by a line.
    cairo_arc(cr, w / 2, h * 0.52, w * 0.1, 0, kInputTau);
    cairo_stroke(cr);
}

void videoSymbol(cairo_t* cr, double w, double h)
{
    cairo_rectangle(cr, w * 0.24, h * 0.35, w * 0.36, h * 0.3);
    cairo_stroke(cr);
    // The wedge starts at 0.62 of the width, where the body's outline ends: its side at 0.6 plus
    // half of the 0.04 line set by moreItem.
    cairo_move_to(cr, w * 0.62, h * 0.45);
    cairo_line_to(cr, w * 0.76, h * 0.36);
    cairo_line_to(cr, w * 0.76, h * 0.64);
    cairo_line_to(cr, w * 0.62, h * 0.55);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void fileSymbol(cairo_t* cr, double w, double h)
{
    cairo_move_to(cr, w * 0.32, h * 0.25);
    cairo_line_to(cr, w * 0.58, h * 0.25);
    // This slanting side cuts off the top right corner of the page.
    cairo_line_to(cr, w * 0.68, h * 0.35);
    cairo_line_to(cr, w * 0.68, h * 0.75);
    cairo_line_to(cr, w * 0.32, h * 0.75);
    cairo_close_path(cr);
    cairo_stroke(cr);
    for (int line = 0; line < 3; ++line) {
        cairo_move_to(cr, w * 0.38, h * (0.45 + line * 0.09));
        cairo_line_to(cr, w * 0.62, h * (0.45 + line * 0.09));
    }
    cairo_stroke(cr);
}

// The delete key: a left-pointing tag with a cross.
void deleteKey(cairo_t* cr, double w, double h)
{
    // This picture is listed without a wrapper, so it sets its own colour and line width.
    cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
    cairo_set_line_width(cr, w * 0.05);
    cairo_move_to(cr, w * 0.1, h / 2);
    cairo_line_to(cr, w * 0.32, h * 0.25);
    cairo_line_to(cr, w * 0.9, h * 0.25);
    cairo_line_to(cr, w * 0.9, h * 0.75);
    cairo_line_to(cr, w * 0.32, h * 0.75);
    cairo_close_path(cr);
    cairo_stroke(cr);
    // The cross is a single stroke, which keeps its centre as translucent as its arms.
    cairo_move_to(cr, w * 0.48, h * 0.38);
    cairo_line_to(cr, w * 0.72, h * 0.62);
    cairo_move_to(cr, w * 0.72, h * 0.38);
    cairo_line_to(cr, w * 0.48, h * 0.62);
    cairo_stroke(cr);
}

// How one emoji looks: the face's colour, its mouth (a curve whose bend is
// `smile`, negative for a frown) and an optional mark beside it.
struct EmojiLook {
    // Colour parts run from 0 to 1, as cairo takes them.
    double r, g, b;
    double smile;
    int mark; // 0 none, 1 tear, 2 blush, 3 heart, 4 star
};

// A row's index becomes the number in its file name, so inserting, removing or moving a row
// renames every emoji it shifts. New looks belong at the end.
constexpr std::array<EmojiLook, 16> kEmojiLooks { {
    { 1.0, 0.84, 0.2, 0.5, 0 }, // 微笑
    { 1.0, 0.8, 0.15, 1.0, 0 }, // 大笑
    { 0.95, 0.82, 0.3, -0.6, 1 }, // 哭
    { 0.95, 0.35, 0.2, -0.8, 0 }, // 生气
    { 1.0, 0.86, 0.3, 0.0, 4 }, // 惊讶
    { 1.0, 0.78, 0.55, 0.4, 2 }, // 害羞
    { 1.0, 0.84, 0.2, 0.7, 4 }, // 得意
    { 0.85, 0.85, 0.6, 0.1, 0 }, // 睡觉
    { 1.0, 0.84, 0.2, 0.6, 2 }, // 再见
    { 0.35, 0.75, 0.35, 0.8, 0 }, // 强
    { 0.55, 0.55, 0.6, -0.4, 0 }, // 弱
    { 0.95, 0.3, 0.4, 0.5, 3 }, // 爱心
    { 0.6, 0.25, 0.35, -0.5, 3 }, // 心碎
    { 0.9, 0.2, 0.3, 0.3, 2 }, // 玫瑰
    { 1.0, 0.65, 0.1, 0.6, 4 }, // 太阳
    { 0.75, 0.75, 0.95, 0.2, 4 }, // 月亮
} };

std::function<void(cairo_t*, double, double)> emojiFace(const EmojiLook& look)
{
    // The look is copied into the function, so the face can be drawn after the referenced object
    // is gone.
    return [look](cairo_t* cr, double w, double h) {
        cairo_set_source_rgb(cr, look.r, look.g, look.b);
        cairo_arc(cr, w / 2, h / 2, w * 0.45, 0, kInputTau);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.25, 0.15, 0.05);
        cairo_arc(cr, w * 0.35, h * 0.4, w * 0.06, 0, kInputTau);
        cairo_fill(cr);
        cairo_arc(cr, w * 0.65, h * 0.4, w * 0.06, 0, kInputTau);
        cairo_fill(cr);
        cairo_set_line_width(cr, w * 0.06);
        cairo_move_to(cr, w * 0.32, h * 0.66);
        // Since y points down, a positive smile lowers the two control points and a negative one
        // raises them, while the ends stay at 0.66. A smile of 1 puts the controls at 0.78 and the
        // middle of the mouth at 0.75 of the height; 0 gives a straight line.
        cairo_curve_to(cr, w * 0.42, h * (0.66 + 0.12 * look.smile), w * 0.58, h * (0.66 + 0.12 * look.smile),
            w * 0.68, h * 0.66);
        cairo_stroke(cr);
        switch (look.mark) {
        case 1:
            cairo_set_source_rgb(cr, 0.3, 0.6, 1);
            cairo_arc(cr, w * 0.3, h * 0.55, w * 0.06, 0, kInputTau);
            cairo_fill(cr);
            break;
        case 2:
            cairo_set_source_rgba(cr, 1, 0.4, 0.45, 0.7);
            cairo_arc(cr, w * 0.24, h * 0.56, w * 0.07, 0, kInputTau);
            // A line joins this arc to the first, but each circle ends where it began, so closing
            // the path retraces that line and the fill gains no area from it.
            cairo_arc(cr, w * 0.76, h * 0.56, w * 0.07, 0, kInputTau);
            cairo_fill(cr);
            break;
        case 3:
            cairo_set_source_rgb(cr, 1, 0.2, 0.3);
            cairo_arc(cr, w * 0.78, h * 0.2, w * 0.08, 0, kInputTau);
            cairo_fill(cr);
            break;
        case 4:
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_arc(cr, w * 0.8, h * 0.18, w * 0.05, 0, kInputTau);
            cairo_fill(cr);
            break;
        default:
            break;
        }
    };
}

} // namespace

std::vector<DrawnImage> imKitInputImages()
{
    const std::string kit = "HVSDKResource.bundle/im_kit/";
    // The "HL" rows reuse the symbol of the row before them with the pressed colour.
    std::vector<DrawnImage> images {
        { kit + "ToolViewEmotion", 30, 30, barButton(false, smileSymbol) },
        { kit + "ToolViewEmotionHL", 30, 30, barButton(true, smileSymbol) },
        { kit + "ToolViewKeyboard", 30, 30, barButton(false, keyboardSymbol) },
        { kit + "ToolViewKeyboardHL", 30, 30, barButton(true, keyboardSymbol) },
        { kit + "TypeSelectorBtn_Black", 30, 30, barButton(false, plusSymbol) },
        { kit + "TypeSelectorBtnHL_Black", 30, 30, barButton(true, plusSymbol) },
        { kit + "more_picture", 55, 55, moreItem(pictureSymbol) },
        { kit + "more_camera", 55, 55, moreItem(cameraSymbol) },
        { kit + "more_video", 55, 55, moreItem(videoSymbol) },
        { kit + "more_file", 55, 55, moreItem(fileSymbol) },
        { kit + "emoji_delete", 40, 28, deleteKey },
    };
    for (size_t i = 0; i < kEmojiLooks.size(); ++i) {
        char name[32];
        // The number is padded to two digits, so the first row gives "emoji/emoji_00" and the last
        // "emoji/emoji_15", well within the buffer.
        std::snprintf(name, sizeof name, "emoji/emoji_%02zu", i);
        images.push_back({ kit + name, 32, 32, emojiFace(kEmojiLooks[i]) });
    }
    return images;
}
