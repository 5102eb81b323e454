/*
 * Builds the pieces of a fixed-size pop-up and reads loosely typed JSON values for it. A caller
 * gets a panel from addPanel first and then hangs title, text and buttons on it; the positions
 * inside the panel are fixed numbers that have to fit one another. addTextBlock passes its text
 * through splitPieces, measurePieces and estimateTextHeight to size the scroll content. The
 * functions keep no state of their own between calls.
 */
#include "channel/dialogs/TarvoSDKPanel.h"

#include "channel/core/TarvoSDKBranch.h"

#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/Font.h"
#include "os/ui/Label.h"
#include "os/ui/Screen.h"
#include "os/ui/ScrollView.h"

#include <cmath>
#include "os/ui/View.h"

namespace tarvosdkpanel {

ui::Color orangeFace()
{
    return ui::Color::rgba(1, 0.45, 0, 1);
}

ui::Color greyFace()
{
    return ui::Color::rgba(0.83, 0.83, 0.83, 1);
}

std::shared_ptr<ui::View> addPanel(ui::View& owner)
{
    const ui::Size screen = ui::Screen::mainScreen().bounds().size;
    // The origin comes from the screen, not from owner, so the panel looks centred only in an
    // owner that covers the screen. On a 390 × 844 screen it is (35, 262).
    auto panel = std::make_shared<ui::View>(
        ui::Rect((screen.width - kPanelSide) / 2, (screen.height - kPanelSide) / 2, kPanelSide, kPanelSide));
    panel->setBackgroundColor(ui::Color::whiteColor());
    panel->setCornerRadius(kPanelCornerRadius);
    owner.addSubview(panel);
    owner.bringSubviewToFront(panel.get());
    return panel;
}

void addTitleAndRule(ui::View& panel, const std::string& title)
{
    auto label = std::make_shared<ui::Label>(ui::Rect(0, 10, kPanelSide, 30));
    label->setTextColor(ui::Color::blackColor());
    label->setText(title);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::systemFont(20));
    panel.addSubview(label);
    // The label ends at 40, so the rule lies at 50, clear of the text block that starts at 60.
    auto rule = std::make_shared<ui::Label>(ui::Rect(0, label->frame().maxY() + 10, kPanelSide, 1));
    rule->setBackgroundColor(ui::Color::rgba(0.72, 0.72, 0.72, 1));
    panel.addSubview(rule);
}

std::shared_ptr<ui::Button> addButton(ui::View& panel, const ui::Rect& frame, const std::string& title,
    const ui::Color& face, const ui::Color& titleColor, unsigned corners, std::function<void()> action)
{
    auto button = std::make_shared<ui::Button>(frame);
    button->setTitle(title);
    button->setTitleColor(titleColor);
    button->setBackgroundColor(face);
    button->setCornerMask(corners, kPanelCornerRadius);
    // The button's handler owns the action. An action that holds a strong pointer to the view
    // around the button would keep that view alive in a cycle, and an empty action throws when the
    // button is pressed.
    button->addTouchUpInsideAction([action = std::move(action)](ui::Button&) { action(); });
    panel.addSubview(button);
    return button;
}

std::vector<std::string> splitPieces(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    // The rest after the last "\n" is added even when empty, so there is at least one piece:
    // "a\n\nb" gives "a", "", "b".
    pieces.push_back(text.substr(start));
    return pieces;
}

std::vector<ui::Size> measurePieces(const std::vector<std::string>& pieces)
{
    std::vector<ui::Size> sizes;
    for (const std::string& piece : pieces)
        sizes.push_back(ui::AttributedString(piece).boundingSize(ui::Size(0, 0), ui::Font::systemFont(15)));
    return sizes;
}

double estimateTextHeight(const std::vector<ui::Size>& pieces)
{
    if (pieces.empty())
        return 0;
    double rows = 0;
    // A width of 299 counts as one row, 300 already as two and 650 as three. Pieces 100 and 650
    // wide with a last height of 18 give 18 × (1 + 3 + 2) = 108.
    for (const ui::Size& piece : pieces)
        rows += std::trunc(piece.width / 300 + 1);
    return std::trunc(pieces.back().height * (rows + 2));
}

void addTextBlock(ui::View& panel, const std::string& text)
{
    const double estimate = estimateTextHeight(measurePieces(splitPieces(text)));
    auto label = std::make_shared<ui::Label>(ui::Rect(0, 0, 300, estimate));
    label->setFont(ui::Font::systemFont(15));
    label->setNumberOfLines(0);
    label->setTextColor(ui::Color::blackColor());
    label->setText(text);
    label->sizeToFit();
    auto scroll = std::make_shared<ui::ScrollView>(ui::Rect(10, 60, 300, 210));
    // The scroll range follows the estimate, not the fitted label. The font here must stay the one
    // measurePieces uses, or the two drift apart.
    scroll->setContentSize(ui::Size(300, estimate));
    scroll->addSubview(label);
    panel.addSubview(scroll);
}

void showOver(ui::View& view, const std::shared_ptr<ui::View>& parent)
{
    if (!parent)
        return;
    view.setFrame(parent->bounds());
    // shared_from_this needs a view that a shared_ptr already owns; a view on the stack would
    // throw here.
    parent->addSubview(view.shared_from_this());
    parent->bringSubviewToFront(&view);
}

std::shared_ptr<ui::View> currentView()
{
    std::shared_ptr<TarvoSDKBranch> branch = TarvoSDKBranch::branchTarvoSDKInstance();
    return branch ? branch->getTarvoSDKCurrentView() : nullptr;
}

std::shared_ptr<ui::ViewController> currentViewController()
{
    std::shared_ptr<TarvoSDKBranch> branch = TarvoSDKBranch::branchTarvoSDKInstance();
    return branch ? branch->getTarvoSDKCurrentViewController() : nullptr;
}

std::string describe(const nlohmann::json& dictionary, const std::string& key)
{
    // The key is checked first because operator[] on a const JSON object is undefined for a
    // missing key.
    if (!dictionary.is_object() || !dictionary.contains(key) || dictionary[key].is_null())
        return "(null)";
    const nlohmann::json& value = dictionary[key];
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_boolean())
        return value.get<bool>() ? "1" : "0";
    // Strings and booleans were handled above because dump would put quotes round a string and
    // print true or false.
    return value.dump();
}

std::optional<std::string> stringValue(const nlohmann::json& dictionary, const std::string& key)
{
    // Stricter than describe: a number gives none here, not its text.
    if (!dictionary.is_object() || !dictionary.contains(key) || !dictionary[key].is_string())
        return std::nullopt;
    return dictionary[key].get<std::string>();
}

} // namespace tarvosdkpanel
