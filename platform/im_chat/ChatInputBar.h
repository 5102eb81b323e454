#pragma once

#include "vendors/im/kit/InputBar.h"

#include "os/ui/TextAttributes.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace foundation {
class Timer;
}
namespace media {
class AudioRecorder;
}
namespace ui {
class Button;
class ViewController;
}
namespace vendors::im {
class RecordView;
}

// The input line at the bottom of a chat: a text view that grows from one to
// about three lines (the bar from 49 to 92 points), the emoji and more
// buttons, the keyboard button that replaces the emoji button while the
// emoji panel is up, and the all-mute cover that lies over the whole bar
// while the group is muted. What is typed is filtered: the send key sends,
// a deletion takes emoji tokens and mentions whole, a typed "@" is
// reported. A hold-to-talk voice mode, entered only by an owner that calls
// clickVoiceBtn, records AAC voice messages of 1 to 60 seconds into the IM
// data's voice folder. Everything is told to the delegate (the kit's input
// controller). Sizes are plain points. Main thread.
class ChatInputBar final : public vendors::im::InputBar {
public:
    static constexpr double kMinTextHeight = 37;
    static constexpr double kMaxTextHeight = 80;
    static constexpr double kButtonSize = 30;
    static constexpr double kButtonBottomMargin = 9.5;
    static constexpr double kMargin = 6;
    static constexpr double kGrowDuration = kHeightChangeSeconds;

    explicit ChatInputBar(const ui::Rect& frame);
    ~ChatInputBar() override;

    // vendors::im::InputBar.
    void setDelegate(vendors::im::ChatInputBarDelegate* delegate) override { m_delegate = delegate; }
    vendors::im::ChatInputBarDelegate* delegate() const { return m_delegate; }
    const std::shared_ptr<ui::TextView>& inputTextView() const override { return m_inputTextView; }
    void clearInput() override;
    std::string getInput() const override;
    void addEmoji(const std::string& emoji) override;
    void backDelete() override;
    void updateTextViewFrame() override;
    void setMentionNames(std::vector<std::string> names) override { m_mentionNames = std::move(names); }
    void showTypingButtons() override;
    double laidOutHeight() const override { return m_barHeight; }

    // The bar's views, for the owner, the chat controller and tests.
    const std::shared_ptr<ui::View>& lineView() const { return m_lineView; }
    const std::shared_ptr<ui::Button>& keyboardButton() const { return m_keyboardButton; }
    const std::shared_ptr<ui::Button>& faceButton() const { return m_faceButton; }
    const std::shared_ptr<ui::Button>& moreButton() const { return m_moreButton; }
    const std::shared_ptr<ui::Button>& recordButton() const { return m_recordButton; }
    const std::shared_ptr<ui::Button>& allMuteButton() const { return m_allMuteButton; }
    // The recording overlay while it exists.
    const std::shared_ptr<vendors::im::RecordView>& record() const { return m_record; }

    // Re-lays the bar for a new height and tells the delegate the change.
    void layoutButton(double height);
    // Gives the bar a new width: the buttons stay at the right edge and the
    // field and the all-mute cover take the rest, each keeping its height.
    void fitWidth(double width);

    void clickFaceBtn();
    void clickKeyboardBtn();
    void clickMoreBtn();
    // Switches to voice mode; nothing in the bar calls it.
    void clickVoiceBtn();

    // The record button's touch handling: pressed, released inside,
    // released outside or cancelled, dragged out, dragged back in.
    void recordBtnDown();
    void recordBtnUp();
    void recordBtnCancel();
    void recordBtnExit();
    void recordBtnEnter();

    // The text view's delegate calls.
    void textViewDidBeginEditing();
    void textViewDidChange();
    // False refuses the change (the filter may then have made its own).
    bool shouldChangeTextInRange(const ui::TextRange& range, const std::string& replacement);

    // Starts a recording into a new file of the voice folder.
    void startRecord();
    // The level meter and the 60-second limit, every 0.5 s while recording.
    void recordTick();
    // Ends the recording; the file's path when one was recorded.
    std::optional<std::string> stopRecord();
    // Ends the recording and deletes its file.
    void cancelRecord();

private:
    void setupViews();
    // The hold-to-talk button, wired to the record actions.
    std::shared_ptr<ui::Button> makeRecordButton();
    void defaultLayout();
    // The bar's height and its buttons' line for a new height, without a
    // word to the delegate; the change in height.
    double placeForHeight(double height);
    // The deletion branch of the key filter; true when the deletion may go
    // ahead as asked.
    bool filterDeletion(const ui::TextRange& range);
    bool deleteEmojiToken(const std::string& text, const ui::TextRange& range);
    bool deleteMention(const std::string& text, const ui::TextRange& range);
    void replaceText(const std::string& text);
    void sendTypedText();
    void showBlankMessageAlert();
    void showMicrophoneAlert();
    void presentAlert(const std::shared_ptr<ui::ViewController>& alert);
    void setRecordButtonPressed(bool pressed);
    void showRecordView();
    // Takes the overlay off the screen 1 s later, unless a new recording
    // has begun by then.
    void removeRecordViewLater();
    void removeRecordView();
    // Hands a finished recording on and forgets its recorder, so that no
    // later cancel deletes the file the delegate now owns.
    void handOnRecording(const std::optional<std::string>& path);

    std::shared_ptr<ui::View> m_lineView;
    std::shared_ptr<ui::Button> m_keyboardButton;
    std::shared_ptr<ui::TextView> m_inputTextView;
    std::shared_ptr<ui::Button> m_faceButton;
    std::shared_ptr<ui::Button> m_moreButton;
    std::shared_ptr<ui::Button> m_recordButton;
    std::shared_ptr<ui::Button> m_allMuteButton;
    vendors::im::ChatInputBarDelegate* m_delegate = nullptr;
    std::shared_ptr<vendors::im::RecordView> m_record;
    std::chrono::steady_clock::time_point m_recordStartTime;
    std::unique_ptr<media::AudioRecorder> m_recorder;
    std::shared_ptr<foundation::Timer> m_recordTimer;
    // The recording of this press already reached 60 s and was handed on.
    bool m_recordHandedOn = false;
    std::vector<std::string> m_mentionNames;
    // The heights the bar and its text view are laid out to. Their frames
    // read mid-animation give a step on the way, so every height decision
    // starts from these.
    double m_barHeight = kDefaultHeight;
    double m_textHeight = kMinTextHeight;
};
