#include "platform/core/HVAlertView.h"

#include "platform/core/HVAlertButton.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"

#include <algorithm>
#include <cmath>

namespace {

// The frame of a view of that size centred horizontally in a card of that
// width, its top at top.
ui::Rect centred(ui::Size size, double cardWidth, double top)
{
    return { (cardWidth - size.width) / 2, top, size.width, size.height };
}

// A blank side view that keeps the field's text off its rounded edges.
std::shared_ptr<ui::View> blankSideView()
{
    return std::make_shared<ui::View>(ui::Rect(0, 0, dp(10), dp(40)));
}

} // namespace

HVAlertView::HVAlertView(const std::string& title, const std::string& message, double constantWidth)
    : HVAlertView(title, plainMessage(message), std::string(), nullptr, constantWidth)
{
}

HVAlertView::HVAlertView(const std::string& title, const std::string& message, const std::string& inputHolder,
    double constantWidth)
    : HVAlertView(title, plainMessage(message), inputHolder, nullptr, constantWidth)
{
}

HVAlertView::HVAlertView(const std::string& title, const ui::AttributedString& message,
    const std::string& inputHolder, double constantWidth)
    : HVAlertView(title, message, inputHolder, nullptr, constantWidth)
{
}

HVAlertView::HVAlertView(const std::string& title, const ui::AttributedString& message,
    std::shared_ptr<ui::View> customView, double constantWidth)
    : HVAlertView(title, message, std::string(), std::move(customView), constantWidth)
{
}

HVAlertView::HVAlertView(const std::string& title, const ui::AttributedString& message,
    const std::string& inputHolder, std::shared_ptr<ui::View> customView, double constantWidth)
{
    setBackgroundColor(ui::Color::blackColor());
    setCornerRadius(dp(10));
    setClipsToBounds(true);
    m_buttonHeight = dp(49);
    m_contentSize = { constantWidth > 0 ? constantWidth : dp(200), 0 };
    m_paddingTop = dp(15);
    m_paddingBottom = dp(15);
    m_paddingLeft = dp(20);
    m_spacing = dp(15);

    setUpTitle(title);
    setUpMessage(message);
    setUpInput(inputHolder);
    setUpCustomView(std::move(customView));

    ui::Size cardSize { m_contentSize.width, m_contentSize.height + m_paddingBottom };
    if (title.empty() && message.string().empty())
        cardSize = {};
    setFrame({ {}, cardSize });

    m_contentBackgroundView = std::make_shared<ui::View>(
        ui::Rect(0, 0, cardSize.width, std::max(0.0, cardSize.height - m_paddingBottom)));
    m_contentBackgroundView->setAccessibilityIdentifier("contentBackgroundView");
    addSubview(m_contentBackgroundView);
    sendSubviewToBack(m_contentBackgroundView.get());
}

ui::AttributedString HVAlertView::plainMessage(const std::string& message)
{
    if (message.empty())
        return {};
    ui::AttributedString text(message, ui::Color::lightGrayColor(), hv_regularFontOfSize(18));
    ui::ParagraphStyle style;
    style.lineSpacing = dp(5);
    text.setParagraphStyle(style);
    return text;
}

void HVAlertView::setUpTitle(const std::string& title)
{
    if (title.empty())
        return;
    m_titleLabel = std::make_shared<ui::Label>();
    m_titleLabel->setAccessibilityIdentifier("titleLabel");
    m_titleLabel->setText(title);
    m_titleLabel->setNumberOfLines(0);
    m_titleLabel->setTextAlignment(ui::TextAlignment::Center);
    m_titleLabel->setTextColor(hv_LightWhiteColor());
    m_titleLabel->setFont(hv_regularFontOfSize(18));
    const ui::Size size = m_titleLabel->sizeThatFits({ m_contentSize.width - 2 * m_paddingLeft, 0 });
    m_titleLabel->setFrame(centred(size, m_contentSize.width, m_paddingTop));
    addSubview(m_titleLabel);
    m_contentSize.height = m_titleLabel->frame().maxY();
}

void HVAlertView::setUpMessage(const ui::AttributedString& message)
{
    if (message.empty())
        return;
    m_messageLabel = std::make_shared<ui::Label>();
    m_messageLabel->setAccessibilityIdentifier("messageLabel");
    m_messageLabel->setNumberOfLines(0);
    m_messageLabel->setAttributedText(message);
    const ui::Size size = m_messageLabel->sizeThatFits({ m_contentSize.width - 2 * m_paddingLeft, 0 });
    const double titleBottom = m_titleLabel ? m_titleLabel->frame().maxY() : 0;
    m_messageLabel->setFrame(centred(size, m_contentSize.width, titleBottom + m_spacing));
    addSubview(m_messageLabel);
    m_contentSize.height = m_messageLabel->frame().maxY() + m_spacing;
}

void HVAlertView::setUpInput(const std::string& inputHolder)
{
    if (inputHolder.empty())
        return;
    m_inputTextField = std::make_shared<ui::TextField>();
    ui::TextField& field = *m_inputTextField;
    field.setAccessibilityIdentifier("inputTextField");
    field.setFont(hv_regularFontOfSize(14));
    field.setTintColor(hv_themeColor());
    field.setAttributedPlaceholder(
        ui::AttributedString(inputHolder, ui::Color::lightGrayColor(), hv_regularFontOfSize(14)));
    field.setTextColor(hv_LightWhiteColor());
    field.setLeftView(blankSideView());
    field.setLeftViewMode(ui::TextFieldViewMode::Always);
    field.setRightView(blankSideView());
    field.setRightViewMode(ui::TextFieldViewMode::Always);
    field.setBackgroundColor(hv_colorWithColor(ui::Color::lightGrayColor(), 0.2));
    field.setCornerRadius(dp(4));
    const ui::Size size { m_contentSize.width - 4 * m_paddingLeft, dp(40) };
    field.setFrame(centred(size, m_contentSize.width, m_contentSize.height + m_spacing));
    addSubview(m_inputTextField);
    m_contentSize.height = field.frame().maxY() + m_spacing;
}

void HVAlertView::setUpCustomView(std::shared_ptr<ui::View> customView)
{
    if (!customView)
        return;
    m_customView = std::move(customView);
    m_customView->setAccessibilityIdentifier("customView");
    double above = 0;
    if (m_inputTextField)
        above = m_inputTextField->frame().maxY();
    else if (m_messageLabel)
        above = m_messageLabel->frame().maxY();
    m_customView->setFrame(centred(m_customView->frame().size, m_contentSize.width, above + m_spacing));
    addSubview(m_customView);
    m_contentSize.height = m_customView->frame().maxY() + m_spacing;
}

void HVAlertView::setHeight(double height)
{
    ui::Rect card = frame();
    card.size.height = height;
    setFrame(card);
}

std::vector<std::shared_ptr<HVAlertButton>> HVAlertView::adjoinActions() const
{
    auto left = m_adjoinLeft.lock();
    auto right = m_adjoinRight.lock();
    if (!left || !right)
        return {};
    return { left, right };
}

void HVAlertView::removeAdjoinActions()
{
    for (const auto& button : adjoinActions())
        button->removeFromSuperview();
    m_adjoinLeft.reset();
    m_adjoinRight.reset();
}

void HVAlertView::addAction(const std::shared_ptr<HVAlertButton>& action)
{
    if (!action)
        return;
    removeAdjoinActions();
    const ui::EdgeInsets insets = action->edgeInsets();
    const std::shared_ptr<HVAlertButton> last = m_lastAction.lock();
    double top = 0;
    if (last == action && action->superview() == this)
        top = action->frame().minY(); // the same button again keeps its place
    else if (last && last->superview() == this)
        top = last->frame().maxY() + insets.top;
    else
        top = m_contentSize.height + insets.top;
    const ui::Size size { m_contentSize.width - insets.left - insets.right, m_buttonHeight };
    action->setFrame(centred(size, m_contentSize.width, top));
    action->setVerticalLineHidden(true);
    if (action->superview() == this)
        action->removeFromSuperview();
    insertSubview(action, 0);
    setHeight(action->frame().maxY() + insets.bottom);
    m_lastAction = action;
}

void HVAlertView::adjoinWithLeftAction(const std::shared_ptr<HVAlertButton>& leftAction,
    const std::shared_ptr<HVAlertButton>& rightAction)
{
    if (!leftAction || !rightAction)
        return;
    const std::vector<std::shared_ptr<ui::View>> children = subviews();
    clearActions(children);
    m_lastAction.reset();

    const ui::Rect leftFrame { leftAction->frame().minX(), m_contentSize.height + leftAction->edgeInsets().top,
        m_contentSize.width / 2, m_buttonHeight };
    leftAction->setFrame(leftFrame);
    rightAction->setFrame({ leftFrame.maxX(), leftFrame.minY(), leftFrame.width(), leftFrame.height() });
    rightAction->setVerticalLineHidden(false);
    addSubview(leftAction);
    addSubview(rightAction);
    m_adjoinLeft = leftAction;
    m_adjoinRight = rightAction;
    setHeight(leftFrame.maxY());
}

void HVAlertView::clearActions(const std::vector<std::shared_ptr<ui::View>>& actions)
{
    for (const auto& view : actions) {
        if (dynamic_cast<HVAlertButton*>(view.get()) && view->superview() == this)
            view->removeFromSuperview();
    }
}
