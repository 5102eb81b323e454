#pragma once

#include "platform/core/HVAlertButton.h"

#include "os/ui/AttributedString.h"
#include "os/ui/Label.h"
#include "os/ui/TextField.h"
#include "os/ui/View.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The SDK's dark alert card: a title, a message, an optional text field or
// custom view stacked from the top, then buttons, stacked full width one
// under the other (addAction) or a pair side by side (adjoinWithLeftAction).
// The card's frame takes the size of what it holds; a card with neither
// title nor message has size zero until buttons are added. Sizes are design
// points (dp). Make it with std::make_shared. Main thread.
class HVAlertView : public ui::View {
public:
    // A width of 0 or less means dp(200). A plain message is shown in light
    // grey, regular dp(18), with dp(5) between lines.
    HVAlertView(const std::string& title, const std::string& message, double constantWidth);
    HVAlertView(const std::string& title, const std::string& message, const std::string& inputHolder,
        double constantWidth);
    HVAlertView(const std::string& title, const ui::AttributedString& message, const std::string& inputHolder,
        double constantWidth);
    HVAlertView(const std::string& title, const ui::AttributedString& message, std::shared_ptr<ui::View> customView,
        double constantWidth);
    // All of them; each part is left out when empty (or null).
    HVAlertView(const std::string& title, const std::optional<ui::AttributedString>& message,
        const std::string& inputHolder, std::shared_ptr<ui::View> customView, double constantWidth);

    // The plain message's attributed form, light grey unless told.
    static ui::AttributedString plainMessage(const std::string& message,
        const ui::Color& color = ui::Color::lightGrayColor());

    // The card's width and the height of its content laid out so far.
    ui::Size contentSize() const { return m_contentSize; }
    double paddingTop() const { return m_paddingTop; }
    double paddingBottom() const { return m_paddingBottom; }
    double paddingLeft() const { return m_paddingLeft; }
    double spacing() const { return m_spacing; }
    double subOverflyButtonHeight() const { return m_buttonHeight; }

    // Null when the card has no such part.
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Label>& messageLabel() const { return m_messageLabel; }
    const std::shared_ptr<ui::TextField>& inputTextField() const { return m_inputTextField; }
    const std::shared_ptr<ui::View>& contentBackgroundView() const { return m_contentBackgroundView; }
    const std::shared_ptr<ui::View>& customView() const { return m_customView; }
    const std::vector<std::shared_ptr<HVAlertButton>>& adjoinActions() const { return m_adjoinActions; }

    // A full-width button under the content or under the last stacked one
    // (which ends any side-by-side pair); the same button again keeps its
    // place.
    void addAction(const std::shared_ptr<HVAlertButton>& action);
    // Two half-width buttons side by side under the content, in place of
    // every button the card held.
    void adjoinWithLeftAction(const std::shared_ptr<HVAlertButton>& left, const std::shared_ptr<HVAlertButton>& right);
    // Removes the alert buttons among the views from the card.
    void clearActions(const std::vector<std::shared_ptr<ui::View>>& actions);

private:
    void addTitle(const std::string& title);
    void addMessage(const ui::AttributedString& message);
    void addInput(const std::string& placeholder);
    void addCustomView(std::shared_ptr<ui::View> view);
    // Centres the subview horizontally at that top with that size.
    void place(ui::View& view, double top, ui::Size size);
    void setCardHeight(double height);
    void removeAdjoinActions();

    ui::Size m_contentSize;
    double m_paddingTop;
    double m_paddingBottom;
    double m_paddingLeft;
    double m_spacing;
    double m_buttonHeight;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_messageLabel;
    std::shared_ptr<ui::TextField> m_inputTextField;
    std::shared_ptr<ui::View> m_contentBackgroundView;
    std::shared_ptr<ui::View> m_customView;
    std::vector<std::shared_ptr<HVAlertButton>> m_adjoinActions;
    std::weak_ptr<HVAlertButton> m_lastAction;
};
