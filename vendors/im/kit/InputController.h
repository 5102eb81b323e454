#pragma once

#include "vendors/im/ImKitConfig.h"
#include "vendors/im/kit/InputBar.h"
#include "vendors/im/kit/InputFaceView.h"
#include "vendors/im/kit/InputMoreView.h"

#include "os/ui/ViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vendors::im {

class InputController;

// What the input area hands on to be sent: a text (as typed, with its emoji
// tokens), a face of an emoji group, or a finished voice recording.
struct InputMessage {
    enum class Kind { Text, Face, Voice };
    Kind kind = Kind::Text;
    std::string text;
    int32_t faceGroupIndex = 0;
    std::string faceName;
    std::string voicePath;
    // Whole seconds, at least 1.
    int32_t voiceDuration = 0;
};

// What the input area tells the chat screen. Every call is optional.
class InputControllerDelegate {
public:
    virtual ~InputControllerDelegate() = default;
    // The height the input area needs now: the bar and whatever shows under
    // it (keyboard, emoji or more panel).
    virtual void inputControllerDidChangeHeight(InputController&, double height) { (void)height; }
    virtual void inputControllerDidSendMessage(InputController&, const InputMessage& message) { (void)message; }
    virtual void inputControllerDidSelectMoreCell(InputController&, InputMoreCell& cell) { (void)cell; }
    virtual void inputControllerDidInputAt(InputController&) { }
    // The text a deletion took away (a whole mention, "@" to its blank).
    virtual void inputControllerDidDeleteAt(InputController&, const std::string& text) { (void)text; }
};

// Which of its faces the input area shows under the bar.
enum class InputStatus { Input, InputFace, InputMore, InputKeyboard, InputTalk };

// The kit's input area of a chat: the input bar with the emoji and more
// panels under it and the keyboard's room. It makes the bar (through the
// factory the chat gives, 49 points high and as wide as its view), answers
// the bar as its delegate, switches the panels, sends text from the send
// keys and voice from the bar's recorder, and reports its height whenever
// the bar grows or a panel or the keyboard comes or goes; for the keyboard
// it grows by as much of it as covers the chat. Main thread.
class InputController final : public ui::ViewController, private ChatInputBarDelegate {
public:
    using BarFactory = std::function<std::shared_ptr<InputBar>(const ui::Rect& frame)>;

    // `images` gives the panels' pictures; null shows titles instead.
    InputController(BarFactory makeBar, ImKitImageSource images);
    ~InputController() override;

    // Held weakly; the chat screen owns the controller.
    void setDelegate(InputControllerDelegate* delegate) { m_delegate = delegate; }

    // Valid once the view is loaded.
    const std::shared_ptr<InputBar>& inputBar() const { return m_inputBar; }
    const std::shared_ptr<InputFaceView>& faceView() const { return m_faceView; }
    const std::shared_ptr<InputMoreView>& moreView() const { return m_moreView; }
    InputStatus status() const { return m_status; }

    // The emoji groups of the emoji panel; the kit's own unless set.
    void setFaceGroups(std::vector<ImKitFaceGroup> groups);
    // The items of the more panel, shown at once.
    void setMoreMenus(std::vector<InputMoreCellData> items);
    const std::vector<InputMoreCellData>& moreMenus() const { return m_moreMenus; }

    // Closes the keyboard and the panels; the bar goes back to typing.
    void reset();

    // Members picked after a typed "@": the text gets the first name and a
    // blank, "@" + name + blank for each further one and one blank more;
    // the bar lays itself out again and the text view takes the keyboard.
    void appendPickedMentions(const std::vector<std::string>& names);
    // A mention of one member added from outside the text ("@" + name +
    // blank), laid out and focused the same way.
    void appendMention(const std::string& name);

protected:
    void viewDidLoad() override;

private:
    // ChatInputBarDelegate.
    void inputBarDidTouchFace(InputBar&) override;
    void inputBarDidTouchMore(InputBar&) override;
    void inputBarDidTouchVoice(InputBar&) override;
    void inputBarDidChangeInputHeight(InputBar&, double offset) override;
    bool inputBarSendsText(const InputBar&) const override { return true; }
    void inputBarDidSendText(InputBar&, const std::string& text) override;
    void inputBarDidSendVoice(InputBar&, const std::string& path) override;
    void inputBarDidInputAt(InputBar&) override;
    void inputBarDidDeleteAt(InputBar&, const std::string& text) override;
    void inputBarDidTouchKeyboard(InputBar&) override;

    void keyboardWillChange(bool showing, double keyboardHeight);
    // How far the keyboard, at that frame on the screen, reaches over the
    // bottom of the view that holds the input area.
    double keyboardOverlap(const ui::Rect& keyboard);
    void showPanel(InputStatus status);
    void hidePanels();
    void placePanels();
    void reportHeight();
    void sendFromFacePanel();
    void setInputTextAndFocus(const std::string& text);

    BarFactory m_makeBar;
    ImKitImageSource m_images;
    InputControllerDelegate* m_delegate = nullptr;
    std::shared_ptr<InputBar> m_inputBar;
    std::shared_ptr<InputFaceView> m_faceView;
    std::shared_ptr<InputMoreView> m_moreView;
    std::vector<ImKitFaceGroup> m_faceGroups;
    std::vector<InputMoreCellData> m_moreMenus;
    InputStatus m_status = InputStatus::Input;
    double m_keyboardHeight = 0;
    std::vector<uint64_t> m_keyboardObservers;
};

} // namespace vendors::im
