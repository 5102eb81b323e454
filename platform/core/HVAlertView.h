#pragma once

#include "os/ui/AttributedString.h"
#include "os/ui/Label.h"
#include "os/ui/TextField.h"
#include "os/ui/View.h"

#include <memory>
#include <string>
#include <vector>

class HVAlertButton;

// The SDK's dark alert card: a title, a message, an optional text field or
// custom view stacked from the top, then a row of buttons added afterwards.
// Sizes are design points (dp). The card's height follows its content (plus
// the bottom padding); the buttons extend it. A card with neither title nor
// message text has size zero until buttons are added. Make it with
// std::make_shared. Main thread.
class HVAlertView : public ui::View {
public:
    // Title and a plain message; a non-empty message is shown in light grey
    // at dp(18) with dp(5) line spacing. A width of 0 or less means dp(200).
    HVAlertView(const std::string& title, const std::string& message, double constantWidth);
    // The same with a text field of that placeholder.
    HVAlertView(const std::string& title, const std::string& message, const std::string& inputHolder,
        double constantWidth);
    HVAlertView(const std::string& title, const ui::AttributedString& message, const std::string& inputHolder,
        double constantWidth);
    HVAlertView(const std::string& title, const ui::AttributedString& message, std::shared_ptr<ui::View> customView,
        double constantWidth);
    // Every part; an empty title, message or placeholder and a null custom
    // view leave that part out.
    HVAlertView(const std::string& title, const ui::AttributedString& message, const std::string& inputHolder,
        std::shared_ptr<ui::View> customView, double constantWidth);

    // Stacks a full-width button under the content, or under the button
    // stacked before; takes away a side-by-side pair first.
    void addAction(const std::shared_ptr<HVAlertButton>& action);
    // Replaces every button of the card by two half-width buttons side by
    // side, the right one with its left hairline.
    void adjoinWithLeftAction(const std::shared_ptr<HVAlertButton>& leftAction,
        const std::shared_ptr<HVAlertButton>& rightAction);
    // Takes every alert button among the views out of the card.
    void clearActions(const std::vector<std::shared_ptr<ui::View>>& actions);

    // Null when the part was left out.
    ui::Label* titleLabel() const { return m_titleLabel.get(); }
    ui::Label* messageLabel() const { return m_messageLabel.get(); }
    ui::TextField* inputTextField() const { return m_inputTextField.get(); }
    ui::View* customView() const { return m_customView.get(); }
    ui::View& contentBackgroundView() const { return *m_contentBackgroundView; }

    // The card's width and the height of the content laid out so far.
    ui::Size contentSize() const { return m_contentSize; }
    double paddingTop() const { return m_paddingTop; }
    double paddingBottom() const { return m_paddingBottom; }
    double paddingLeft() const { return m_paddingLeft; }
    double spacing() const { return m_spacing; }
    double subOverflyButtonHeight() const { return m_buttonHeight; }
    // The two buttons of a side-by-side row, left first; empty otherwise.
    std::vector<std::shared_ptr<HVAlertButton>> adjoinActions() const;

    // The light grey, dp(18), dp(5)-spaced form of a plain message.
    static ui::AttributedString plainMessage(const std::string& message);

private:
    void setUpTitle(const std::string& title);
    void setUpMessage(const ui::AttributedString& message);
    void setUpInput(const std::string& inputHolder);
    void setUpCustomView(std::shared_ptr<ui::View> customView);
    void setHeight(double height);
    void removeAdjoinActions();

    ui::Size m_contentSize;
    double m_paddingTop = 0;
    double m_paddingBottom = 0;
    double m_paddingLeft = 0;
    double m_spacing = 0;
    double m_buttonHeight = 0;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_messageLabel;
    std::shared_ptr<ui::TextField> m_inputTextField;
    std::shared_ptr<ui::View> m_customView;
    std::shared_ptr<ui::View> m_contentBackgroundView;
    std::weak_ptr<HVAlertButton> m_adjoinLeft;
    std::weak_ptr<HVAlertButton> m_adjoinRight;
    // The last button stacked by addAction, so that the next goes below it.
    std::weak_ptr<HVAlertButton> m_lastAction;
};
