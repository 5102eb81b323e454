/*
 * Lays the card out from the top down, with m_contentSize.height as the running mark of how far
 * the content reaches. The constructors all end in the last one, which adds title, message, input
 * and custom view in that order, since a part takes its top from what was placed before it.
 * Buttons come later and start from that mark without moving it, so they can be swapped without
 * laying out the content again; only the card's frame height follows them.
 */
#include "platform/core/HVAlertView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"

#include <algorithm>

namespace {

// A missing view counts as ending at 0, so a message without a title starts one spacing below the
// card's top edge.
double bottomOf(const std::shared_ptr<ui::View>& view)
{
    return view ? view->frame().maxY() : 0;
}

} // namespace

HVAlertView::HVAlertView(const std::string& title, const std::string& message, double constantWidth)
    : HVAlertView(title, message, std::string(), constantWidth)
{
}

// An empty plain message becomes no message, so no label is made; the attributed overloads pass
// even an empty text on and get a label for it.
HVAlertView::HVAlertView(const std::string& title, const std::string& message, const std::string& inputHolder,
    double constantWidth)
    : HVAlertView(title, message.empty() ? std::nullopt : std::optional(plainMessage(message)), inputHolder, nullptr,
        constantWidth)
{
}

HVAlertView::HVAlertView(const std::string& title, const ui::AttributedString& message, const std::string& inputHolder,
    double constantWidth)
    : HVAlertView(title, std::optional(message), inputHolder, nullptr, constantWidth)
{
}

HVAlertView::HVAlertView(const std::string& title, const ui::AttributedString& message,
    std::shared_ptr<ui::View> customView, double constantWidth)
    : HVAlertView(title, std::optional(message), std::string(), std::move(customView), constantWidth)
{
}

HVAlertView::HVAlertView(const std::string& title, const std::optional<ui::AttributedString>& message,
    const std::string& inputHolder, std::shared_ptr<ui::View> customView, double constantWidth)
    : m_paddingTop(dp(15))
    , m_paddingBottom(dp(15))
    , m_paddingLeft(dp(20))
    , m_spacing(dp(15))
    , m_buttonHeight(dp(49))
{
    setBackgroundColor(ui::Color::blackColor());
    setCornerRadius(dp(10));
    setClipsToBounds(true);
    m_contentSize = { constantWidth > 0 ? constantWidth : dp(200), 0 };
    if (!title.empty())
        addTitle(title);
    if (message)
        addMessage(*message);
    if (!inputHolder.empty())
        addInput(inputHolder);
    if (customView)
        addCustomView(std::move(customView));
    // An input or custom view alone does not count: such a card still gets a zero frame.
    // m_contentSize keeps its width, which setCardHeight uses once a button arrives.
    const bool empty = title.empty() && (!message || message->string().empty());
    // In dp, a title 20 high spans 15 to 35 and a message 40 high spans 50 to 90, so the content
    // height is 105 and the card 120.
    setFrame(empty ? ui::Rect() : ui::Rect(0, 0, m_contentSize.width, m_contentSize.height + m_paddingBottom));
    // Ends where the bottom padding starts. The clamp is for the zero-sized card, where 0 - dp(15)
    // would give a negative height.
    m_contentBackgroundView = std::make_shared<ui::View>(
        ui::Rect(0, 0, frame().size.width, std::max(0.0, frame().size.height - m_paddingBottom)));
    m_contentBackgroundView->setAccessibilityIdentifier("contentBackgroundView");
    insertSubview(m_contentBackgroundView, 0);
}

ui::AttributedString HVAlertView::plainMessage(const std::string& message, const ui::Color& color)
{
    ui::AttributedString text(message, color, hv_regularFontOfSize(18));
    ui::ParagraphStyle style;
    style.lineSpacing = dp(5);
    text.setParagraphStyle(style);
    return text;
}

void HVAlertView::place(ui::View& view, double top, ui::Size size)
{
    view.setFrame(ui::Rect((m_contentSize.width - size.width) / 2, top, size.width, size.height));
}

void HVAlertView::addTitle(const std::string& title)
{
    m_titleLabel = std::make_shared<ui::Label>();
    m_titleLabel->setText(title);
    m_titleLabel->setNumberOfLines(0);
    m_titleLabel->setTextAlignment(ui::TextAlignment::Center);
    m_titleLabel->setTextColor(hv_LightWhiteColor());
    m_titleLabel->setFont(hv_regularFontOfSize(18));
    m_titleLabel->setAccessibilityIdentifier("titleLabel");
    addSubview(m_titleLabel);
    // Text and font must be set before this measurement. On a dp(200) card the title gets 200 - 2
    // * 20 = 160 to wrap in.
    place(*m_titleLabel, m_paddingTop, m_titleLabel->sizeThatFits({ m_contentSize.width - 2 * m_paddingLeft, 0 }));
    // No spacing is added here, unlike in the parts below, so a button directly under a title has
    // only its own top inset as a gap.
    m_contentSize.height = m_titleLabel->frame().maxY();
}

void HVAlertView::addMessage(const ui::AttributedString& message)
{
    m_messageLabel = std::make_shared<ui::Label>();
    m_messageLabel->setNumberOfLines(0);
    m_messageLabel->setAttributedText(message);
    m_messageLabel->setAccessibilityIdentifier("messageLabel");
    addSubview(m_messageLabel);
    place(*m_messageLabel, bottomOf(m_titleLabel) + m_spacing,
        m_messageLabel->sizeThatFits({ m_contentSize.width - 2 * m_paddingLeft, 0 }));
    // The trailing spacing becomes the gap above the first button.
    m_contentSize.height = m_messageLabel->frame().maxY() + m_spacing;
}

void HVAlertView::addInput(const std::string& placeholder)
{
    m_inputTextField = std::make_shared<ui::TextField>();
    m_inputTextField->setFont(hv_regularFontOfSize(14));
    m_inputTextField->setTintColor(hv_themeColor());
    m_inputTextField->setAttributedPlaceholder(
        ui::AttributedString(placeholder, ui::Color::lightGrayColor(), hv_regularFontOfSize(14)));
    m_inputTextField->setTextColor(hv_LightWhiteColor());
    // The blank side views keep the text dp(10) from the field's edges; each side needs its own,
    // as a view can have only one superview.
    for (bool left : { true, false }) {
        auto blank = std::make_shared<ui::View>(ui::Rect(0, 0, dp(10), dp(40)));
        if (left) {
            m_inputTextField->setLeftView(blank);
            m_inputTextField->setLeftViewMode(ui::TextFieldViewMode::Always);
        } else {
            m_inputTextField->setRightView(blank);
            m_inputTextField->setRightViewMode(ui::TextFieldViewMode::Always);
        }
    }
    m_inputTextField->setBackgroundColor(ui::Color::lightGrayColor().withAlpha(0.2));
    m_inputTextField->setCornerRadius(dp(4));
    m_inputTextField->setAccessibilityIdentifier("inputTextField");
    addSubview(m_inputTextField);
    // After a message the content height already ends in one spacing, so the gap here is two. The
    // doubled side margins leave 200 - 4 * 20 = 120 of a dp(200) card.
    place(*m_inputTextField, m_contentSize.height + m_spacing, { m_contentSize.width - 4 * m_paddingLeft, dp(40) });
    m_contentSize.height = m_inputTextField->frame().maxY() + m_spacing;
}

// The view keeps the size it came with, so it must be sized before it is handed over.
void HVAlertView::addCustomView(std::shared_ptr<ui::View> view)
{
    m_customView = std::move(view);
    addSubview(m_customView);
    const double above = m_inputTextField ? bottomOf(m_inputTextField) : bottomOf(m_messageLabel);
    place(*m_customView, above + m_spacing, m_customView->frame().size);
    m_contentSize.height = m_customView->frame().maxY() + m_spacing;
}

// Keeps the card's origin, so a card already positioned grows or shrinks at its bottom edge.
void HVAlertView::setCardHeight(double height)
{
    ui::Rect card = frame();
    card.size = { m_contentSize.width, height };
    setFrame(card);
}

void HVAlertView::removeAdjoinActions()
{
    for (const auto& action : m_adjoinActions)
        action->removeFromSuperview();
    m_adjoinActions.clear();
}

void HVAlertView::addAction(const std::shared_ptr<HVAlertButton>& action)
{
    if (!action)
        return;
    removeAdjoinActions();
    const ui::EdgeInsets insets = action->edgeInsets();
    const std::shared_ptr<HVAlertButton> last = m_lastAction.lock();
    // With a content height of 100, buttons 49 high and no insets, the first spans 100 to 149, the
    // second 149 to 198, and the card becomes 198 high. A last button that has left the card is
    // ignored, and stacking starts again at the content.
    double top = m_contentSize.height + insets.top;
    if (action == last && action->superview() == this)
        top = action->frame().origin.y;
    else if (last && last->superview() == this)
        top = last->frame().maxY() + insets.top;
    place(*action, top, { m_contentSize.width - insets.left - insets.right, m_buttonHeight });
    action->setVerticalLineHidden(true);
    insertSubview(action, 0);
    setCardHeight(action->frame().maxY() + insets.bottom);
    // Held weakly: the card's subviews own the button, and this only marks where the next one
    // goes.
    m_lastAction = action;
}

void HVAlertView::adjoinWithLeftAction(const std::shared_ptr<HVAlertButton>& left,
    const std::shared_ptr<HVAlertButton>& right)
{
    if (!left || !right)
        return;
    // A copy, because clearActions removes subviews while it walks the list.
    std::vector<std::shared_ptr<ui::View>> held(subviews().begin(), subviews().end());
    clearActions(held);
    m_adjoinActions.clear();
    m_lastAction.reset();
    // The left button keeps the x it came with, and the right one starts where it ends: from x = 0
    // on a card 280 wide, they span 0 to 140 and 140 to 280.
    const ui::Rect leftFrame(left->frame().origin.x, m_contentSize.height + left->edgeInsets().top,
        m_contentSize.width / 2, m_buttonHeight);
    left->setFrame(leftFrame);
    left->setVerticalLineHidden(true);
    right->setFrame(ui::Rect(leftFrame.maxX(), leftFrame.origin.y, leftFrame.size.width, leftFrame.size.height));
    right->setVerticalLineHidden(false);
    addSubview(left);
    addSubview(right);
    m_adjoinActions = { left, right };
    setCardHeight(leftFrame.maxY());
}

// Labels, fields and buttons sitting in another view are skipped, so a whole subview list may be
// passed. The card's height is left to the caller.
void HVAlertView::clearActions(const std::vector<std::shared_ptr<ui::View>>& actions)
{
    for (const auto& view : actions) {
        if (view && view->superview() == this && dynamic_cast<HVAlertButton*>(view.get()))
            view->removeFromSuperview();
    }
}
