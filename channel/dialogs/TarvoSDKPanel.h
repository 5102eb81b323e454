#pragma once

#include "os/ui/Color.h"
#include "os/ui/Geometry.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
class View;
class ViewController;
}

// The 320 × 320 white panel that the notice, update, consent and age-tips
// views share, and the pieces it is built of. Main thread.
namespace tarvosdkpanel {

constexpr double kPanelSide = 320;
constexpr double kPanelCornerRadius = 20;

ui::Color orangeFace();
ui::Color greyFace();

// A white panel of 320 × 320 centred on the main screen, with rounded
// corners, added to owner and brought to the front.
std::shared_ptr<ui::View> addPanel(ui::View& owner);
// The centred 20-point black title at (0, 10, 320, 30) and the grey rule
// 10 points below it.
void addTitleAndRule(ui::View& panel, const std::string& title);
// A button with a plain face colour and the given bottom corners rounded by
// 20 points, added to the panel; action runs on touch-up-inside.
std::shared_ptr<ui::Button> addButton(ui::View& panel, const ui::Rect& frame, const std::string& title,
    const ui::Color& face, const ui::Color& titleColor, unsigned corners, std::function<void()> action);
// The pieces of text between its "\n"s: a text that ends in "\n" ends in
// an empty piece.
std::vector<std::string> splitPieces(const std::string& text);
// Each piece's single-line size in the 15-point system font.
std::vector<ui::Size> measurePieces(const std::vector<std::string>& pieces);
// The text height the panels reserve: each piece takes trunc(width / 300 + 1)
// rows, and the estimate is trunc(h × (all rows + 2)) with h the height of
// the last piece. 0 without pieces.
double estimateTextHeight(const std::vector<ui::Size>& pieces);
// The 15-point black text in a scroll view at (10, 60, 300, 210) whose content
// is 300 × the estimate; the label is fitted to the text.
void addTextBlock(ui::View& panel, const std::string& text);
// Shows view over the whole of parent, in front.
void showOver(ui::View& view, const std::shared_ptr<ui::View>& parent);

// The loaded branch's current view and view controller; null without them.
std::shared_ptr<ui::View> currentView();
std::shared_ptr<ui::ViewController> currentViewController();

// A dictionary value as "%@" prints it: a string as it is, a number as its
// decimal text, a missing or null value as "(null)".
std::string describe(const nlohmann::json& dictionary, const std::string& key);
// The string value of the key, or none when it is missing or not a string.
std::optional<std::string> stringValue(const nlohmann::json& dictionary, const std::string& key);

} // namespace tarvosdkpanel
