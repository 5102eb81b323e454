/*
 * Draws a picture of a keyboard's keys from rows of cap titles chosen by keyboard type. Each title
 * is given a width counted in keys, layoutKeys turns rows and widths into frames inside the
 * bounds, and draw fills and captions those frames. No layout is kept between draws, so a new type
 * needs only a redraw.
 */
#include "os/ui/KeyboardKeysView.h"

#include "os/ui/AttributedString.h"
#include "os/ui/CairoHandles.h"
#include "os/ui/Font.h"
#include "os/ui/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

namespace {

// Space between neighbouring keys and between rows; it is also left above the first row and below
// the last.
constexpr double kKeyGap = 6;
constexpr double kKeyCornerRadius = 5;
constexpr double kKeyFontSize = 18;
constexpr double kWideKeyFontSize = 14;

// The caps of each row, left to right. An empty title is a blank place.
std::vector<std::vector<std::string>> keyTitles(KeyboardType type)
{
    switch (type) {
    case KeyboardType::NumberPad:
        return { { "1", "2", "3" }, { "4", "5", "6" }, { "7", "8", "9" }, { "", "0", "删除" } };
    case KeyboardType::DecimalPad:
        return { { "1", "2", "3" }, { "4", "5", "6" }, { "7", "8", "9" }, { ".", "0", "删除" } };
    case KeyboardType::PhonePad:
        return { { "1", "2", "3" }, { "4", "5", "6" }, { "7", "8", "9" }, { "+*#", "0", "删除" } };
    case KeyboardType::EmailAddress:
        return { { "q", "w", "e", "r", "t", "y", "u", "i", "o", "p" }, { "a", "s", "d", "f", "g", "h", "j", "k", "l" },
            { "z", "x", "c", "v", "b", "n", "m", "删除" }, { "123", "@", "空格", ".", "换行" } };
    case KeyboardType::Default:
        // Leaves the switch for the letter rows below, which therefore also serve any value
        // without a case.
        break;
    }
    return { { "q", "w", "e", "r", "t", "y", "u", "i", "o", "p" }, { "a", "s", "d", "f", "g", "h", "j", "k", "l" },
        { "z", "x", "c", "v", "b", "n", "m", "删除" }, { "123", "空格", "换行" } };
}

bool showsDigitPad(KeyboardType type)
{
    return type == KeyboardType::NumberPad || type == KeyboardType::DecimalPad || type == KeyboardType::PhonePad;
}

// How many keys wide a cap is: on the letter keyboard the space bar takes
// five and the other word keys two; a pad's keys are all alike.
double keyWeight(const std::string& title, KeyboardType type)
{
    if (showsDigitPad(type))
        return 1;
    if (title == "空格")
        return 5;
    // size() counts bytes, so this tells one ASCII character from longer captions: "q" and "@"
    // weigh 1, "123" and "删除" weigh 2.
    return title.size() > 1 ? 2 : 1;
}

double rowWeight(const std::vector<std::string>& row, KeyboardType type)
{
    double weight = 0;
    for (const std::string& title : row)
        weight += keyWeight(title, type);
    return weight;
}

void roundedKeyPath(cairo_t* cr, const Rect& frame)
{
    // Half the shorter side at most, so that opposite corners of a tiny key don't overlap.
    const double r = std::min({ kKeyCornerRadius, frame.width() / 2, frame.height() / 2 });
    // Without a fresh sub-path, cairo would draw a line from the current point to the first arc.
    // The straight sides need no calls, since each arc is joined to the end of the one before.
    cairo_new_sub_path(cr);
    cairo_arc(cr, frame.maxX() - r, frame.minY() + r, r, -std::numbers::pi / 2, 0);
    cairo_arc(cr, frame.maxX() - r, frame.maxY() - r, r, 0, std::numbers::pi / 2);
    cairo_arc(cr, frame.minX() + r, frame.maxY() - r, r, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(cr, frame.minX() + r, frame.minY() + r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
    cairo_close_path(cr);
}

} // namespace

KeyboardKeysView::KeyboardKeysView()
{
    setBackgroundColor(Color::rgba(209 / 255.0, 212 / 255.0, 217 / 255.0, 1));
    // The picture acts on no touch: the keys are typed on the host. Its
    // window takes the touches instead.
    setUserInteractionEnabled(false);
}

void KeyboardKeysView::setKeyboardType(KeyboardType type)
{
    if (type == m_type)
        return;
    m_type = type;
    setNeedsDisplay();
}

std::vector<KeyboardKeysView::Key> KeyboardKeysView::layoutKeys() const
{
    const Size size = bounds().size;
    const std::vector<std::vector<std::string>> rows = keyTitles(m_type);
    const double rowCount = static_cast<double>(rows.size());
    // Four rows have five gaps: at a height of 216 each key gets (216 - 30) / 4 = 46.5. A view too
    // low for its gaps gives keys of no height.
    const double keyHeight = std::max(0.0, (size.height - kKeyGap * (rowCount + 1)) / rowCount);
    // Every row is laid out on the widest row's grid, so the letter keys of
    // the shorter rows keep the same width and the row is centred.
    double gridWeight = 0;
    size_t gridKeys = 0;
    for (const auto& row : rows) {
        // Weight decides, not the number of keys: the e-mail keyboard's last row has five keys but
        // weighs 11, more than the ten letters on top. The winning row's own key count then sets
        // how many gaps are taken off.
        if (rowWeight(row, m_type) > gridWeight) {
            gridWeight = rowWeight(row, m_type);
            gridKeys = row.size();
        }
    }
    // Width of a key of weight 1. Letter keys at a width of 320 get (320 - 66) / 10 = 25.4.
    const double unit = std::max(0.0, (size.width - kKeyGap * (static_cast<double>(gridKeys) + 1)) / gridWeight);
    std::vector<Key> keys;
    double y = kKeyGap;
    for (const auto& row : rows) {
        const double width = unit * rowWeight(row, m_type) + kKeyGap * (static_cast<double>(row.size()) - 1);
        // At that width the nine keys from "a" to "l" take 9 * 25.4 + 48 = 276.6, so they start at
        // 21.7.
        double x = (size.width - width) / 2;
        for (const std::string& title : row) {
            const double keyWidth = unit * keyWeight(title, m_type);
            keys.push_back({ title, { x, y, keyWidth, keyHeight } });
            x += keyWidth + kKeyGap;
        }
        y += keyHeight + kKeyGap;
    }
    return keys;
}

void KeyboardKeysView::draw(cairo_t* cr, const Rect&)
{
    for (const Key& key : layoutKeys()) {
        // A blank place is skipped only here; it has a frame in the layout, which keeps the "0" of
        // a number pad in the middle column.
        if (key.title.empty() || key.frame.width() <= 0 || key.frame.height() <= 0)
            continue;
        CairoStateScope state(cr);
        roundedKeyPath(cr, key.frame);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
        TextStyle style;
        style.font = Font::systemFont(keyWeight(key.title, m_type) > 1 ? kWideKeyFontSize : kKeyFontSize);
        style.alignment = TextAlignment::Center;
        const TextLayout caption(cr, AttributedString(key.title), style, key.frame.width());
        // The layout centres the caption across the key only, so its height is centred by hand.
        const double top = key.frame.minY() + (key.frame.height() - caption.size().height) / 2;
        caption.draw(cr, { key.frame.minX(), top }, key.frame.width());
    }
}

} // namespace ui
