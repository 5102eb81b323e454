#include "platform/im_chat/ChatInputBar.h"

#include "platform/core/HVColor.h"
#include "platform/im_chat/ImKitImages.h"

#include "vendors/im/kit/ImKitStrings.h"

#include "os/foundation/RunLoop.h"
#include "os/media/AudioRecorder.h"
#include "os/ui/AlertController.h"
#include "os/ui/Animation.h"
#include "os/ui/Button.h"
#include "os/ui/TextView.h"
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace {

const ui::Color& chatInputBarGrey()
{
    static const ui::Color grey = ui::Color::rgba(188 / 255.0, 188 / 255.0, 188 / 255.0, 0.6);
    return grey;
}

void setChatInputBarImages(ui::Button& button, const char* normal, const char* highlighted)
{
    if (auto image = imKitImage(normal))
        button.setImage(*image);
    if (auto image = imKitImage(highlighted))
        button.setImage(*image, ui::ControlState::Highlighted);
}

bool isChatInputSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The byte range of the last UTF-8 character of the text.
ui::TextRange chatInputLastCharacter(const std::string& text)
{
    size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    return { start, text.size() - start };
}

} // namespace

ChatInputBar::ChatInputBar(const ui::Rect& frame)
    : vendors::im::InputBar(frame)
{
    setupViews();
    defaultLayout();
}

ChatInputBar::~ChatInputBar()
{
    if (m_recordTimer)
        m_recordTimer->invalidate();
}

void ChatInputBar::setupViews()
{
    const vendors::im::ImKitStrings& strings = vendors::im::ImKitStrings::shared();
    setBackgroundColor(ui::Color::clearColor());

    m_lineView = std::make_shared<ui::View>();
    m_lineView->setBackgroundColor(chatInputBarGrey());
    addSubview(m_lineView);

    m_faceButton = std::make_shared<ui::Button>();
    setChatInputBarImages(*m_faceButton, "ToolViewEmotion", "ToolViewEmotionHL");
    m_faceButton->addTouchUpInsideAction([this](ui::Button&) { clickFaceBtn(); });
    m_faceButton->setAccessibilityIdentifier("chatInput.face");
    addSubview(m_faceButton);

    m_keyboardButton = std::make_shared<ui::Button>();
    setChatInputBarImages(*m_keyboardButton, "ToolViewKeyboard", "ToolViewKeyboardHL");
    m_keyboardButton->addTouchUpInsideAction([this](ui::Button&) { clickKeyboardBtn(); });
    m_keyboardButton->setHidden(true);
    addSubview(m_keyboardButton);

    m_moreButton = std::make_shared<ui::Button>();
    setChatInputBarImages(*m_moreButton, "TypeSelectorBtn_Black", "TypeSelectorBtnHL_Black");
    m_moreButton->addTouchUpInsideAction([this](ui::Button&) { clickMoreBtn(); });
    m_moreButton->setAccessibilityIdentifier("chatInput.more");
    addSubview(m_moreButton);

    // The record button's presses arrive through the touch handler the
    // voice half of the bar installs; the view layer draws the light
    // appearance only, so the light colours are the ones given.
    m_recordButton = makeRecordButton();
    m_recordButton->setTitleFont(ui::Font::systemFont(15));
    m_recordButton->setCornerRadius(4);
    m_recordButton->setClipsToBounds(true);
    m_recordButton->setBorderWidth(0.5);
    m_recordButton->setBorderColor(chatInputBarGrey());
    m_recordButton->setTitle(strings.text("recordHoldToTalk"));
    m_recordButton->setTitleColor(ui::Color::blackColor());
    m_recordButton->setHidden(true);
    addSubview(m_recordButton);

    m_inputTextView = std::make_shared<ui::TextView>();
    m_inputTextView->setTintColor(hv_themeColor());
    m_inputTextView->setBackgroundColor(ui::Color::clearColor());
    m_inputTextView->setTextColor(ui::Color::colorWithWhite(1, 0.8));
    m_inputTextView->setFont(ui::Font::systemFont(16));
    m_inputTextView->setCornerRadius(4);
    m_inputTextView->setClipsToBounds(true);
    m_inputTextView->setBorderWidth(0.5);
    m_inputTextView->setBorderColor(chatInputBarGrey());
    m_inputTextView->setReturnKeyType(ui::ReturnKeyType::Send);
    m_inputTextView->setAccessibilityIdentifier("chatInput.text");
    m_inputTextView->setShouldChangeTextHandler(
        [this](ui::TextView&, const ui::TextRange& range, const std::string& replacement) {
            return shouldChangeTextInRange(range, replacement);
        });
    m_inputTextView->setTextDidChangeHandler([this](ui::TextView&) { textViewDidChange(); });
    m_inputTextView->setDidBeginEditingHandler([this](ui::TextView&) { textViewDidBeginEditing(); });
    addSubview(m_inputTextView);

    // The cover has no action: a touch on it lands there and goes no
    // further, which is all it is for.
    m_allMuteButton = std::make_shared<ui::Button>();
    m_allMuteButton->setTitle("全体禁言中");
    m_allMuteButton->setTitleFont(ui::Font::systemFont(15));
    m_allMuteButton->setTitleColor(ui::Color::colorWithWhite(1, 0.3));
    m_allMuteButton->setBackgroundColor(hv_colorWithHexString("#2a2a2a"));
    m_allMuteButton->setHidden(true);
    addSubview(m_allMuteButton);
}

void ChatInputBar::defaultLayout()
{
    const double width = frame().width();
    const double height = frame().height();
    const double buttonY = (kDefaultHeight - kButtonSize) * 0.5;
    m_lineView->setFrame({ 0, 0, width, 0.5 });
    const ui::Rect more { width - kButtonSize - kMargin, buttonY, kButtonSize, kButtonSize };
    m_moreButton->setFrame(more);
    const ui::Rect face { more.origin.x - kButtonSize - kMargin, buttonY, kButtonSize, kButtonSize };
    m_faceButton->setFrame(face);
    m_recordButton->setFrame({ kMargin, kMargin, face.origin.x - 2 * kMargin, kMinTextHeight });
    m_inputTextView->setFrame(m_recordButton->frame());
    m_barHeight = height;
    m_textHeight = kMinTextHeight;
    m_allMuteButton->setFrame({ kMargin, kMargin, width - 2 * kMargin, height - 2 * kMargin });
}

void ChatInputBar::layoutButton(double height)
{
    const double offset = placeForHeight(height);
    if (m_delegate)
        m_delegate->inputBarDidChangeInputHeight(*this, offset);
}

double ChatInputBar::placeForHeight(double height)
{
    ui::Rect bar = frame();
    const double offset = height - m_barHeight;
    m_barHeight = height;
    bar.size.height = height;
    setFrame(bar);
    const double buttonY = height - kButtonSize - kButtonBottomMargin;
    for (const auto& button : { m_faceButton, m_moreButton }) {
        ui::Rect moved = button->frame();
        moved.origin.y = buttonY;
        button->setFrame(moved);
    }
    return offset;
}

void ChatInputBar::fitWidth(double width)
{
    ui::Rect bar = frame();
    const double shift = width - bar.width();
    if (shift == 0)
        return;
    // Heights and the buttons' line come from the laid-out height: a plain
    // set ends a running height animation where it stands, so the frames
    // are set to where that animation was going.
    bar.size.height = m_barHeight;
    bar.size.width = width;
    setFrame(bar);
    const double buttonY = m_barHeight - kButtonSize - kButtonBottomMargin;
    const auto moved = [shift, buttonY](ui::View& view) {
        ui::Rect at = view.frame();
        at.origin.x += shift;
        at.origin.y = buttonY;
        view.setFrame(at);
    };
    const auto widened = [shift](ui::View& view, std::optional<double> height = std::nullopt) {
        ui::Rect at = view.frame();
        at.size.width = std::max(0.0, at.size.width + shift);
        if (height)
            at.size.height = *height;
        view.setFrame(at);
    };
    // The keyboard button stands in the face button's place while the emoji
    // panel is up, and goes along with it.
    const bool keyboardOnFace = m_keyboardButton->frame() == m_faceButton->frame();
    moved(*m_moreButton);
    moved(*m_faceButton);
    if (keyboardOnFace)
        m_keyboardButton->setFrame(m_faceButton->frame());
    widened(*m_lineView);
    widened(*m_recordButton);
    widened(*m_inputTextView, m_textHeight);
    widened(*m_allMuteButton);
}

void ChatInputBar::clickFaceBtn()
{
    m_faceButton->setHidden(true);
    m_keyboardButton->setFrame(m_faceButton->frame());
    m_keyboardButton->setHidden(false);
    m_recordButton->setHidden(true);
    m_inputTextView->setHidden(false);
    if (m_delegate)
        m_delegate->inputBarDidTouchFace(*this);
}

void ChatInputBar::clickKeyboardBtn()
{
    m_keyboardButton->setHidden(true);
    m_recordButton->setHidden(true);
    m_inputTextView->setHidden(false);
    m_faceButton->setHidden(false);
    layoutButton(m_textHeight + 2 * kMargin);
    if (m_delegate)
        m_delegate->inputBarDidTouchKeyboard(*this);
}

void ChatInputBar::clickMoreBtn()
{
    if (m_delegate)
        m_delegate->inputBarDidTouchMore(*this);
}

void ChatInputBar::clickVoiceBtn()
{
    m_recordButton->setHidden(false);
    m_inputTextView->setHidden(true);
    m_faceButton->setHidden(false);
    m_keyboardButton->setFrame({});
    m_keyboardButton->setHidden(false);
    m_inputTextView->resignFirstResponder();
    layoutButton(kDefaultHeight);
    if (m_delegate)
        m_delegate->inputBarDidTouchVoice(*this);
}

void ChatInputBar::showTypingButtons()
{
    m_keyboardButton->setHidden(true);
    m_faceButton->setHidden(false);
}

void ChatInputBar::textViewDidBeginEditing()
{
    showTypingButtons();
}

void ChatInputBar::textViewDidChange()
{
    ui::Rect textFrame = m_inputTextView->frame();
    const double fitted = std::min(m_inputTextView->contentSize().height, kMaxTextHeight);
    const double height = std::clamp(fitted, kMinTextHeight, kMaxTextHeight);
    if (std::abs(height - m_textHeight) < 0.001)
        return;
    m_textHeight = height;
    double offset = 0;
    // The owner moves the bar's top by as much with the same curve, so the
    // bottom edge stays put while the bar grows or shrinks.
    ui::AnimationOptions options;
    options.curve = ui::AnimationCurve::EaseOut;
    ui::animate(kGrowDuration, options, [this, textFrame, height, &offset]() mutable {
        textFrame.size.height = height;
        m_inputTextView->setFrame(textFrame);
        offset = placeForHeight(height + 2 * kMargin);
    });
    // The owner hears of the new height outside the bar's animation: what it
    // lays out for it (the list's new size, which its scroll to the end
    // depends on) must not wait for the bar's steps.
    if (m_delegate)
        m_delegate->inputBarDidChangeInputHeight(*this, offset);
}

void ChatInputBar::clearInput()
{
    m_inputTextView->setText({});
    textViewDidChange();
}

std::string ChatInputBar::getInput() const
{
    return m_inputTextView->text();
}

void ChatInputBar::addEmoji(const std::string& emoji)
{
    m_inputTextView->setText(m_inputTextView->text() + emoji);
    const double contentHeight = m_inputTextView->contentSize().height;
    if (contentHeight > kMaxTextHeight) {
        const double shown = m_inputTextView->frame().height();
        ui::animate(0.25, [this, contentHeight, shown] { m_inputTextView->setContentOffset({ 0, contentHeight - shown }); });
    }
    textViewDidChange();
}

void ChatInputBar::backDelete()
{
    const std::string text = m_inputTextView->text();
    if (text.empty())
        return;
    const ui::TextRange last = chatInputLastCharacter(text);
    // A plain last character is deleted here: the filter only allows such
    // a deletion, and nothing else would make it when it comes from the
    // emoji panel's key rather than the keyboard.
    if (filterDeletion(last))
        m_inputTextView->setText(text.substr(0, last.offset));
    textViewDidChange();
}

void ChatInputBar::updateTextViewFrame()
{
    textViewDidChange();
}

bool ChatInputBar::shouldChangeTextInRange(const ui::TextRange& range, const std::string& replacement)
{
    if (replacement == "\n") {
        sendTypedText();
        return false;
    }
    if (replacement.empty())
        return filterDeletion(range);
    if (replacement == "@" || replacement == "＠") {
        if (m_delegate)
            m_delegate->inputBarDidInputAt(*this);
    }
    return true;
}

void ChatInputBar::sendTypedText()
{
    if (!m_delegate || !m_delegate->inputBarSendsText(*this))
        return;
    const std::string text = m_inputTextView->text();
    const bool blank = text.find_first_not_of(" \t") == std::string::npos;
    if (blank) {
        showBlankMessageAlert();
        return;
    }
    m_delegate->inputBarDidSendText(*this, text);
    clearInput();
}

bool ChatInputBar::filterDeletion(const ui::TextRange& range)
{
    const std::string text = m_inputTextView->text();
    if (range.offset >= text.size())
        return true;
    const char c = text[range.offset];
    if (c == ']')
        return deleteEmojiToken(text, range);
    if (c == ' ')
        return deleteMention(text, range);
    return true;
}

bool ChatInputBar::deleteEmojiToken(const std::string& text, const ui::TextRange& range)
{
    // The brackets are ASCII and never part of a longer UTF-8 sequence, so
    // walking back byte by byte finds them safely.
    for (size_t i = range.offset; i-- > 0;) {
        if (text[i] == ']')
            return true;
        if (text[i] == '[') {
            replaceText(text.substr(0, i) + text.substr(std::min(range.end(), text.size())));
            return false;
        }
    }
    return true;
}

bool ChatInputBar::deleteMention(const std::string& text, const ui::TextRange& range)
{
    const size_t end = std::min(range.end(), text.size());
    // A mention the chat inserted ends with its member's name, which may
    // hold blanks of its own: it goes whole, the longest name first.
    std::optional<size_t> start;
    for (const std::string& name : m_mentionNames) {
        const std::string mention = "@" + name;
        if (mention.size() <= range.offset && text.compare(range.offset - mention.size(), mention.size(), mention) == 0
            && (!start || range.offset - mention.size() < *start))
            start = range.offset - mention.size();
    }
    // Any other "@" counts only when no blank lies between it and the
    // deleted one; further back it belongs to words the deletion must keep.
    for (size_t i = range.offset; !start && i-- > 0;) {
        if (isChatInputSeparator(text[i]))
            break;
        if (text[i] == '@')
            start = i;
    }
    if (!start)
        return true;
    const std::string removed = text.substr(*start, end - *start);
    replaceText(text.substr(0, *start) + text.substr(end));
    if (m_delegate)
        m_delegate->inputBarDidDeleteAt(*this, removed);
    return false;
}

void ChatInputBar::replaceText(const std::string& text)
{
    m_inputTextView->setText(text);
    textViewDidChange();
}

void ChatInputBar::presentAlert(const std::shared_ptr<ui::ViewController>& alert)
{
    ui::ViewController* presenter = nullptr;
    for (const ui::View* view = this; view && !presenter; view = view->superview())
        presenter = view->viewController();
    if (!presenter && window())
        presenter = window()->rootViewController().get();
    if (presenter)
        presenter->presentViewController(alert, true);
}

void ChatInputBar::showBlankMessageAlert()
{
    const vendors::im::ImKitStrings& strings = vendors::im::ImKitStrings::shared();
    auto alert = ui::AlertController::alertControllerWithTitle(strings.text("inputBlankMessage"), {});
    alert->addAction({ strings.text("inputConfirm"), ui::AlertActionStyle::Default, {} });
    presentAlert(alert);
}
