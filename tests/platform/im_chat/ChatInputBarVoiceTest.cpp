/*
 * Drives the input bar through voice recordings on the manual clock. The fixture switches the bar
 * to voice mode, a press starts the recording, settle moves time on, and the release, the time
 * limit or a drag decides what becomes of it. An outcome shows in three places the tests compare:
 * the overlay and button title, the files in the voice folder, and the paths handed to the
 * delegate. Presses call the button's handlers directly, except in the drag test, where the
 * finger's position matters and the touches go through the application.
 */
#include "ChatInputTestSupport.h"

#include "vendors/im/kit/RecordView.h"

#include "os/media/AudioDecoder.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"

namespace chatinputtest {
namespace {

// Voice mode with a press of the record button held on the manual clock.
class ChatInputBarVoiceTest : public ChatInputFixture {
protected:
    void SetUp() override
    {
        ChatInputFixture::SetUp();
        // Needs the base set up first, since that creates the bar. The click also leaves "voice"
        // as the first entry in delegate.calls.
        bar->clickVoiceBtn();
    }
    void pressRecordButton()
    {
        bar->recordBtnDown();
        // Lets the main run loop catch up without moving the clock, so a recording still counts
        // from zero.
        settle(0ms);
    }
    bool overlayShown() const { return bar->record() && bar->record()->superview() != nullptr; }
};

TEST_F(ChatInputBarVoiceTest, VoiceModeShowsTheRecordButtonInsteadOfTheText)
{
    EXPECT_FALSE(bar->recordButton()->isHidden());
    EXPECT_TRUE(bar->inputTextView()->isHidden());
    EXPECT_EQ(bar->recordButton()->title(), "按住 说话");
    EXPECT_EQ(delegate.calls, std::vector<std::string>({ "voice" }));
}

TEST_F(ChatInputBarVoiceTest, ReleaseWithinOneSecondSendsNothingAndLeavesNoFile)
{
    pressRecordButton();
    ASSERT_TRUE(overlayShown());
    EXPECT_EQ(bar->recordButton()->title(), "松开 发送");
    // The file exists from the press on, so a dropped recording has to be deleted and not merely
    // left unsent.
    EXPECT_EQ(voiceFiles().size(), 1u) << "the recording runs into a file";
    settle(600ms);
    bar->recordBtnUp();
    EXPECT_EQ(bar->record()->status(), vendors::im::RecordStatus::TooShort);
    EXPECT_TRUE(voiceFiles().empty());
    EXPECT_TRUE(delegate.sentVoices.empty());
    EXPECT_EQ(bar->recordButton()->title(), "按住 说话");
    // Passes the second for which the notice stays up, then looks again for a send that came late.
    settle(1100ms);
    EXPECT_FALSE(overlayShown()) << "too short shows for a second";
    EXPECT_TRUE(delegate.sentVoices.empty());
}

TEST_F(ChatInputBarVoiceTest, ReleaseInTimeSendsTheRecordingOnce)
{
    pressRecordButton();
    settle(3000ms);
    bar->recordBtnUp();
    EXPECT_FALSE(overlayShown());
    ASSERT_EQ(delegate.sentVoices.size(), 1u);
    // Sampled inside the callback, so it shows the file was there at the handover and not just by
    // now.
    EXPECT_EQ(delegate.voiceExisted, std::vector<bool>({ true }));
    const std::filesystem::path sent = delegate.sentVoices[0];
    EXPECT_EQ(sent.parent_path(), voiceFolder());
    EXPECT_EQ(sent.extension(), ".m4a");
    media::AudioDecoderResult decoded = media::AudioDecoder::openFile(sent.string());
    ASSERT_NE(decoded.decoder, nullptr) << decoded.errorMessage;
    EXPECT_EQ(decoded.decoder->info().sampleRate, 8000);
    EXPECT_EQ(decoded.decoder->info().channels, 1);
    // Clock time must match recorded sound: 3000 ms held has to decode to between 2.7 and 3.3 s.
    EXPECT_NEAR(decoded.decoder->info().duration, 3.0, 0.3);
}

TEST_F(ChatInputBarVoiceTest, SixtySecondsStopsCountsDownAndKeepsTheHandedOnFile)
{
    pressRecordButton();
    // The last tick came at 55.5 s: 4.5 s left, shown as 5.
    settle(55600ms);
    EXPECT_EQ(bar->record()->title().text(), "还可以说 5 秒");
    EXPECT_TRUE(delegate.sentVoices.empty());
    // 55.6 s + 4.6 s = 60.2 s, just past the limit with the button still held.
    settle(4600ms);
    ASSERT_EQ(delegate.sentVoices.size(), 1u) << "stopped and sent at 60 s";
    EXPECT_EQ(delegate.voiceExisted, std::vector<bool>({ true }));
    EXPECT_EQ(bar->record()->status(), vendors::im::RecordStatus::TooLong);

    // The finger comes up afterwards: nothing more is sent and the file the
    // delegate holds stays.
    bar->recordBtnUp();
    settle(1100ms);
    EXPECT_EQ(delegate.sentVoices.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(delegate.sentVoices[0]));
    EXPECT_FALSE(overlayShown());
    media::AudioDecoderResult decoded = media::AudioDecoder::openFile(delegate.sentVoices[0]);
    ASSERT_NE(decoded.decoder, nullptr);
    EXPECT_NEAR(decoded.decoder->info().duration, 60.0, 0.6);
}

TEST_F(ChatInputBarVoiceTest, RefusedMicrophoneShowsTheAlertAndRecordsNothing)
{
    // Has to follow SetUp, which allows the microphone, and come before the press that asks for
    // it.
    setMicrophoneAllowed(false);
    pressRecordButton();
    auto alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "无法访问麦克风");
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0].style, ui::AlertActionStyle::Cancel);
    EXPECT_FALSE(overlayShown());
    // Long enough that a running recording would have been sent on release, so the empty lists are
    // not the too-short rule at work.
    settle(2000ms);
    bar->recordBtnUp();
    EXPECT_TRUE(voiceFiles().empty());
    EXPECT_TRUE(delegate.sentVoices.empty());
}

TEST_F(ChatInputBarVoiceTest, DraggingOutAndReleasingCancelsTheRecording)
{
    const ui::Rect button = bar->recordButton()->frame();
    // The button's frame is relative to the bar, so the bar's origin is added to get the window
    // point that sendTouch takes.
    const ui::Point centre { bar->frame().origin.x + button.center().x, bar->frame().origin.y + button.center().y };
    ui::Application& application = ui::Application::shared();
    // The 7 stays the same up to Ended so that the events form one touch, and the last argument
    // rises with each event.
    application.sendTouch(7, ui::TouchPhase::Began, centre, 1);
    settle(2000ms);
    ASSERT_TRUE(overlayShown());
    application.sendTouch(7, ui::TouchPhase::Moved, { centre.x, centre.y - 150 }, 2);
    EXPECT_EQ(bar->record()->status(), vendors::im::RecordStatus::Cancel);
    EXPECT_EQ(bar->recordButton()->title(), "松开 取消");
    // Coming back to the button takes the cancel back: only the place of the release decides.
    application.sendTouch(7, ui::TouchPhase::Moved, centre, 3);
    EXPECT_EQ(bar->record()->status(), vendors::im::RecordStatus::Recording);
    application.sendTouch(7, ui::TouchPhase::Moved, { centre.x, centre.y - 150 }, 4);
    // Two seconds were held, so it is the drag and not the too-short rule that drops the file.
    application.sendTouch(7, ui::TouchPhase::Ended, { centre.x, centre.y - 150 }, 5);
    EXPECT_FALSE(overlayShown());
    EXPECT_TRUE(voiceFiles().empty());
    EXPECT_TRUE(delegate.sentVoices.empty());
}

} // namespace
} // namespace chatinputtest
