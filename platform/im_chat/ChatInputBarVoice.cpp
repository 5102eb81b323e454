/*
 * Turns a hold on the talk button into a voice file for the input bar's delegate. The button
 * translates raw touches into five callbacks; a press with microphone permission starts the
 * recorder and a repeating tick, and a release, a cancelled touch or the tick at the time limit
 * ends the recording. Whichever comes first stops the recorder through stopRecord, after which the
 * file is handed to the delegate or deleted. m_recorder is set while a recording runs,
 * m_recordHandedOn tells a late release that the recording has already gone out, and m_record is
 * the overlay, which can stay a second longer than the recording.
 */
#include "platform/im_chat/ChatInputBar.h"

#include "platform/core/HVLogManager.h"
#include "platform/im_chat/HVSafeBaseName.h"
#include "platform/im_chat/ImKitEntry.h"

#include "vendors/im/kit/ImKitStrings.h"
#include "vendors/im/kit/RecordView.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "os/media/AudioRecorder.h"
#include "os/media/AudioSession.h"
#include "os/ui/AlertController.h"
#include "os/ui/Application.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/Screen.h"
#include "os/ui/Touch.h"
#include "os/ui/Window.h"

#include <chrono>
#include <filesystem>
#include <functional>

namespace {

// Joined directly between the home directory and a file name, so it needs the slash at both ends.
constexpr const char* kChatVoiceFolder = "/Documents/com_tencent_imsdk_data/voice/";
constexpr const char* kChatAppSettingsUrl = "app-settings:";
// At this interval the tick can notice the limit about half a second late, so recordBtnUp checks
// the length again.
constexpr auto kChatRecordTickInterval = std::chrono::milliseconds(500);
constexpr auto kChatRecordViewLinger = std::chrono::seconds(1);

// The hold-to-talk button: reports a press, a release inside or outside, a
// cancelled touch and a finger that leaves or comes back, as the platform's
// control events do.
class ChatRecordButton final : public ui::Button {
public:
    struct Actions {
        // makeRecordButton fills these by position and they share one type, so a changed order
        // would still compile but wire the wrong handlers.
        std::function<void()> down;
        std::function<void()> upInside;
        std::function<void()> cancel;
        std::function<void()> exit;
        std::function<void()> enter;
    };
    void setActions(Actions actions) { m_actions = std::move(actions); }

    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override
    {
        ui::Button::touchesBegan(touches, event);
        // A press counts as inside from the start, so the first crossing that can be reported is
        // an exit.
        m_inside = true;
        fire(m_actions.down);
    }
    void touchesMoved(const ui::TouchSet& touches, const ui::Event* event) override
    {
        ui::Button::touchesMoved(touches, event);
        const bool inside = touchInside(touches);
        // Reports crossings, not moves: inside, inside, outside, outside fires exit once, at the
        // third move.
        if (inside == m_inside)
            return;
        m_inside = inside;
        fire(inside ? m_actions.enter : m_actions.exit);
    }
    void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override
    {
        ui::Button::touchesEnded(touches, event);
        // The place where the finger lifts decides the outcome: inside sends, while outside shares
        // its action with a cancelled touch.
        fire(touchInside(touches) ? m_actions.upInside : m_actions.cancel);
    }
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event* event) override
    {
        ui::Button::touchesCancelled(touches, event);
        fire(m_actions.cancel);
    }

private:
    bool touchInside(const ui::TouchSet& touches) const
    {
        // Judges by the first touch of the set; an empty set or a null touch counts as outside, so
        // such a release cancels.
        return !touches.empty() && touches.front() && bounds().containsPoint(touches.front()->locationInView(this));
    }
    static void fire(const std::function<void()>& action)
    {
        // Calling an empty std::function throws, so an action that was not set is skipped.
        if (action)
            action();
    }

    Actions m_actions;
    bool m_inside = false;
};

// A file name of the voice folder that no other recording of this user
// takes: the user, the wall-clock time in milliseconds and a running count.
std::string chatVoiceFileName()
{
    // Starts again at 1 in the next run of the program, where the time keeps the names apart. For
    // user u42 the first name could be voice_u42_1700000000000_1.m4a.
    static unsigned sequence = 0;
    std::string user = ImKitEntry::sharedInstance().userID();
    // The ID becomes part of a path, so one that fails the check is replaced; time and count still
    // tell the files apart.
    if (!hvIsSafeBaseName(user))
        user = "user";
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
        foundation::clock().wallNow().time_since_epoch())
                            .count();
    return "voice_" + user + "_" + std::to_string(millis) + "_" + std::to_string(++sequence) + ".m4a";
}

} // namespace

std::shared_ptr<ui::Button> ChatInputBar::makeRecordButton()
{
    auto button = std::make_shared<ChatRecordButton>();
    // The handlers capture a plain pointer to the bar, so the button must not deliver touches once
    // the bar is gone.
    button->setActions({ [this] { recordBtnDown(); }, [this] { recordBtnUp(); }, [this] { recordBtnCancel(); },
        [this] { recordBtnExit(); }, [this] { recordBtnEnter(); } });
    return button;
}

void ChatInputBar::setRecordButtonPressed(bool pressed)
{
    const vendors::im::ImKitStrings& strings = vendors::im::ImKitStrings::shared();
    m_recordButton->setBackgroundColor(pressed ? ui::Color::colorWithWhite(0.9) : ui::Color::clearColor());
    m_recordButton->setTitle(strings.text(pressed ? "recordReleaseToSend" : "recordHoldToTalk"));
}

void ChatInputBar::recordBtnDown()
{
    media::AudioSession& session = media::AudioSession::shared();
    if (session.recordPermission() != media::AudioSession::RecordPermission::Granted) {
        // The answer may arrive after the bar is gone, so the callback holds it weakly.
        std::weak_ptr<ui::View> weakBar = weak_from_this();
        // A grant does nothing more: the next press records.
        session.requestRecordPermission([weakBar](bool granted) {
            auto bar = std::static_pointer_cast<ChatInputBar>(weakBar.lock());
            if (bar && !granted)
                bar->showMicrophoneAlert();
        });
        return;
    }
    // Must come before setStatus below, which uses m_record unchecked: this call creates the
    // overlay if there is none.
    showRecordView();
    // Taken before the recorder is set up, so the length measured in recordBtnUp can run slightly
    // ahead of the recorder's own time that recordTick reads.
    m_recordStartTime = foundation::clock().now();
    // May still be true from the previous recording; recordBtnUp would then take this one for
    // already sent.
    m_recordHandedOn = false;
    m_record->setStatus(vendors::im::RecordStatus::Recording);
    setRecordButtonPressed(true);
    startRecord();
}

// Tests the outcomes in order: already handed on, too short and deleted, over the limit and sent,
// or sent as usual. A length of exactly kMinimumSeconds or kMaximumSeconds falls in the last case.
void ChatInputBar::recordBtnUp()
{
    if (media::AudioSession::shared().recordPermission() != media::AudioSession::RecordPermission::Granted)
        return;
    setRecordButtonPressed(false);
    const double seconds = std::chrono::duration<double>(foundation::clock().now() - m_recordStartTime).count();
    if (m_recordHandedOn) {
        // Stopped and handed on at the limit already; its file belongs to
        // the delegate now and stays.
        if (m_record)
            m_record->setStatus(vendors::im::RecordStatus::TooLong);
        removeRecordViewLater();
        return;
    }
    if (seconds < vendors::im::RecordView::kMinimumSeconds) {
        if (m_record)
            m_record->setStatus(vendors::im::RecordStatus::TooShort);
        // Deletes the file but leaves the overlay up, so the too-short status can be read until
        // the delayed removal.
        cancelRecord();
        removeRecordViewLater();
        return;
    }
    if (seconds > vendors::im::RecordView::kMaximumSeconds) {
        // The limit passed between two ticks: the recording goes as the
        // tick would have sent it.
        if (m_record)
            m_record->setStatus(vendors::im::RecordStatus::TooLong);
        handOnRecording(stopRecord());
        removeRecordViewLater();
        return;
    }
    removeRecordView();
    // The next press gets a new overlay, so a delayed removal still pending from an earlier press
    // no longer matches it.
    m_record.reset();
    handOnRecording(stopRecord());
}

// Takes the overlay off the window at once, without a closing status, but keeps the object in
// m_record for the next press.
void ChatInputBar::recordBtnCancel()
{
    removeRecordView();
    setRecordButtonPressed(false);
    if (!m_recordHandedOn)
        cancelRecord();
}

// Changes only what is shown: the recorder keeps running, so the finger can come back and the
// recording can still be sent.
void ChatInputBar::recordBtnExit()
{
    if (m_record)
        m_record->setStatus(vendors::im::RecordStatus::Cancel);
    m_recordButton->setTitle(vendors::im::ImKitStrings::shared().text("recordReleaseToCancel"));
}

void ChatInputBar::recordBtnEnter()
{
    if (m_record)
        m_record->setStatus(vendors::im::RecordStatus::Recording);
    m_recordButton->setTitle(vendors::im::ImKitStrings::shared().text("recordReleaseToSend"));
}

void ChatInputBar::showMicrophoneAlert()
{
    const vendors::im::ImKitStrings& strings = vendors::im::ImKitStrings::shared();
    auto alert = ui::AlertController::alertControllerWithTitle(
        strings.text("microphoneDeniedTitle"), strings.text("microphoneDeniedTips"));
    alert->addAction({ strings.text("microphoneLater"), ui::AlertActionStyle::Cancel, {} });
    alert->addAction({ strings.text("microphoneEnable"), ui::AlertActionStyle::Default, [](const ui::AlertAction&) {
                          ui::Application& application = ui::Application::shared();
                          if (application.canOpenURL(kChatAppSettingsUrl))
                              application.openURL(kChatAppSettingsUrl);
                      } });
    presentAlert(alert);
}

// Reuses an overlay that still lingers or was kept after a cancel. Without a window it is created
// but not shown, and its status can still be set.
void ChatInputBar::showRecordView()
{
    if (!m_record)
        m_record = std::make_shared<vendors::im::RecordView>(ui::Screen::mainScreen().bounds());
    if (ui::Window* barWindow = window(); barWindow && m_record->superview() != barWindow)
        barWindow->addSubview(m_record);
}

void ChatInputBar::removeRecordViewLater()
{
    std::weak_ptr<ui::View> weakBar = weak_from_this();
    std::weak_ptr<vendors::im::RecordView> shown = m_record;
    foundation::RunLoop::main().postAfter(kChatRecordViewLinger, [weakBar, shown] {
        auto bar = std::static_pointer_cast<ChatInputBar>(weakBar.lock());
        // A new press within the second shows the same overlay again; it
        // must stay while that recording runs.
        if (!bar || bar->m_recorder || bar->m_record != shown.lock())
            return;
        bar->removeRecordView();
    });
}

void ChatInputBar::removeRecordView()
{
    if (m_record)
        m_record->removeFromSuperview();
}

// Starts the tick last, once recording runs. If the recorder cannot be created or started,
// m_recorder is null and no timer exists; the overlay stays until the release, where stopRecord
// yields no path and the delegate is not called.
void ChatInputBar::startRecord()
{
    media::AudioSession& session = media::AudioSession::shared();
    std::string error;
    session.setCategory(media::AudioSession::kCategoryPlayAndRecord, &error);
    session.setActive(true, false, &error);

    media::AudioRecorderSettings settings;
    settings.sampleRate = 8000.0;
    settings.format = media::AudioFormat::MPEG4AAC;
    settings.linearPCMBitDepth = 16;
    settings.channels = 1;
    settings.encoderQuality = 96;
    const std::string path = foundation::homeDirectory() + kChatVoiceFolder + chatVoiceFileName();
    m_recorder = media::AudioRecorder::create(path, settings, &error);
    if (!m_recorder) {
        HVLogManager::customLogWithFunction(__func__, __LINE__, "voice recorder not created: " + error);
        return;
    }
    m_recorder->setMeteringEnabled(true);
    if (!m_recorder->prepareToRecord() || !m_recorder->record()) {
        HVLogManager::customLogWithFunction(__func__, __LINE__, "voice recording did not start");
        m_recorder.reset();
        return;
    }
    m_recorder->updateMeters();
    std::weak_ptr<ui::View> weakBar = weak_from_this();
    // A repeating timer can outlive the bar, so it ends itself at the first tick that finds the
    // bar gone.
    m_recordTimer = foundation::RunLoop::main().scheduleTimer(
        kChatRecordTickInterval, foundation::TimerRepeat::Repeating, [weakBar](foundation::Timer& timer) {
            auto bar = std::static_pointer_cast<ChatInputBar>(weakBar.lock());
            if (!bar) {
                timer.invalidate();
                return;
            }
            bar->recordTick();
        });
}

// Goes by the recorder's time: below kCountDownSeconds it just updates the level, from there it
// also shows the countdown, and from kMaximumSeconds on it stops and sends while the finger may
// still be down.
void ChatInputBar::recordTick()
{
    if (!m_recorder)
        return;
    // Refreshes the meters before the level is read. The cast below drops the fraction, so -23.7
    // becomes -23.
    m_recorder->updateMeters();
    if (m_record)
        m_record->setPower(static_cast<int>(m_recorder->averagePowerForChannel(0)));
    const double seconds = m_recorder->currentTime();
    if (seconds >= vendors::im::RecordView::kCountDownSeconds && seconds < vendors::im::RecordView::kMaximumSeconds) {
        if (m_record)
            m_record->title().setText(vendors::im::RecordView::countDownText(seconds));
        return;
    }
    if (seconds < vendors::im::RecordView::kMaximumSeconds)
        return;
    // Also ends the timer, so this branch runs once per recording.
    const std::optional<std::string> path = stopRecord();
    if (m_record)
        m_record->setStatus(vendors::im::RecordStatus::TooLong);
    removeRecordViewLater();
    handOnRecording(path);
}

// Releases the recorder and sets the flag before the delegate is called, which therefore finds the
// recording over. The path must not refer into the recorder; stopRecord returns a copy. Without a
// path the flag is still set, but the delegate hears nothing.
void ChatInputBar::handOnRecording(const std::optional<std::string>& path)
{
    m_recorder.reset();
    m_recordHandedOn = true;
    if (path && m_delegate)
        m_delegate->inputBarDidSendVoice(*this, *path);
}

// Can be called when nothing runs. It leaves m_recorder set, and the caller must clear it, as
// handOnRecording and cancelRecord do, because removeRecordViewLater takes a set recorder for a
// running recording.
std::optional<std::string> ChatInputBar::stopRecord()
{
    if (m_recordTimer) {
        m_recordTimer->invalidate();
        m_recordTimer.reset();
    }
    if (!m_recorder)
        return std::nullopt;
    if (m_recorder->isRecording())
        m_recorder->stop();
    std::error_code error;
    // A missing file or a failed check gives no path, so there is nothing to send or delete.
    if (!std::filesystem::exists(m_recorder->path(), error))
        return std::nullopt;
    return m_recorder->path();
}

void ChatInputBar::cancelRecord()
{
    const std::optional<std::string> path = stopRecord();
    m_recorder.reset();
    if (path) {
        std::error_code error;
        // The error_code form keeps a failed deletion from throwing; the result is ignored.
        std::filesystem::remove(*path, error);
    }
}
