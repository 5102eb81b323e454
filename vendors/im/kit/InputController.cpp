/*
 * Drives a chat's input area: the bar, the emoji and "more" panels below it, and the room the
 * keyboard takes. Button taps and keyboard notifications change m_status and m_keyboardHeight, and
 * reportHeight() turns these into one total height for the delegate. Texts, recordings and
 * mentions go on to the same delegate. The views are made in viewDidLoad(). The bar may be
 * missing, when there is no factory or it returns null, so code that uses it checks first.
 */
#include "vendors/im/kit/InputController.h"

#include "vendors/im/kit/InputFaceGroups.h"

#include "os/foundation/NotificationCenter.h"
#include "os/media/AudioDecoder.h"
#include "os/ui/Animation.h"
#include "os/ui/Keyboard.h"
#include "os/ui/TextView.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace vendors::im {

namespace {

// Whole seconds of a recording, at least one: the recorder never hands on
// less, and a file that cannot be read still goes as a second.
int32_t inputVoiceSeconds(const std::string& path)
{
    media::AudioDecoderResult opened = media::AudioDecoder::openFile(path);
    if (!opened.decoder)
        return 1;
    // Rounds to the nearest second before the lower bound applies: 2.4 gives 2, while 0.3 gives 0
    // and is raised to 1.
    const double seconds = std::round(opened.decoder->info().duration);
    return std::max<int32_t>(1, static_cast<int32_t>(seconds));
}

} // namespace

InputController::InputController(BarFactory makeBar, ImKitImageSource images)
    : m_makeBar(std::move(makeBar))
    , m_images(std::move(images))
    , m_faceGroups(defaultFaceGroups())
{
}

InputController::~InputController()
{
    // The observers capture a bare this, so they have to be gone before the controller is. The
    // tokens are rebuilt from the kept ids.
    for (uint64_t id : m_keyboardObservers)
        foundation::NotificationCenter::defaultCenter().removeObserver({ id });
    // The bar is shared and may outlive the controller, while its delegate is a bare pointer;
    // clearing it keeps the bar from calling a destroyed owner.
    if (m_inputBar)
        m_inputBar->setDelegate(nullptr);
}

void InputController::viewDidLoad()
{
    const std::shared_ptr<ui::View>& root = view();
    root->setBackgroundColor(ui::Color::clearColor());
    const double width = root->bounds().width();
    if (m_makeBar)
        m_inputBar = m_makeBar(ui::Rect(0, 0, width, InputBar::kDefaultHeight));
    m_faceView = std::make_shared<InputFaceView>(ui::Rect(0, 0, width, InputFaceView::kHeight), m_images);
    m_faceView->setData(m_faceGroups);
    m_faceView->setFaceSelected([this](const ImKitFace& face) {
        if (m_inputBar)
            m_inputBar->addEmoji(face.name);
    });
    m_faceView->setDeleteTapped([this] {
        if (m_inputBar)
            m_inputBar->backDelete();
    });
    m_faceView->setSendTapped([this] { sendFromFacePanel(); });
    m_faceView->setHidden(true);
    root->addSubview(m_faceView);
    m_moreView = std::make_shared<InputMoreView>(ui::Rect(0, 0, width, InputMoreView::kHeight), m_images);
    m_moreView->setData(m_moreMenus);
    m_moreView->setCellSelected([this](InputMoreCell& cell) {
        if (m_delegate)
            m_delegate->inputControllerDidSelectMoreCell(*this, cell);
    });
    m_moreView->setHidden(true);
    root->addSubview(m_moreView);
    if (m_inputBar) {
        m_inputBar->setDelegate(this);
        root->addSubview(m_inputBar);
    }
    // The panels were created at y 0, on top of the bar's place; this moves them below it.
    placePanels();

    foundation::NotificationCenter& center = foundation::NotificationCenter::defaultCenter();
    m_keyboardObservers.push_back(center
            .addObserver(ui::Keyboard::kWillShowNotification,
                [this](const foundation::Notification& notification) {
                    keyboardWillChange(true,
                        keyboardOverlap(ui::Keyboard::frameFromUserInfo(
                            notification.userInfo, ui::Keyboard::kFrameEndUserInfoKey)));
                })
            .id);
    m_keyboardObservers.push_back(center
            .addObserver(ui::Keyboard::kWillHideNotification,
                [this](const foundation::Notification&) { keyboardWillChange(false, 0); })
            .id);
}

void InputController::setFaceGroups(std::vector<ImKitFaceGroup> groups)
{
    m_faceGroups = std::move(groups);
    // Before the view loads only the field changes, and viewDidLoad() hands it to the panel later.
    if (m_faceView)
        m_faceView->setData(m_faceGroups);
}

void InputController::setMoreMenus(std::vector<InputMoreCellData> items)
{
    m_moreMenus = std::move(items);
    if (m_moreView)
        m_moreView->setData(m_moreMenus);
}

void InputController::keyboardWillChange(bool showing, double keyboardHeight)
{
    // Only the chat's own text view moves the input area; a keyboard that
    // another field raised is none of its business.
    if (!m_inputBar || !m_inputBar->inputTextView()->isFirstResponder()) {
        // The text view may lose focus before the hide notification arrives. The keyboard's height
        // must still be dropped then, or the delegate would keep room for a keyboard that is gone.
        if (!showing && m_status == InputStatus::InputKeyboard) {
            m_status = InputStatus::Input;
            m_keyboardHeight = 0;
            reportHeight();
        }
        return;
    }
    m_keyboardHeight = showing ? keyboardHeight : 0;
    if (showing) {
        // Keyboard and panels take the same place below the bar, so an open panel closes when the
        // keyboard comes.
        hidePanels();
        m_inputBar->showTypingButtons();
        m_status = InputStatus::InputKeyboard;
    } else if (m_status == InputStatus::InputKeyboard) {
        // Only the keyboard state ends here. A hide that arrives after a panel or the voice button
        // took over leaves their status alone.
        m_status = InputStatus::Input;
    }
    reportHeight();
}

double InputController::keyboardOverlap(const ui::Rect& keyboard)
{
    // The chat holds the input area at its bottom: the room to make is how
    // far the keyboard reaches over that bottom, not the keyboard's whole
    // height, which is only right for a chat that ends at the screen's
    // bottom edge.
    const ui::View* holder = view()->superview();
    // Without a window the chat's place on the screen is unknown, and the keyboard's full height
    // is the fallback.
    const ui::Window* window = holder ? holder->window() : nullptr;
    if (!window)
        return keyboard.height();
    // Converting to null gives window coordinates; adding the window's own origin makes them
    // comparable with the keyboard's frame.
    const double bottom = holder->convertRect(holder->bounds(), nullptr).maxY() + window->frame().minY();
    // A chat ending at 700 under a keyboard from 500 to 800 needs 200, not 300. One ending at 450
    // is not reached, and the negative difference becomes 0.
    return std::clamp(bottom - keyboard.minY(), 0.0, keyboard.height());
}

void InputController::reset()
{
    // Focus goes first: should the hide notification arrive during this call, the assignments
    // below still have the last word.
    if (m_inputBar)
        m_inputBar->inputTextView()->resignFirstResponder();
    hidePanels();
    m_keyboardHeight = 0;
    m_status = InputStatus::Input;
    if (m_inputBar)
        m_inputBar->showTypingButtons();
    reportHeight();
}

void InputController::showPanel(InputStatus status)
{
    if (m_inputBar && m_inputBar->inputTextView()->isFirstResponder())
        m_inputBar->inputTextView()->resignFirstResponder();
    m_keyboardHeight = 0;
    // Set after the focus is given up, because a hide notification handled during that call would
    // turn the keyboard state into Input. One that comes later finds the panel's status and keeps
    // it.
    m_status = status;
    // Each panel is compared with the new status, so opening one closes the other. Both must
    // exist, which holds once the view has loaded.
    m_faceView->setHidden(status != InputStatus::InputFace);
    m_moreView->setHidden(status != InputStatus::InputMore);
    placePanels();
    reportHeight();
}

void InputController::hidePanels()
{
    if (m_faceView)
        m_faceView->setHidden(true);
    if (m_moreView)
        m_moreView->setHidden(true);
}

void InputController::placePanels()
{
    // Uses the height the bar is heading for, since its frame may be partway through an animation.
    // Both panels must have been created before this runs.
    const double barHeight = m_inputBar ? m_inputBar->laidOutHeight() : InputBar::kDefaultHeight;
    for (const std::shared_ptr<ui::View>& panel :
        { std::static_pointer_cast<ui::View>(m_faceView), std::static_pointer_cast<ui::View>(m_moreView) }) {
        ui::Rect frame = panel->frame();
        frame.origin.y = barHeight;
        panel->setFrame(frame);
    }
}

void InputController::reportHeight()
{
    // A bar of 49 with a keyboard overlap of 200 reports 249. The Input and InputTalk states add
    // nothing, so the bar's height stands alone.
    double height = m_inputBar ? m_inputBar->laidOutHeight() : InputBar::kDefaultHeight;
    if (m_status == InputStatus::InputFace)
        height += InputFaceView::kHeight;
    else if (m_status == InputStatus::InputMore)
        height += InputMoreView::kHeight;
    else if (m_status == InputStatus::InputKeyboard)
        height += m_keyboardHeight;
    if (m_delegate)
        m_delegate->inputControllerDidChangeHeight(*this, height);
}

void InputController::inputBarDidTouchFace(InputBar&)
{
    showPanel(InputStatus::InputFace);
}

void InputController::inputBarDidTouchMore(InputBar& bar)
{
    // The more button closes the panel it opened and gives the keyboard
    // back, as its second tap does on the phone.
    if (m_status == InputStatus::InputMore) {
        hidePanels();
        // Set before asking for focus: if the keyboard's show notification arrives during that
        // call it sets InputKeyboard, which a later assignment here would undo.
        m_status = InputStatus::Input;
        bar.inputTextView()->becomeFirstResponder();
        reportHeight();
        return;
    }
    // Brings the emoji button back, as the emoji panel, if open, is about to close.
    bar.showTypingButtons();
    showPanel(InputStatus::InputMore);
}

void InputController::inputBarDidTouchVoice(InputBar&)
{
    hidePanels();
    m_keyboardHeight = 0;
    // A keyboard hide that follows does not change this status, because keyboardWillChange()
    // resets only InputKeyboard.
    m_status = InputStatus::InputTalk;
    reportHeight();
}

void InputController::inputBarDidTouchKeyboard(InputBar& bar)
{
    hidePanels();
    // Precedes the focus request for the same reason as in inputBarDidTouchMore(): the show
    // notification may already set InputKeyboard during it.
    m_status = InputStatus::Input;
    bar.inputTextView()->becomeFirstResponder();
    reportHeight();
}

void InputController::inputBarDidChangeInputHeight(InputBar&, double)
{
    // The panels below the bar move with its bottom edge, at the pace the
    // chat moves the whole input area the other way, so that an open panel
    // stays where it is on the screen.
    ui::AnimationOptions options;
    options.curve = ui::AnimationCurve::EaseOut;
    ui::animate(InputBar::kHeightChangeSeconds, options, [this] { placePanels(); });
    // Reported at once rather than when the animation ends, so the delegate can move the input
    // area over the same time.
    reportHeight();
}

void InputController::inputBarDidSendText(InputBar&, const std::string& text)
{
    if (!m_delegate)
        return;
    InputMessage message;
    message.kind = InputMessage::Kind::Text;
    message.text = text;
    m_delegate->inputControllerDidSendMessage(*this, message);
}

void InputController::inputBarDidSendVoice(InputBar&, const std::string& path)
{
    if (!m_delegate)
        return;
    InputMessage message;
    message.kind = InputMessage::Kind::Voice;
    message.voicePath = path;
    message.voiceDuration = inputVoiceSeconds(path);
    m_delegate->inputControllerDidSendMessage(*this, message);
}

void InputController::inputBarDidInputAt(InputBar&)
{
    if (m_delegate)
        m_delegate->inputControllerDidInputAt(*this);
}

void InputController::inputBarDidDeleteAt(InputBar&, const std::string& text)
{
    if (m_delegate)
        m_delegate->inputControllerDidDeleteAt(*this, text);
}

void InputController::sendFromFacePanel()
{
    if (!m_inputBar)
        return;
    const std::string text = m_inputBar->getInput();
    // The panel's send key has no alert of its own: a blank text just stays.
    if (text.find_first_not_of(" \t") == std::string::npos)
        return;
    // Joins the path of the bar's own send key. The text goes out untrimmed: the blanks were only
    // tested above.
    inputBarDidSendText(*m_inputBar, text);
    m_inputBar->clearInput();
}

void InputController::appendPickedMentions(const std::vector<std::string>& names)
{
    // An empty pick leaves the text, including the typed "@", and the focus as they are.
    if (!m_inputBar || names.empty())
        return;
    // The user typed the first "@" already.
    std::string added = names.front() + " ";
    // Later names bring their own "@": picking "Ann" and "Bo" makes added "Ann @Bo ", which
    // continues the "@" already in the text.
    for (size_t i = 1; i < names.size(); ++i)
        added += "@" + names[i] + " ";
    setInputTextAndFocus(m_inputBar->getInput() + added + " ");
}

void InputController::appendMention(const std::string& name)
{
    if (!m_inputBar)
        return;
    // No "@" is expected in the text here, so it is added along with the name.
    setInputTextAndFocus(m_inputBar->getInput() + "@" + name + " ");
}

// Callers check that the bar exists before coming here. Text set from code needs the explicit
// layout call, or the bar could keep the height of the old text.
void InputController::setInputTextAndFocus(const std::string& text)
{
    m_inputBar->inputTextView()->setText(text);
    m_inputBar->updateTextViewFrame();
    m_inputBar->inputTextView()->becomeFirstResponder();
}

} // namespace vendors::im
