#include "os/ui/KeyboardKeysView.h"

#include "os/ui/Font.h"
#include "os/ui/Label.h"

#include <algorithm>

namespace ui {

namespace {

constexpr double kKeyGap = 6;
constexpr double kKeyCornerRadius = 5;
constexpr double kKeyFontSize = 18;
constexpr double kWideKeyFontSize = 14;

// The caps of each row, left to right. An empty title is a blank key.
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
    return title.size() > 1 ? 2 : 1;
}

} // namespace

KeyboardKeysView::KeyboardKeysView()
{
    setBackgroundColor(Color::rgba(209 / 255.0, 212 / 255.0, 217 / 255.0, 1));
    // The picture never takes a touch: the keys are typed on the host.
    setUserInteractionEnabled(false);
    rebuildKeys();
}

void KeyboardKeysView::setKeyboardType(KeyboardType type)
{
    if (type == m_type)
        return;
    m_type = type;
    rebuildKeys();
}

void KeyboardKeysView::rebuildKeys()
{
    for (const auto& row : m_rows) {
        for (const auto& key : row)
            key->removeFromSuperview();
    }
    m_rows.clear();
    for (const auto& titles : keyTitles(m_type)) {
        std::vector<std::shared_ptr<Label>> row;
        for (const std::string& title : titles) {
            auto key = std::make_shared<Label>();
            key->setText(title);
            key->setTextAlignment(TextAlignment::Center);
            key->setTextColor(Color::blackColor());
            key->setFont(Font::systemFont(keyWeight(title, m_type) > 1 ? kWideKeyFontSize : kKeyFontSize));
            key->setBackgroundColor(title.empty() ? Color::clearColor() : Color::whiteColor());
            key->setCornerRadius(kKeyCornerRadius);
            key->setClipsToBounds(true);
            addSubview(key);
            row.push_back(std::move(key));
        }
        m_rows.push_back(std::move(row));
    }
    setNeedsLayout();
}

void KeyboardKeysView::layoutSubviews()
{
    View::layoutSubviews();
    const Size size = bounds().size;
    if (m_rows.empty())
        return;
    const double rows = static_cast<double>(m_rows.size());
    const double keyHeight = std::max(0.0, (size.height - kKeyGap * (rows + 1)) / rows);
    // Every row is laid out on the widest row's grid, so the letter keys of
    // the shorter rows keep the same width and the row is centred.
    double gridWeight = 0;
    for (const auto& row : m_rows) {
        double weight = 0;
        for (const auto& key : row)
            weight += keyWeight(key->text(), m_type);
        gridWeight = std::max(gridWeight, weight);
    }
    double y = kKeyGap;
    for (const auto& row : m_rows) {
        double weight = 0;
        for (const auto& key : row)
            weight += keyWeight(key->text(), m_type);
        const double unit = std::max(0.0, (size.width - kKeyGap * (static_cast<double>(row.size()) + 1)) / std::max(gridWeight, weight));
        double x = (size.width - (unit * weight + kKeyGap * (static_cast<double>(row.size()) - 1))) / 2;
        for (const auto& key : row) {
            const double width = unit * keyWeight(key->text(), m_type);
            key->setFrame({ x, y, width, keyHeight });
            x += width + kKeyGap;
        }
        y += keyHeight + kKeyGap;
    }
}

} // namespace ui
