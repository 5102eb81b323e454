/*
 * Shows a title, a message and a list of actions over a dimmed screen, as a centred panel or as a
 * sheet at the bottom. The views are built once from the actions present when the view loads, so
 * an action added later gets no button. Buttons carry only an index into the action list and all
 * lead to the same tap routine, which dismisses the alert and then runs the handler. Showing the
 * alert and choosing an action are both written to the transcript.
 */
#include "os/ui/AlertController.h"

#include "os/foundation/Transcript.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/Screen.h"

#include <algorithm>
#include <utility>

namespace ui {
namespace {

constexpr double kPanelWidth = 270;
constexpr double kTextInset = 16;
constexpr double kButtonHeight = 44;
// The action sheet: margins to the screen's edges, a gap between its two
// panels and the height of its buttons.
constexpr double kSheetMargin = 8;
constexpr double kSheetButtonHeight = 57;
constexpr double kSheetCornerRadius = 13;

// The label is measured at its final width, because wrapping decides its height; only then does it
// get its real frame. In the default panel the text is 270 - 2 * 16 = 238 wide.
std::shared_ptr<Label> makeTextLabel(const std::string& text, const Font& font, double top, double panelWidth = kPanelWidth)
{
    const double width = panelWidth - 2 * kTextInset;
    auto label = std::make_shared<Label>(Rect(kTextInset, top, width, 0));
    label->setText(text);
    label->setFont(font);
    label->setNumberOfLines(0);
    label->setTextAlignment(TextAlignment::Center);
    const Size fitted = label->sizeThatFits(Size(width, 0));
    label->setFrame(Rect(kTextInset, top, width, fitted.height));
    return label;
}

Color titleColor(AlertActionStyle style)
{
    // Cancel shares the blue of ordinary actions; the button builders set it apart by a bold font.
    if (style == AlertActionStyle::Destructive)
        return Color::rgba(1, 59 / 255.0, 48 / 255.0);
    return Color::rgba(0, 122 / 255.0, 1);
}

} // namespace

std::shared_ptr<AlertController> AlertController::alertControllerWithTitle(std::string title, std::string message,
    AlertControllerStyle style)
{
    return std::make_shared<AlertController>(std::move(title), std::move(message), style);
}

AlertController::AlertController(std::string title, std::string message, AlertControllerStyle style)
    : m_title(std::move(title))
    , m_message(std::move(message))
    , m_style(style)
{
    setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
}

void AlertController::addAction(AlertAction action)
{
    m_actions.push_back(std::move(action));
}

void AlertController::tapAction(size_t index)
{
    // The first valid tap wins. Dismissal is animated, so a second tap could otherwise arrive
    // while the alert is leaving and run another handler.
    if (m_tapped || index >= m_actions.size())
        return;
    m_tapped = true;
    // A copy, because it is moved into the completion, which then needs nothing from the
    // controller's own list.
    AlertAction action = m_actions[index];
    // Recorded before the dismissal starts, so this entry precedes whatever the handler records.
    foundation::Transcript::shared().record("alert-action", { { "title", m_title }, { "action", action.title } });
    // Keeps this controller alive through its own dismissal; the handler runs
    // once the alert is gone.
    auto self = shared_from_this();
    dismissViewController(true, [action = std::move(action)] {
        if (action.handler)
            action.handler(action);
    });
}

void AlertController::loadView()
{
    auto veil = std::make_shared<View>(Screen::mainScreen().bounds());
    veil->setBackgroundColor(Color::colorWithWhite(0, 0.4));
    if (m_style == AlertControllerStyle::ActionSheet) {
        addSheetPanels(*veil);
        setView(veil);
        return;
    }
    auto panel = makePanel();
    // Centring relies on the panel having its final size already, which makePanel ensures by
    // adding the buttons last.
    panel->setCenter(veil->center());
    veil->addSubview(panel);
    setView(veil);
}

// Stacks the parts downwards with a running top edge. With a title 20 high and a message 16 high,
// the title starts at 20, the message at 44 and the buttons at 80; one row of buttons makes the
// panel 124 high. An empty title or message takes no space.
std::shared_ptr<View> AlertController::makePanel()
{
    auto panel = std::make_shared<View>(Rect(0, 0, kPanelWidth, 0));
    panel->setBackgroundColor(Color::colorWithWhite(0.97));
    panel->setCornerRadius(13);
    panel->setClipsToBounds(true);
    panel->setAccessibilityIdentifier("AlertPanel");
    double top = 20;
    if (!m_title.empty()) {
        auto label = makeTextLabel(m_title, Font::boldSystemFont(17), top);
        top = label->frame().maxY() + 4;
        panel->addSubview(label);
    }
    if (!m_message.empty()) {
        auto label = makeTextLabel(m_message, Font::systemFont(13), top);
        top = label->frame().maxY();
        panel->addSubview(label);
    }
    addButtons(*panel, top + 20);
    return panel;
}

void AlertController::addButtons(View& panel, double top)
{
    // Two actions sit side by side; any other number stacks them.
    const bool row = m_actions.size() == 2;
    // Two actions get 135 each, the second starting at x = 135.
    const double width = row ? kPanelWidth / 2 : kPanelWidth;
    for (size_t i = 0; i < m_actions.size(); ++i) {
        const AlertAction& action = m_actions[i];
        const Rect frame = row ? Rect(width * i, top, width, kButtonHeight) : Rect(0, top + kButtonHeight * i, width, kButtonHeight);
        auto button = std::make_shared<Button>(frame);
        button->setTitle(action.title);
        button->setTitleColor(titleColor(action.style));
        button->setTitleFont(action.style == AlertActionStyle::Cancel ? Font::boldSystemFont(17) : Font::systemFont(17));
        button->setBorderWidth(0.5);
        button->setBorderColor(Color::colorWithWhite(0.8));
        // The index stays right because actions are only ever appended here. The raw pointer
        // avoids a button owning the controller whose view holds it.
        button->addTouchUpInsideAction([this, i](Button&) { tapAction(i); });
        panel.addSubview(button);
    }
    const size_t rows = row ? 1 : m_actions.size();
    // The panel's height is known only now. Three actions add 132 below the text, no actions add
    // nothing.
    panel.setFrame(Rect(0, 0, kPanelWidth, top + kButtonHeight * rows));
}

// Lays out from the bottom up: the cancel panel first, if there is one, then the main panel above
// it. On a 390 by 844 screen with a bottom inset of 34, the width is 374 and the cancel panel
// starts at 753, which leaves 745 as the lower edge of the main panel.
void AlertController::addSheetPanels(View& veil)
{
    const Rect screen = veil.bounds();
    // As wide as the screen's shorter side allows, so a turned screen keeps
    // the sheet's portrait width.
    const double width = std::min(screen.width(), screen.height()) - 2 * kSheetMargin;
    const auto cancel = std::find_if(m_actions.begin(), m_actions.end(),
        [](const AlertAction& action) { return action.style == AlertActionStyle::Cancel; });
    // Without a cancel action this equals the number of actions, so the loop below skips none.
    // Only the first cancel action gets its own panel; a further one stays among the others.
    const size_t cancelIndex = static_cast<size_t>(cancel - m_actions.begin());
    // The larger of margin and safe area applies, not their sum.
    double bottom = screen.maxY() - std::max(kSheetMargin, Screen::mainScreen().safeAreaInsets().bottom);
    const double left = screen.midX() - width / 2;
    if (cancel != m_actions.end()) {
        auto panel = makeSheetPanel(width);
        panel->addSubview(makeSheetButton(cancelIndex, width, 0));
        panel->setFrame(Rect(left, bottom - kSheetButtonHeight, width, kSheetButtonHeight));
        panel->setAccessibilityIdentifier("ActionSheetCancelPanel");
        veil.addSubview(panel);
        bottom -= kSheetButtonHeight + kSheetMargin;
    }
    auto panel = makeSheetPanel(width);
    panel->setAccessibilityIdentifier("ActionSheetPanel");
    double top = 0;
    // Without any text the top stays 0, so the first button begins at the panel's edge and draws
    // no separator.
    if (!m_title.empty() || !m_message.empty()) {
        top = 14;
        for (const auto& [text, font] : { std::pair { &m_title, Font::boldSystemFont(13) }, std::pair { &m_message, Font::systemFont(13) } }) {
            if (text->empty())
                continue;
            auto label = makeTextLabel(*text, font, top, width);
            label->setTextColor(Color::colorWithWhite(0.56));
            top = label->frame().maxY() + 4;
            panel->addSubview(label);
        }
        // Together with the 4 added after the last label this leaves 14 below the text, matching
        // the 14 above it.
        top += 10;
    }
    for (size_t i = 0; i < m_actions.size(); ++i) {
        if (i == cancelIndex)
            continue;
        panel->addSubview(makeSheetButton(i, width, top));
        top += kSheetButtonHeight;
    }
    // Set last, since the height is the sum of what was added; the panel grows upwards from the
    // lower edge. Two buttons without text make it 114 high.
    panel->setFrame(Rect(left, bottom - top, width, top));
    veil.addSubview(panel);
}

std::shared_ptr<View> AlertController::makeSheetPanel(double width) const
{
    auto panel = std::make_shared<View>(Rect(0, 0, width, 0));
    panel->setBackgroundColor(Color::colorWithWhite(0.97));
    panel->setCornerRadius(kSheetCornerRadius);
    panel->setClipsToBounds(true);
    return panel;
}

// The given top both places the button and decides on its separator, so it must be 0 only for the
// first item in a panel.
std::shared_ptr<View> AlertController::makeSheetButton(size_t index, double width, double top)
{
    const AlertAction& action = m_actions[index];
    auto button = std::make_shared<Button>(Rect(0, top, width, kSheetButtonHeight));
    button->setTitle(action.title);
    button->setTitleColor(titleColor(action.style));
    button->setTitleFont(action.style == AlertActionStyle::Cancel ? Font::boldSystemFont(20) : Font::systemFont(20));
    // A hairline parts a button from what is above it in its panel.
    if (top > 0)
        button->setLineLayer({ .name = "separator", .points = { { 0, 0 }, { width, 0 } }, .color = Color::colorWithWhite(0.8), .width = 0.5 });
    button->addTouchUpInsideAction([this, index](Button&) { tapAction(index); });
    return button;
}

void AlertController::viewDidAppear(bool)
{
    nlohmann::json actions = nlohmann::json::array();
    for (const AlertAction& action : m_actions)
        actions.push_back(action.title);
    nlohmann::json fields = { { "title", m_title }, { "message", m_message }, { "actions", actions } };
    // Only a sheet names its style; a record without that field means a centred alert.
    if (m_style == AlertControllerStyle::ActionSheet)
        fields["style"] = "action-sheet";
    foundation::Transcript::shared().record("alert", fields);
}

} // namespace ui
