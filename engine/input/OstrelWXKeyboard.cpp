/*
 * Drives the bar that carries text entry above the on-screen keyboard. beginUpdateUI must come
 * first, as it sets the frame and height from which the parts are built; show then picks the text
 * field or the text view with its button and gives it the keyboard. Keyboard notifications pass
 * through keyboardFrameChanged, which keeps the keyboard's top in m_keyboardY, and the resize
 * methods place the bar from that same value. Typing is cut to the limit, kept in m_text and sent
 * to the text input, while both ways of confirming end in finishEditing unless confirmHold is set.
 */
#include "engine/input/OstrelWXKeyboard.h"

#include "engine/base/PlatformUtils.h"
#include "engine/input/TextInput.h"
#include "engine/input/TextInputSupport.h"
#include "os/ui/Animation.h"
#include "os/ui/Button.h"
#include "os/ui/Keyboard.h"
#include "os/ui/Screen.h"
#include "os/ui/TextField.h"
#include "os/ui/TextView.h"

#include <algorithm>
#include <cmath>

namespace ostrel {
namespace {

// Opaque greys of the bar's parts, as channel values out of 255.
constexpr double kBorderGrey = 165;
constexpr double kButtonTitleGrey = 60;
constexpr double kLineGrey = 194;
constexpr double kButtonFontSize = 14;
// The separator inside the send button keeps this far from its top and
// bottom (half of it at each end).
constexpr double kLineInset = 10;

// Maps a channel of 0 to 255 onto the 0 to 1 range of a white level: 165 becomes about 0.65.
ui::Color grey(double channel)
{
    return ui::Color::colorWithWhite(channel / 255.0);
}

double screenHeight()
{
    return ui::Screen::mainScreen().bounds().height();
}

double screenWidth()
{
    return ui::Screen::mainScreen().bounds().width();
}

// Titles the send button of the multi-line bar. The one-line bar shows the same choice on its
// return key through returnKeyFor, so a new confirm type needs a case in both; an unknown type
// falls back to Done.
std::string confirmTitle(int32_t confirmType)
{
    switch (confirmType) {
    case TextInputConfig::kConfirmNext: return uikitLocalizedString("Next");
    case TextInputConfig::kConfirmSearch: return uikitLocalizedString("Search");
    case TextInputConfig::kConfirmGo: return uikitLocalizedString("Go");
    case TextInputConfig::kConfirmSend: return uikitLocalizedString("Send");
    default: return uikitLocalizedString("Done");
    }
}

ui::ReturnKeyType returnKeyFor(int32_t confirmType)
{
    switch (confirmType) {
    case TextInputConfig::kConfirmNext: return ui::ReturnKeyType::Next;
    case TextInputConfig::kConfirmSearch: return ui::ReturnKeyType::Search;
    case TextInputConfig::kConfirmGo: return ui::ReturnKeyType::Go;
    case TextInputConfig::kConfirmSend: return ui::ReturnKeyType::Send;
    default: return ui::ReturnKeyType::Done;
    }
}

// A bar limit of 0 (or less) admits any length.
int32_t effectiveLimit(int32_t maxLength)
{
    // The length helpers take a negative limit as none and 0 as no character at all, so passing a
    // bar limit of 0 through unchanged would block typing.
    return maxLength > 0 ? maxLength : -1;
}

} // namespace

OstrelWXKeyboard::OstrelWXKeyboard(const ui::Rect& frame)
    : ui::View(frame)
{
    setBorderWidth(1);
    setBorderColor(grey(kBorderGrey));
    auto& center = foundation::NotificationCenter::defaultCenter();
    auto handler = [this](const foundation::Notification& notification) { keyboardHandleNotify(notification); };
    // Both notifications share one handler: the first starts the bar moving with the keyboard, the
    // second places it again at the final frame. m_showEventSend keeps the second from reporting
    // the show again.
    m_willChangeObserver = center.addObserver(ui::Keyboard::kWillChangeFrameNotification, handler);
    m_didChangeObserver = center.addObserver(ui::Keyboard::kDidChangeFrameNotification, handler);
}

OstrelWXKeyboard::~OstrelWXKeyboard()
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    // The handlers hold a plain pointer to this bar, so they must be gone before it is.
    center.removeObserver(m_willChangeObserver);
    center.removeObserver(m_didChangeObserver);
}

void OstrelWXKeyboard::beginUpdateUI(TextInput* textInput)
{
    m_textInput = textInput;
    // The line height is rounded up to whole points before the margins are added: a line of 21.5
    // with a margin of 8 gives 22 + 16 = 38.
    const double height = std::ceil(m_font.lineHeight()) + 2 * m_topOrBottomEdge;
    setFrame(ui::Rect(0, screenHeight() - height, screenWidth(), height));
    // Frame and button height are set before setup, because the parts read both when they are
    // made. On a width of 375 the text gets 315 and the button the last 60.
    m_btnH = height;
    setup();
}

void OstrelWXKeyboard::setup()
{
    addSubview(textView());
    addSubview(sendBtn());
    sendBtn()->addSubview(line());
    sendBtn()->addTouchUpInsideAction([this](ui::Button&) { onButtonSend(); });
    addSubview(textField());
}

const std::shared_ptr<ui::TextField>& OstrelWXKeyboard::textField()
{
    if (!m_textField) {
        // The width is fixed here from the bar's width at first use; resizeTextField later changes
        // the height alone.
        const ui::Rect frame(0, m_topOrBottomEdge, bounds().width() - kButtonWidth, std::ceil(m_font.lineHeight()));
        m_textField = std::make_shared<ui::TextField>(frame);
        m_textField->setTextDidChangeHandler([this](ui::TextField&) { textFieldTextDidChange(); });
        m_textField->setShouldReturnHandler([this](ui::TextField&) { return textFieldShouldReturn(); });
        m_textField->setDidEndEditingHandler([this](ui::TextField&) { textFieldDidEndEditing(); });
        m_textField->setFont(m_font);
        m_textField->setEnablesReturnKeyAutomatically(true);
    }
    return m_textField;
}

const std::shared_ptr<ui::TextView>& OstrelWXKeyboard::textView()
{
    if (!m_textView) {
        const ui::Rect frame(0, m_topOrBottomEdge, bounds().width() - kButtonWidth, std::ceil(m_font.lineHeight()));
        m_textView = std::make_shared<ui::TextView>(frame);
        m_textView->setAutomaticallyAdjustsContentInset(false);
        m_textView->setFont(m_font);
        m_textView->setTextDidChangeHandler([this](ui::TextView&) { textViewDidChange(); });
        m_textView->setAllowsNonContiguousLayout(false);
        m_textView->setEnablesReturnKeyAutomatically(true);
        m_textView->setScrollsToTop(false);
        // Without insets and padding the content height is that of the lines alone, which
        // resizeTextView relies on when it turns it into the bar's height.
        m_textView->setTextContainerInset({});
        m_textView->setLineFragmentPadding(0);
    }
    return m_textView;
}

const std::shared_ptr<ui::Button>& OstrelWXKeyboard::sendBtn()
{
    if (!m_sendBtn) {
        m_sendBtn = std::make_shared<ui::Button>(ui::Rect(bounds().width() - kButtonWidth, 0, kButtonWidth, m_btnH));
        m_sendBtn->setTitle("");
        m_sendBtn->setTitleColor(grey(kButtonTitleGrey));
        m_sendBtn->setBackgroundColor(ui::Color::whiteColor());
        m_sendBtn->setTitleFont(ui::Font::systemFont(kButtonFontSize));
    }
    return m_sendBtn;
}

const std::shared_ptr<ui::View>& OstrelWXKeyboard::line()
{
    if (!m_line) {
        // Half the inset above and half below: in a button 38 high the line starts at 5 and is 28
        // tall.
        m_line = std::make_shared<ui::View>(ui::Rect(0, kLineInset / 2, 1, m_btnH - kLineInset));
        m_line->setBackgroundColor(grey(kLineGrey));
    }
    return m_line;
}

void OstrelWXKeyboard::show(const TextInputConfig& config)
{
    const double screenBottom = screenHeight();
    setFrame(frameWithBottomAt(screenBottom, frame().height()));
    m_keyboardY = screenBottom;
    // Cleared before the text part takes the keyboard, because a frame change that arrives from
    // that moment on already delivers the report this show owes.
    m_showEventSend = false;

    m_multiline = config.multiple;
    m_confirmHold = config.confirmHold;
    m_maxLength = config.maxLength;
    // The limit goes in unmapped here, as cutToMaxLength cuts only when it is above 0. The result
    // is also what textViewDidChange compares the first typed change with.
    m_text = cutToMaxLength(config.defaultValue, m_maxLength);

    if (m_multiline) {
        textField()->removeFromSuperview();
        sendBtn()->setTitle(confirmTitle(config.confirmType));
        textView()->setText(m_text);
        addSubview(textView());
        addSubview(sendBtn());
        resizeTextView();
        textView()->becomeFirstResponder();
    } else {
        sendBtn()->removeFromSuperview();
        textView()->removeFromSuperview();
        textField()->setText(m_text);
        textField()->setReturnKeyType(returnKeyFor(config.confirmType));
        addSubview(textField());
        resizeTextField();
        textField()->becomeFirstResponder();
    }

    // A keyboard that was up already for the previous show does not move, so
    // no notification places the bar: take its frame as it stands.
    ui::Keyboard& keyboard = ui::Keyboard::shared();
    if (!m_showEventSend && keyboard.isVisible())
        keyboardFrameChanged(keyboard.frame(), 0);
    // No keyboard move has reported this show, for instance because no keyboard is visible. The
    // text input is still told once, with the screen's bottom as the top, and setting the flag
    // keeps a later move from reporting again.
    if (!m_showEventSend) {
        m_showEventSend = true;
        if (m_textInput)
            m_textInput->wxNotifyShown(static_cast<int32_t>(m_keyboardY));
    }
}

void OstrelWXKeyboard::setText(const std::string& text)
{
    m_text = cutToMaxLength(text, m_maxLength);
    if (m_multiline) {
        textView()->setText(m_text);
        // The text view's height follows its content, so the bar must be laid out again; the
        // one-line field keeps its height whatever the text.
        resizeTextView();
    } else {
        textField()->setText(m_text);
    }
}

void OstrelWXKeyboard::resizeTextField()
{
    const std::shared_ptr<ui::TextField>& field = textField();
    const double lineHeight = m_font.lineHeight();
    const ui::Rect old = field->frame();
    field->setFrame(ui::Rect(old.minX(), old.minY(), old.width(), lineHeight));
    setFrame(frameWithBottomAt(m_keyboardY, lineHeight + 2 * m_topOrBottomEdge));
}

void OstrelWXKeyboard::resizeTextView()
{
    const std::shared_ptr<ui::TextView>& view = textView();
    const ui::EdgeInsets inset = view->textContainerInset();
    // With a line height of 21.5, three lines and no insets the cap is 65. Two lines of content,
    // 43 high, stay below it and the bar becomes 43 + 16 = 59; from the fourth line on the height
    // stays at 65 and the text scrolls.
    const double tallest = std::ceil(view->lineHeight() * m_maxLine + inset.top + inset.bottom);
    const double textHeight = std::min(view->contentSize().height, tallest);
    const ui::Rect old = view->frame();
    view->setFrame(ui::Rect(old.minX(), old.minY(), old.width(), textHeight));
    // Comes after the new frame is set, since the visible area decides how far to scroll.
    view->scrollToCaret();

    const double height = std::ceil(textHeight) + 2 * m_topOrBottomEdge;
    setFrame(frameWithBottomAt(m_keyboardY, height));
    const std::shared_ptr<ui::Button>& button = sendBtn();
    const ui::Rect buttonFrame = button->frame();
    // The button and its separator take the bar's new height, so that they span the strip as it
    // grows and shrinks.
    button->setFrame(ui::Rect(buttonFrame.minX(), buttonFrame.minY(), buttonFrame.width(), height));
    const ui::Rect lineFrame = line()->frame();
    line()->setFrame(ui::Rect(lineFrame.minX(), lineFrame.minY(), lineFrame.width(), height - kLineInset));
}

ui::Rect OstrelWXKeyboard::frameWithBottomAt(double screenY, double height) const
{
    // The width stays; x and y are the screen's left edge and the bottom,
    // seen from the superview, which need not sit at the screen's origin.
    ui::Rect rect(0, screenY - height, frame().width(), height);
    if (const ui::View* parent = superview()) {
        const ui::Point origin = parent->convertPointFrom(rect.origin, nullptr);
        rect.origin = origin;
    }
    return rect;
}

void OstrelWXKeyboard::keyboardHandleNotify(const foundation::Notification& notification)
{
    const ui::Rect end = ui::Keyboard::frameFromUserInfo(notification.userInfo, ui::Keyboard::kFrameEndUserInfoKey);
    // A notification without a numeric duration keeps 0, so the bar moves without a timed
    // animation.
    double duration = 0;
    if (const auto entry = notification.userInfo.find(ui::Keyboard::kAnimationDurationUserInfoKey);
        notification.userInfo.is_object() && entry != notification.userInfo.end() && entry->is_number())
        duration = entry->get<double>();
    keyboardFrameChanged(end, duration);
}

void OstrelWXKeyboard::keyboardFrameChanged(const ui::Rect& end, double duration)
{
    m_keyboardY = end.minY();
    // The reported value is the keyboard's own top, taken before the correction below for a hidden
    // or undocked keyboard. Without a text input the flag stays clear.
    if (!m_showEventSend && m_textInput) {
        m_showEventSend = true;
        m_textInput->wxNotifyShown(static_cast<int32_t>(end.minY()));
    }
    const bool onScreen = isKeyboardOnScreen(end);
    // A floating or split keyboard leaves the bar on the screen's bottom.
    if (!onScreen || isKeyboardUndocked(end))
        m_keyboardY = screenHeight();
    updateViewPosWithKeyboardY(m_keyboardY, duration, onScreen);
}

void OstrelWXKeyboard::updateViewPosWithKeyboardY(double keyboardY, double duration, bool keyboardVisible)
{
    // Limits the bottom to the screen's height, so a keyboard frame lying below the screen does
    // not pull the bar out of sight.
    const double bottom = std::min(keyboardY, screenHeight());
    const ui::Rect target = frameWithBottomAt(bottom, frame().height());
    if (keyboardVisible)
        ui::animate(duration, [this, target] { setFrame(target); });
    else
        setFrame(target);
}

void OstrelWXKeyboard::textFieldTextDidChange()
{
    m_text = applyTextFieldMaxLength(*textField(), effectiveLimit(m_maxLength));
    if (m_textInput)
        m_textInput->wxNotify(2, m_text);
}

bool OstrelWXKeyboard::textFieldShouldReturn()
{
    if (m_textInput)
        m_textInput->wxNotify(3, textField()->text());
    // Without confirmHold the field lets the keyboard go; the end of its
    // editing completes the input and takes the bar away.
    if (!m_confirmHold)
        textField()->resignFirstResponder();
    // The return key inserts nothing in the field; its effect is the confirm above.
    return false;
}

void OstrelWXKeyboard::textFieldDidEndEditing()
{
    if (m_textInput)
        m_textInput->wxNotify(4, textField()->text());
    finishEditing();
}

void OstrelWXKeyboard::textViewDidChange()
{
    const std::string text = applyTextMaxLength(*textView(), effectiveLimit(m_maxLength));
    // Text that the cut brings back to what was kept is not reported: at a limit of 5 with "hello"
    // kept, a sixth character at the end yields "hello" again. The layout is still refreshed.
    if (text != m_text && m_textInput)
        m_textInput->wxNotify(2, textView()->text());
    m_text = text;
    resizeTextView();
}

void OstrelWXKeyboard::onButtonSend()
{
    // Copied before the keyboard is let go, so the confirm and the completion carry the same text.
    const std::string text = textView()->text();
    if (m_textInput)
        m_textInput->wxNotify(3, text);
    if (m_confirmHold)
        return;
    textView()->resignFirstResponder();
    // The text view has no end-of-editing handler, so the completion is sent here, whereas the
    // text field sends it from textFieldDidEndEditing.
    if (m_textInput)
        m_textInput->wxNotify(4, text);
    finishEditing();
}

void OstrelWXKeyboard::finishEditing()
{
    // The text input hides the bar while it is the one shown. When a box
    // edit took the keyboard from the bar, hiding the text input would end
    // that new edit, so only the bar goes.
    if (m_textInput && m_textInput->kind() == TextInput::kKeyboardBar)
        m_textInput->hide();
    else
        removeFromSuperview();
}

} // namespace ostrel
