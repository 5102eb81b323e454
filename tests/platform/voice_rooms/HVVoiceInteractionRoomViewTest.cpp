#include "../../vendors/voice_scenario/VoiceRoomDeviceTest.h"
#include "VoiceEffectTestSupport.h"
#include "VoicePagesTestSupport.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/voice_rooms/HVAudienceInfoModel.h"
#include "platform/voice_rooms/HVSeatInfoModel.h"
#include "platform/voice_rooms/HVVoiceAnchorView.h"
#include "platform/voice_rooms/HVVoiceAudienceCell.h"
#include "platform/voice_rooms/HVVoiceApplyView.h"
#include "platform/voice_rooms/HVVoiceAudienceView.h"
#include "platform/voice_rooms/HVVoiceCreateRoomView.h"
#include "platform/voice_rooms/HVVoiceEffectView.h"
#include "platform/voice_rooms/HVVoiceLinkStateView.h"
#include "platform/voice_rooms/HVVoiceInteractionRoomView.h"
#include "platform/voice_rooms/HVVoiceMenuItem.h"
#include "platform/voice_rooms/HVVoiceMenuView.h"
#include "platform/voice_rooms/HVVoiceRoomMessageCell.h"
#include "platform/voice_rooms/HVVoiceRoomMessageView.h"
#include "platform/voice_rooms/HVVoiceRoomMsgEntity.h"
#include "platform/voice_rooms/HVVoiceRoomSeatCell.h"
#include "platform/voice_rooms/HVVoiceRoomViewModel.h"

#include "os/foundation/Transcript.h"
#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/PageControl.h"
#include "os/ui/PopupPresenter.h"
#include "os/ui/ProgressHUD.h"
#include "os/ui/Screen.h"
#include "os/ui/TableView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

using namespace std::chrono_literals;
using vendors::voice_scenario::VoiceRoomClient;

constexpr const char* kOwner = "owner";
constexpr const char* kMember = "501";

// Reaches the login step of the two-device tests.
struct DeviceSteps : voiceroomtest::VoiceRoomDeviceTest {
    using VoiceRoomDeviceTest::logIn;
    using VoiceRoomDeviceTest::until;
};

// The voice page hosted in the panel of the player's phone ("501", whose IM
// nickname is 成员), with the shared IM, audio and voice-room clients logged
// in against the IM service and the audio room service on loopback; and a
// second phone of the room's owner ("owner", 房主), whose room screen stands
// in a window of its own above the panel while the owner acts. On a 375 ×
// 812 screen, so design points are points.
class HVVoiceInteractionRoomViewTest : public voicepagetest::VoicePagesTest {
protected:
    void SetUp() override
    {
        VoicePagesTest::SetUp();
        if (HasFatalFailure())
            return;
        foundation::setHomeDirectory(home.path());
        // The panel again, on the smaller screen.
        ui::Screen::mainScreen().setBounds(ui::Size(375, 812));
        window->setRootViewController(nullptr);
        window->setFrame(ui::Rect(0, 0, 375, 812));
        navigator = std::make_shared<HVUserController>();
        host = std::make_shared<HVBaseView>();
        window->setRootViewController(navigator);
        navigator->pushView(host, false);
        ownerWindow->setWindowLevel(window->windowLevel() + 1);
        ownerWindow->setHidden(true);
        window->layoutIfNeeded();
        media::Microphone::setInjectedSource(std::make_shared<trtctest::ToneSource>(440, 0.5));
        ASSERT_TRUE(imServer.ready());
        ASSERT_TRUE(roomServer.ready());
        ASSERT_TRUE(foundation::Transcript::shared().open(transcriptPath().string()));
        DeviceSteps::logIn(vendors::im::V2TIMManager::sharedInstance(), VoiceRoomClient::sharedInstance(), kMember);
        ASSERT_TRUE(until([] { return VoiceRoomClient::sharedInstance().selfName() == "成员"; }));
    }
    void TearDown() override
    {
        while (navigator->topView() && navigator->topView() != host)
            navigator->popViewAnimated(false);
        if (ownerScreen)
            ownerScreen->removeFromSuperview();
        ownerScreen.reset();
        ownerWindow->setHidden(true);
        ownerPhone.reset();
        VoiceRoomClient::resetForTesting();
        vendors::im::V2TIMManager::resetForTesting();
        foundation::Transcript::shared().close();
        media::Microphone::setInjectedSource(nullptr);
        VoicePagesTest::TearDown();
        foundation::setHomeDirectory("");
    }

    std::filesystem::path transcriptPath() const { return std::filesystem::path(home.path()) / "transcript.jsonl"; }

    // Waits for the network without moving the clock, so that no time-out
    // of the clients runs out while an answer is on its way.
    bool until(const std::function<bool()>& done)
    {
        return DeviceSteps::until([&] {
            window->layoutIfNeeded();
            ownerWindow->layoutIfNeeded();
            return done();
        });
    }
    // Lets animations and toasts run on the manual clock.
    void animate(std::chrono::milliseconds time = 400ms)
    {
        settle(time);
        window->layoutIfNeeded();
        ownerWindow->layoutIfNeeded();
    }

    void setUser(const std::string& userId, const std::string& nicename)
    {
        auto user = std::make_shared<HVUserInfo>();
        user->userId = userId;
        user->nicename = nicename;
        user->avatar = avatarUrl();
        HVGlobal::global().setUserInfo(user);
    }
    // The owner's phone in front: its window shown and its user logged in.
    void asOwner()
    {
        setUser(kOwner, "房主");
        ownerWindow->setHidden(false);
        animate(50ms);
    }
    // The player's phone in front.
    void asMember()
    {
        setUser(kMember, "成员");
        ownerWindow->setHidden(true);
        animate(50ms);
    }

    // The owner's room 4242 ("1001"), as the owner's own room list opens it,
    // created on the owner's phone; true once the owner sits on seat 0.
    bool ownerOpensRoom()
    {
        ownerPhone = std::make_unique<voiceeffecttest::Device>();
        ownerPhone->trtc.setAudioFrameDelegate(ownerPhone->sound);
        DeviceSteps::logIn(ownerPhone->im, ownerPhone->client, kOwner);
        if (!until([&] { return ownerPhone->client.selfName() == "房主"; }))
            return false;
        auto room = std::make_shared<VoiceRoomInfo>(kRoomId, kOwner, 13);
        room->room_id_show = 1001;
        room->roomName = "夜谈";
        room->ownerName = "房主";
        room->needRequest = true;
        asOwner();
        ownerScreen = HVVoiceInteractionRoomView::roomViewWithRoomInfo(room, 0, 2, ownerPhone->client);
        ownerScreen->setBackgroundColor(hv_themeBgColor());
        ownerScreen->setFrame(ui::Rect(0, 0, HVInterfaceHelper::hv_interfaceWidth(), 812));
        ownerWindow->addSubview(ownerScreen);
        return until([&] { return ownerScreen->viewModel()->mSelfSeatIndex() == 0; });
    }

    // The player taps the room's row on the list; the room screen pushed.
    std::shared_ptr<HVVoiceInteractionRoomView> memberEntersFromList()
    {
        asMember();
        if (!showVoicePage())
            return nullptr;
        const auto row = list().collectionView()->cellForItemAtIndexPath({ 0, 0 });
        if (!row || !ui::Automation::tap(*row))
            return nullptr;
        animate(600ms);
        auto screen = std::dynamic_pointer_cast<HVVoiceInteractionRoomView>(topPage());
        if (!screen)
            return nullptr;
        const bool inRoom = until([&] {
            const auto& seat0 = screen->viewModel()->masterAnchor();
            return seat0 && seat0->seatUser && ownerScreen->viewModel()->memberAudienceDic().contains(kMember);
        });
        return inRoom ? screen : nullptr;
    }

    static std::string seatCount(const HVVoiceInteractionRoomView& screen)
    {
        return screen.onSeatLabel()->attributedText().string();
    }
    static std::shared_ptr<HVVoiceRoomSeatCell> seatCell(const HVVoiceInteractionRoomView& screen, int64_t seat)
    {
        return std::dynamic_pointer_cast<HVVoiceRoomSeatCell>(
            screen.seatCollectionView()->cellForItemAtIndexPath({ 0, static_cast<size_t>(seat - 1) }));
    }
    bool tapSeat(const HVVoiceInteractionRoomView& screen, int64_t seat)
    {
        const auto cell = seatCell(screen, seat);
        const bool tapped = cell && ui::Automation::tap(*cell);
        animate();
        return tapped;
    }
    // Taps the menu entry of that type.
    bool tapMenu(const HVVoiceInteractionRoomView& screen, int64_t type)
    {
        const auto& items = screen.menuView()->items();
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i]->type != type)
                continue;
            const auto cell = screen.menuView()->collectionView()->cellForItemAtIndexPath({ 0, i });
            const bool tapped = cell && ui::Automation::tap(*cell);
            animate();
            return tapped;
        }
        return false;
    }
    // Taps the text once what shows it has come to rest.
    bool tapShown(const std::string& text)
    {
        animate();
        const bool tapped = tapText(text);
        animate();
        return tapped;
    }
    // The tops of the menu's icons, bottom-up order.
    static std::vector<double> menuTops(const HVVoiceInteractionRoomView& screen)
    {
        std::vector<double> tops;
        for (size_t i = 0; i < screen.menuView()->items().size(); ++i) {
            if (auto cell = screen.menuView()->collectionView()->cellForItemAtIndexPath({ 0, i }))
                tops.push_back(cell->frame().minY());
        }
        return tops;
    }
    // The colour of the row's name, as drawn.
    std::optional<ui::Color> nameColour(const HVVoiceInteractionRoomView& screen, size_t row)
    {
        auto cell = std::dynamic_pointer_cast<HVVoiceRoomMessageCell>(
            screen.messageView()->tableView()->cellForRowAtIndexPath({ 0, row }));
        if (!cell || !cell->msgEntity())
            return std::nullopt;
        for (const auto& run : cell->contentLabel()->attributedText().runs()) {
            if (run.text == cell->msgEntity()->userName)
                return run.color;
        }
        return std::nullopt;
    }
    // Whether a toast with the text has shown: both phones toast on the one
    // screen here, the newer over the older, so the transcript tells.
    bool toastShown(const std::string& text) const
    {
        for (const auto& line : transcript()) {
            if (line.value("kind", "") == "hud" && line.value("text", "") == text)
                return true;
        }
        return false;
    }
    // Whether a toast stands on the shown windows now.
    bool toastOnScreen() const
    {
        for (const auto& shown : { window, ownerWindow }) {
            if (shown->isHidden())
                continue;
            for (const auto& view : shown->subviews()) {
                const auto hud = std::dynamic_pointer_cast<ui::ProgressHUD>(view);
                if (hud && hud->isShowing())
                    return true;
            }
        }
        return false;
    }
    // The link line shows the text, with or without its button, on the
    // screen's shown window.
    static bool linkLineShows(const HVVoiceInteractionRoomView& screen, const std::string& text, bool button)
    {
        const auto& line = screen.linkStateView();
        if (line->isHidden() || line->alpha() == 0 || !ui::Automation::isTextShown(text))
            return false;
        // Under the seat count and above the first row of seats.
        const auto first = seatCell(screen, 1);
        const bool placed = line->frame().minY() >= screen.onSeatLabel()->frame().maxY() && first
            && line->convertPoint({ 0, line->bounds().maxY() }, screen.seatCollectionView().get()).y
                <= first->frame().minY();
        return placed && line->textLabel()->text() == text && line->retryButton()->isHidden() == !button;
    }
    // What the owner's invitation panel, opened on the first free seat of
    // 4 to 12, says of the user; the panel is closed again.
    std::string invitationRowOf(const std::string& userId)
    {
        int64_t free = 4;
        while (free < 12 && seat(*ownerScreen, free)->isUsed)
            ++free;
        if (!tapSeat(*ownerScreen, free) || !ownerScreen->invitationPopup())
            return "no panel";
        auto panel = std::dynamic_pointer_cast<HVVoiceAudienceView>(ownerScreen->invitationPopup()->view());
        std::string said = "no row";
        for (size_t i = 0; panel && i < panel->dataSource().size(); ++i) {
            const auto cell = std::dynamic_pointer_cast<HVVoiceAudienceCell>(
                panel->collectionView()->cellForItemAtIndexPath({ 0, i }));
            if (cell && panel->dataSource()[i]->userInfo->userId == userId)
                said = cell->detailTextLabel()->text();
        }
        ownerScreen->invitationPopup()->dismiss();
        animate();
        return said;
    }
    static std::shared_ptr<HVSeatInfoModel> seat(const HVVoiceInteractionRoomView& screen, int64_t index)
    {
        return screen.viewModel()->anchorSeatList().at(static_cast<size_t>(index - 1));
    }
    std::vector<nlohmann::json> transcript() const
    {
        std::vector<nlohmann::json> lines;
        std::ifstream in(transcriptPath());
        for (std::string line; std::getline(in, line);)
            lines.push_back(nlohmann::json::parse(line, nullptr, false));
        return lines;
    }

    static constexpr int64_t kRoomId = 4242;

    testsupport::ScopedTempDir home { "voice-room-screen" };
    imtest::InProcessImServer imServer { { { "secret", trtctest::kSecret },
        { "profiles", { { kOwner, { { "nickName", "房主" } } }, { kMember, { { "nickName", "成员" } } } } } } };
    trtctest::InProcessRoomServer roomServer;
    std::shared_ptr<ui::Window> ownerWindow = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 812));
    std::unique_ptr<voiceeffecttest::Device> ownerPhone;
    std::shared_ptr<HVVoiceInteractionRoomView> ownerScreen;
};

TEST_F(HVVoiceInteractionRoomViewTest, ACreatedRoomOpensInPlaceOfTheFormAsItsOwnersRoom)
{
    service->loadScenario(voiceScenario(nlohmann::json::array()));
    ASSERT_TRUE(showVoicePage());
    auto prepare = openPreparePage();
    ASSERT_TRUE(prepare);
    auto form = std::dynamic_pointer_cast<HVVoiceCreateRoomView>(prepare->showView());
    ASSERT_TRUE(form);
    ASSERT_TRUE(typeInto(*form->roomNameTextField(), "夜谈电台"));
    ASSERT_TRUE(ui::Automation::tap(*form->submitButton()));
    ui::Automation::tap(*form->submitButton());

    std::shared_ptr<HVVoiceInteractionRoomView> screen;
    ASSERT_TRUE(until([&] { return (screen = roomScreenOn(*prepare)) != nullptr; }));
    // In the form's place, with the page's bounds; the form is gone.
    EXPECT_EQ(form->superview(), nullptr);
    EXPECT_EQ(form->alpha(), 0);
    EXPECT_EQ(screen->frame(), prepare->bounds());
    EXPECT_EQ(topPage(), prepare);
    EXPECT_EQ(screen->role(), 0);
    EXPECT_EQ(screen->toneQuality(), 2);
    EXPECT_EQ(screen->roomInfo()->roomID, 4242);
    EXPECT_EQ(screen->anchorView()->roomIdLabel()->text(), "房间号：1001");
    EXPECT_EQ(screen->anchorView()->roomNameLabel()->text(), "夜谈电台");
    EXPECT_EQ(screen->roomInfo()->coverUrl, avatarUrl());
    ASSERT_TRUE(until([&] {
        const auto avatar = ui::ImageLoader::shared().imageFromMemoryCache(avatarUrl());
        return avatar && screen->anchorView()->coverImageview()->image() == avatar;
    }));
    EXPECT_EQ(requestsTo("v1/Voice/add").size(), 1u);

    // The room client has made the IM group and entered the audio room.
    ASSERT_TRUE(until([&] { return screen->viewModel()->mSelfSeatIndex() == 0; }));
    EXPECT_TRUE(imServer.state()["groups"].contains("4242"));
    bool inAudioRoom = false;
    for (const auto& room : roomServer.rooms())
        inAudioRoom = inAudioRoom || room["roomId"] == 4242;
    EXPECT_TRUE(inAudioRoom);
    EXPECT_EQ(seatCount(*screen), "上麦人数：1 / 13");
}

TEST_F(HVVoiceInteractionRoomViewTest, ASecondPhoneEntersFromItsListAndTheOwnerSeatsItThroughTheRequestPanel)
{
    service->loadScenario(voiceScenario(nlohmann::json::array({ room("4242", "1001", "夜谈", kOwner, "房主") })));
    ASSERT_TRUE(ownerOpensRoom());
    // Seat 0 counts; the count in red, the total in the theme colour.
    const auto& runs = ownerScreen->onSeatLabel()->attributedText().runs();
    ASSERT_EQ(seatCount(*ownerScreen), "上麦人数：1 / 13");
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[1].text, "1");
    EXPECT_EQ(runs[1].color, ui::Color::systemRedColor());
    EXPECT_EQ(runs[3].text, "13");
    EXPECT_EQ(runs[3].color, hv_themeColor());
    EXPECT_EQ(ownerScreen->anchorView()->roomIdLabel()->text(), "房间号：1001");

    auto member = memberEntersFromList();
    ASSERT_TRUE(member);
    EXPECT_EQ(member->role(), 1);
    EXPECT_EQ(member->roomInfo()->roomID, 4242);
    EXPECT_TRUE(member->menuView()->items().empty());

    // Twelve chat lines after the first two notices: rows 7 and 13 take the
    // first and the seventh name colour.
    for (int i = 0; i < 12; ++i)
        VoiceRoomClient::sharedInstance().sendRoomTextMsg("成员：第" + std::to_string(i) + "句", nullptr);
    asOwner();
    ASSERT_TRUE(until([&] { return ownerScreen->viewModel()->msgEntityList().size() >= 14; }));
    animate();
    EXPECT_EQ(nameColour(*ownerScreen, 7), hv_colorWithHexString("#3074FD"));
    EXPECT_EQ(nameColour(*ownerScreen, 13), hv_colorWithHexString("#FCAF41"));

    // The owner invites the listener to seat 5; the panel closes.
    ASSERT_TRUE(tapSeat(*ownerScreen, 5));
    ASSERT_TRUE(ownerScreen->invitationPopup());
    EXPECT_TRUE(ui::Automation::isTextShown("邀请上麦"));
    ASSERT_TRUE(tapShown("邀请"));
    EXPECT_FALSE(ownerScreen->invitationPopup()->isPresenting());
    // The panel of another free seat shows the invitation sent, and locks
    // that seat.
    ASSERT_TRUE(tapSeat(*ownerScreen, 6));
    EXPECT_TRUE(ui::Automation::isTextShown("已发出邀请"));
    EXPECT_TRUE(ui::Automation::isTextShown("已邀"));
    ASSERT_TRUE(tapShown("锁定"));
    ASSERT_TRUE(until([&] {
        const auto cell = seatCell(*ownerScreen, 6);
        return cell && cell->seatState() == HVVoiceRoomSeatCell::SeatState::Locked;
    }));
    ownerScreen->invitationPopup()->dismiss();
    animate();

    // The listener's phone offers seat 5; refusing is the sheet's second
    // row.
    // Both phones toast on the one screen here: the owner's notice of the
    // refusal, when it is handled in the same turn as the listener's answer,
    // would stand in place of the listener's toast before that was ever
    // drawn. On a phone of its own it toasts on its own screen, so the
    // owner's screen hears nothing until the listener's toast has shown.
    const std::shared_ptr<HVVoiceRoomViewModelDelegate> ownersScreen = ownerScreen->viewModel()->delegate();
    ASSERT_TRUE(ownersScreen);
    ownerScreen->viewModel()->setDelegate({});
    asMember();
    ASSERT_TRUE(until([] { return ui::Automation::isTextShown("主播邀请你上5号麦"); }));
    ASSERT_TRUE(tapShown("拒绝"));
    ASSERT_TRUE(until([&] { return toastShown("您拒绝了上麦邀请"); }));
    ownerScreen->viewModel()->setDelegate(ownersScreen);

    // The listener asks for seat 3.
    asMember();
    ASSERT_TRUE(tapSeat(*member, 3));
    EXPECT_TRUE(ui::Automation::isTextShown("确定向主播请求上麦吗？"));
    ASSERT_TRUE(tapShown("确定"));
    asOwner();
    ASSERT_TRUE(until([&] { return ui::Automation::isTextShown("成员申请上3号麦"); }));
    const auto& request = ownerScreen->menuView()->items().front();
    EXPECT_EQ(request->type, HVVoiceMenuItem::TypeApply);
    EXPECT_EQ(request->bage, "1");
    const auto badgeCell = ownerScreen->menuView()->collectionView()->cellForItemAtIndexPath({ 0, 0 });
    ASSERT_TRUE(badgeCell && badgeCell->badge());
    EXPECT_EQ(badgeCell->badge()->text, "1");
    EXPECT_FALSE(badgeCell->badge()->hidden);

    // "同意" in the request panel seats the listener, whom the owner hears.
    ASSERT_TRUE(tapMenu(*ownerScreen, HVVoiceMenuItem::TypeApply));
    ASSERT_TRUE(ownerScreen->applyPopup());
    ASSERT_TRUE(tapShown("同意"));
    ASSERT_TRUE(until([&] { return seatCount(*ownerScreen) == "上麦人数：2 / 13"; }));
    ownerScreen->applyPopup()->dismiss();
    animate();
    ASSERT_TRUE(until([&] { return member->viewModel()->mSelfSeatIndex() == 3; }));
    std::vector<int16_t> heard;
    ASSERT_TRUE(trtctest::waitForSound(clock, *ownerPhone->sound, 960 * 10, heard));
    EXPECT_NEAR(trtctest::medianFrameFrequency(heard), 440, 10);
    EXPECT_EQ(seatCell(*ownerScreen, 3)->seatState(), HVVoiceRoomSeatCell::SeatState::Taken);

    // A seated listener shows as such in the invitation panel.
    ASSERT_TRUE(tapSeat(*ownerScreen, 4));
    EXPECT_TRUE(ui::Automation::isTextShown("已上麦"));
    ownerScreen->invitationPopup()->dismiss();
    animate();

    // The menu fills from the bottom of its 128 points: the owner's two
    // entries, the seated listener's voice settings.
    EXPECT_EQ(menuTops(*ownerScreen), (std::vector<double> { 46, 92 }));
    ASSERT_TRUE(tapMenu(*ownerScreen, HVVoiceMenuItem::TypeVoiceSetting));
    ASSERT_TRUE(ownerScreen->voiceEffectPopup());
    EXPECT_TRUE(ownerScreen->voiceEffectPopup()->isPresenting());
    EXPECT_TRUE(std::dynamic_pointer_cast<HVVoiceEffectView>(ownerScreen->voiceEffectPopup()->view()));
    ownerScreen->voiceEffectPopup()->dismiss();
    animate();

    // The owner mutes seat 3: the listener is told.
    ASSERT_TRUE(tapSeat(*ownerScreen, 3));
    ASSERT_TRUE(tapShown("开启禁言"));
    asMember();
    ASSERT_TRUE(until([&] { return toastShown("您被主播禁言"); }));
    EXPECT_EQ(menuTops(*member), (std::vector<double> { 92 }));
    animate(2000ms);

    // The second page of seats lights the second dot.
    asOwner();
    const ui::Rect grid = ownerScreen->seatCollectionView()->frame();
    ui::Automation::swipe({ grid.midX(), grid.maxY() - 5 }, { grid.midX(), grid.minY() + 5 }, 8);
    animate(1500ms);
    EXPECT_DOUBLE_EQ(ownerScreen->seatCollectionView()->contentOffset().y, grid.height());
    EXPECT_EQ(ownerScreen->pageControl()->currentPage(), 1u);

    // The owner leaves from the panel: the room is deleted on the platform,
    // and both phones' screens go.
    const size_t listRequests = requestsTo("v1/Voice/list").size();
    ownerWindow->setHidden(true);
    ownerScreen->removeFromSuperview();
    navigator->pushView(ownerScreen, false);
    ASSERT_TRUE(ui::Automation::tap(*ownerScreen->exitButton()));
    ASSERT_TRUE(until([&] { return topPage() == host && requestsTo("v1/Voice/delete").size() == 1; }));
    EXPECT_EQ(parametersTo("v1/Voice/delete").front(),
        (nlohmann::ordered_json { { "roomId", 4242 }, { "userId", kOwner } }));
    EXPECT_EQ(member->superview(), nullptr);
    EXPECT_EQ(ownerScreen->superview(), nullptr);
    EXPECT_TRUE(service->voiceRooms().empty());
    EXPECT_TRUE(settleUntil([&] { return requestsTo("v1/Voice/list").size() > listRequests; }));
    animate(2000ms);
    EXPECT_TRUE(toasts().empty());

    // What a person and the servers saw: the requests, both phones entering
    // and leaving the audio room, and never a signature.
    const std::string memberSig = standin::ImService::signatureFor(trtctest::kSecret, kMember);
    const std::string ownerSig = standin::ImService::signatureFor(trtctest::kSecret, kOwner);
    std::map<std::string, int> seen;
    for (const auto& line : transcript()) {
        const std::string text = line.dump();
        EXPECT_EQ(text.find(memberSig), std::string::npos);
        EXPECT_EQ(text.find(ownerSig), std::string::npos);
        const std::string kind = line.value("kind", "");
        if (kind == "http")
            ++seen[line.value("url", "").substr(line.value("url", "").find("v1/"))];
        else if ((kind == "trtcEnter" || kind == "trtcExit") && line.value("roomId", 0) == 4242)
            ++seen[kind];
    }
    EXPECT_GE(seen["v1/Voice/list"], 2);
    EXPECT_EQ(seen["v1/Voice/delete"], 1);
    EXPECT_EQ(seen["trtcEnter"], 2);
    EXPECT_EQ(seen["trtcExit"], 2);
}

// The player's audio link breaks in the room: the screen says so, says why
// a seat cannot be taken meanwhile, and says when the voice is back.
TEST_F(HVVoiceInteractionRoomViewTest, ThePlayerSeesTheAudioLinkGoAndComeBack)
{
    service->loadScenario(voiceScenario(nlohmann::json::array({ room("4242", "1001", "夜谈", kOwner, "房主") })));
    ASSERT_TRUE(ownerOpensRoom());
    auto member = memberEntersFromList();
    ASSERT_TRUE(member);
    // The room screen shows the member in the room before its audio room
    // answered; the link is cut once it is in.
    ASSERT_TRUE(until([] { return vendors::trtc::TRTCCloud::sharedInstance().isInRoom(); }));
    // The service is out of reach for a while: the tries to get back in
    // break until it is reachable again.
    const std::string serviceUrl = foundation::Settings::shared().stringForKey(vendors::trtc::TRTCCloud::kServiceUrlSetting);
    foundation::Settings::shared().setOverride(vendors::trtc::TRTCCloud::kServiceUrlSetting, "ws://127.0.0.1:1/trtc/ws");
    ASSERT_EQ(roomServer.control("drop", { { "userId", kMember } }), 200u);
    ASSERT_TRUE(until([&] { return toastShown("语音连接已断开，正在重新连接"); }));
    animate(100ms);
    EXPECT_TRUE(ui::Automation::isTextShown("语音连接已断开，正在重新连接"));
    // The toast goes; the line under the seat count stays while out.
    animate(2000ms);
    EXPECT_FALSE(toastOnScreen());
    EXPECT_TRUE(linkLineShows(*member, "语音连接已断开，正在重新连接…", false));
    if (const char* folder = std::getenv("OSTREL_VOICE_SNAPSHOTS")) {
        EXPECT_TRUE(ui::Automation::snapshotWindowPNG(*window, std::string(folder) + "/audio-link-lost.png"));
    }

    // The microphone switch cannot start the microphone while out.
    member->viewModel()->setVoiceMicorphone(false);
    member->viewModel()->setVoiceMicorphone(true);
    EXPECT_TRUE(until([&] { return toastShown("语音连接已断开，暂时无法打开麦克风"); }));
    // A request the owner grants meanwhile does not seat the player, who is
    // told why.
    const auto requestSeatThree = [&] {
        asMember();
        EXPECT_TRUE(tapSeat(*member, 3));
        EXPECT_TRUE(tapShown("确定"));
        asOwner();
        EXPECT_TRUE(until([&] { return ownerScreen->viewModel()->mTakeSeatInvitationDic().contains(kMember); }));
        EXPECT_TRUE(tapMenu(*ownerScreen, HVVoiceMenuItem::TypeApply));
        EXPECT_TRUE(tapShown("同意"));
        ownerScreen->applyPopup()->dismiss();
        animate();
        asMember();
    };
    requestSeatThree();
    EXPECT_TRUE(until([&] { return toastShown("语音连接已断开，暂时无法上麦"); }));
    EXPECT_EQ(member->viewModel()->mSelfSeatIndex(), -1);
    EXPECT_EQ(seatCount(*ownerScreen), "上麦人数：1 / 13");
    // The owner's invitation panel offers the player again: no seat, and
    // nothing pending any more.
    asOwner();
    EXPECT_EQ(invitationRowOf(kMember), "邀请上麦");
    asMember();

    // The client stops trying: the line offers to connect again, and does.
    ASSERT_TRUE(trtctest::stepUntil(clock, [&] {
        return member->viewModel()->audioLink() == HVVoiceRoomViewModel::AudioLink::GivenUp;
    }));
    EXPECT_TRUE(until([&] { return toastShown("语音连接已断开，请点击重新连接"); }));
    animate(2000ms);
    EXPECT_FALSE(toastOnScreen());
    EXPECT_TRUE(linkLineShows(*member, "语音连接已断开", true));
    if (const char* folder = std::getenv("OSTREL_VOICE_SNAPSHOTS")) {
        EXPECT_TRUE(ui::Automation::snapshotWindowPNG(*window, std::string(folder) + "/audio-link-given-up.png"));
    }
    foundation::Settings::shared().setOverride(vendors::trtc::TRTCCloud::kServiceUrlSetting, serviceUrl);
    ASSERT_TRUE(ui::Automation::tap(*member->linkStateView()->retryButton()));
    ASSERT_TRUE(trtctest::stepUntil(clock, [&] { return toastShown("语音连接已恢复"); }));
    animate(100ms);
    EXPECT_TRUE(ui::Automation::isTextShown("语音连接已恢复"));
    EXPECT_TRUE(member->linkStateView()->isHidden());
    if (const char* folder = std::getenv("OSTREL_VOICE_SNAPSHOTS")) {
        EXPECT_TRUE(ui::Automation::snapshotWindowPNG(*window, std::string(folder) + "/audio-link-back.png"));
    }
    // Back in, the same request seats the player, whom the owner hears.
    requestSeatThree();
    ASSERT_TRUE(until([&] { return member->viewModel()->mSelfSeatIndex() == 3; }));
    std::vector<int16_t> heard;
    ownerPhone->sound->mixed.clear();
    ASSERT_TRUE(trtctest::waitForSound(clock, *ownerPhone->sound, 960 * 10, heard));
    EXPECT_NEAR(trtctest::medianFrameFrequency(heard), 440, 10);
}

// The owner's own audio link breaks while both speak; meanwhile the seated
// player's app is killed, which the owner, out, does not hear. While out,
// the owner's page shows no talking ring (nobody is heard, and no volume
// report comes to turn them off). Back in, the owner's device finds the
// player gone from the audio room and frees the seat: the grid, the count
// and the invitation panel show the seat free and the player (still in the
// chat room) to be invited again.
TEST_F(HVVoiceInteractionRoomViewTest, BackFromItsOwnOutageTheOwnerFreesTheSeatOfAMemberKilledMeanwhile)
{
    service->loadScenario(voiceScenario(nlohmann::json::array({ room("4242", "1001", "夜谈", kOwner, "房主") })));
    ASSERT_TRUE(ownerOpensRoom());
    auto member = memberEntersFromList();
    ASSERT_TRUE(member);
    VoiceRoomClient::sharedInstance().enterSeat(3, nullptr);
    asOwner();
    ASSERT_TRUE(until([&] { return seatCount(*ownerScreen) == "上麦人数：2 / 13"; }));
    EXPECT_EQ(invitationRowOf(kMember), "已上麦");
    // Both speak (the injected tone): the owner's page rings the owner's
    // header and seat 3.
    const auto ringColours = [&] {
        ownerWindow->layoutIfNeeded();
        return std::make_pair(ownerScreen->anchorView()->speakingView()->borderColor(),
            seatCell(*ownerScreen, 3)->speakingView()->borderColor());
    };
    const auto green = ui::Color::systemGreenColor();
    ASSERT_TRUE(trtctest::stepUntil(clock, [&] { return ringColours() == std::make_pair(green, green); }));

    ASSERT_EQ(roomServer.control("drop", { { "userId", kOwner } }), 200u);
    ASSERT_TRUE(until([&] {
        return ownerScreen->viewModel()->audioLink() == HVVoiceRoomViewModel::AudioLink::Reconnecting;
    }));
    EXPECT_EQ(ringColours(), std::make_pair(ui::Color::clearColor(), ui::Color::clearColor()));
    // The app ends without a word: its audio room goes (the chat room's
    // membership stays, as the IM service keeps it).
    vendors::trtc::TRTCCloud::sharedInstance().exitRoom();
    const auto inAudioRoom = [&](const std::string& userId) {
        for (const auto& room : roomServer.rooms()) {
            for (const auto& who : room.value("members", nlohmann::json::array())) {
                if (who.value("userId", "") == userId)
                    return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(until([&] { return !inAudioRoom(kMember); }));
    animate(100ms);
    EXPECT_TRUE(linkLineShows(*ownerScreen, "语音连接已断开，正在重新连接…", false));
    EXPECT_EQ(seatCount(*ownerScreen), "上麦人数：2 / 13");
    EXPECT_EQ(ringColours(), std::make_pair(ui::Color::clearColor(), ui::Color::clearColor()));
    if (const char* folder = std::getenv("OSTREL_VOICE_SNAPSHOTS")) {
        EXPECT_TRUE(ui::Automation::snapshotWindowPNG(*ownerWindow, std::string(folder) + "/owner-link-lost.png"));
    }

    ASSERT_TRUE(trtctest::stepUntil(clock, [&] { return toastShown("语音连接已恢复"); }));
    ASSERT_TRUE(until([&] { return seatCount(*ownerScreen) == "上麦人数：1 / 13"; }));
    EXPECT_EQ(seatCell(*ownerScreen, 3)->seatState(), HVVoiceRoomSeatCell::SeatState::Free);
    EXPECT_TRUE(ownerScreen->linkStateView()->isHidden());
    EXPECT_TRUE(until([] { return ui::Automation::isTextShown("成员下了3号麦"); }));
    EXPECT_EQ(invitationRowOf(kMember), "邀请上麦");
    animate(2000ms);
    if (const char* folder = std::getenv("OSTREL_VOICE_SNAPSHOTS")) {
        EXPECT_TRUE(ui::Automation::snapshotWindowPNG(*ownerWindow, std::string(folder) + "/owner-back-seat-freed.png"));
    }
}

// Nobody hears the owner while its microphone is off or its audio link is
// down: the owner's ring is dark then on the player's screen (beside the
// mute badge while the microphone is off), and on the owner's own screen
// with its microphone off; it lights again once the owner is heard again.
TEST_F(HVVoiceInteractionRoomViewTest, TheOwnersRingIsDarkWhileNobodyHearsTheOwner)
{
    service->loadScenario(voiceScenario(nlohmann::json::array({ room("4242", "1001", "夜谈", kOwner, "房主") })));
    ASSERT_TRUE(ownerOpensRoom());
    auto member = memberEntersFromList();
    ASSERT_TRUE(member);
    const auto green = ui::Color::systemGreenColor();
    const auto clear = ui::Color::clearColor();
    const auto ring = [&](const HVVoiceInteractionRoomView& screen) {
        window->layoutIfNeeded();
        ownerWindow->layoutIfNeeded();
        return screen.anchorView()->speakingView()->borderColor();
    };
    const auto badge = [](const HVVoiceInteractionRoomView& screen) { return !screen.anchorView()->muteImageView()->isHidden(); };
    const auto snapshot = [&](ui::Window& shown, const std::string& name) {
        if (const char* folder = std::getenv("OSTREL_VOICE_SNAPSHOTS")) {
            EXPECT_TRUE(ui::Automation::snapshotWindowPNG(shown, std::string(folder) + "/" + name));
        }
    };
    // The owner speaks (the injected tone): both screens ring its header.
    ASSERT_TRUE(trtctest::stepUntil(clock, [&] { return ring(*member) == green && ring(*ownerScreen) == green; }));
    EXPECT_FALSE(badge(*member));
    snapshot(*window, "owner-talking-member.png");

    // The microphone off: the player's screen badges the owner and darkens
    // the ring at once; the owner's own screen darkens it with its next
    // volume report. Both stay dark.
    ownerScreen->viewModel()->setVoiceMicorphone(false);
    ASSERT_TRUE(until([&] { return badge(*member); }));
    EXPECT_EQ(ring(*member), clear);
    ASSERT_TRUE(trtctest::stepUntil(clock, [&] { return ring(*ownerScreen) == clear; }));
    // The owner's last frames still waiting on the player's phone (a kept
    // burst of the clock's big steps among them) are played out after the
    // notice, and heard: the ring stays dark once they have played. Each
    // frame is run by both phones' sound threads, however busy the machine.
    const std::initializer_list<const vendors::trtc::TRTCCloud*> phones = { &ownerPhone->trtc, &vendors::trtc::TRTCCloud::sharedInstance() };
    ASSERT_TRUE(trtctest::stepUntil(clock, [&] {
        trtctest::settle(phones);
        return vendors::trtc::TRTCCloud::sharedInstance().audioStatistics().framesWaiting == 0;
    }));
    trtctest::stepFrames(clock, 50, phones);
    EXPECT_EQ(ring(*member), clear);
    EXPECT_EQ(ring(*ownerScreen), clear);
    EXPECT_TRUE(badge(*member));
    asMember();
    snapshot(*window, "owner-microphone-off-member.png");
    asOwner();
    snapshot(*ownerWindow, "owner-microphone-off-owner.png");
    ownerScreen->viewModel()->setVoiceMicorphone(true);
    ASSERT_TRUE(trtctest::stepUntil(clock, [&] {
        return ring(*member) == green && ring(*ownerScreen) == green && !badge(*member);
    }));

    // The owner's audio link goes for a while: the player's screen darkens
    // the ring, and lights it again when the owner is back and heard.
    const std::string serviceUrl = foundation::Settings::shared().stringForKey(vendors::trtc::TRTCCloud::kServiceUrlSetting);
    foundation::Settings::shared().setOverride(vendors::trtc::TRTCCloud::kServiceUrlSetting, "ws://127.0.0.1:1/trtc/ws");
    ASSERT_EQ(roomServer.control("drop", { { "userId", kOwner } }), 200u);
    ASSERT_TRUE(until([&] {
        return ownerScreen->viewModel()->audioLink() == HVVoiceRoomViewModel::AudioLink::Reconnecting;
    }));
    ASSERT_TRUE(trtctest::stepUntil(clock, [&] { return ring(*member) == clear; }));
    trtctest::stepFrames(clock, 100, phones);
    EXPECT_EQ(ring(*member), clear);
    asMember();
    animate(2000ms);
    snapshot(*window, "owner-link-lost-member.png");
    foundation::Settings::shared().setOverride(vendors::trtc::TRTCCloud::kServiceUrlSetting, serviceUrl);
    EXPECT_TRUE(trtctest::stepUntil(clock, [&] {
        return ownerScreen->viewModel()->audioLink() == HVVoiceRoomViewModel::AudioLink::Connected && ring(*member) == green;
    }));
}

TEST_F(HVVoiceInteractionRoomViewTest, TheOwnersPageIsLeftAlsoWhenTheDeleteFails)
{
    service->loadScenario(voiceScenario(nlohmann::json::array({ room("4242", "1001", "夜谈", kOwner, "房主") })));
    setReplies("v1/Voice/delete", { { { "json", { { "code", 500 }, { "msg", "删除失败" } } } } });
    ASSERT_TRUE(showVoicePage());
    ASSERT_TRUE(ownerOpensRoom());
    ownerWindow->setHidden(true);
    ownerScreen->removeFromSuperview();
    navigator->pushView(ownerScreen, false);
    const size_t listRequests = requestsTo("v1/Voice/list").size();

    ASSERT_TRUE(ui::Automation::tap(*ownerScreen->exitButton()));
    ASSERT_TRUE(until([&] { return topPage() == host; }));
    EXPECT_EQ(parametersTo("v1/Voice/delete"),
        (std::vector<nlohmann::ordered_json> { { { "roomId", 4242 }, { "userId", kOwner } } }));
    const auto shown = toasts();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "删除失败"), shown.end());
    // The list reloads on the refresh notice, a moment later.
    EXPECT_TRUE(settleUntil([&] { return requestsTo("v1/Voice/list").size() > listRequests; }));
}

TEST_F(HVVoiceInteractionRoomViewTest, TheGridHandsEachCellItsSeatAndTheMuteMapAndATapItsSeatNumber)
{
    service->loadScenario(voiceScenario(nlohmann::json::array({ room("4242", "1001", "夜谈", kOwner, "房主") })));
    ASSERT_TRUE(ownerOpensRoom());
    HVVoiceRoomViewModel& model = *ownerScreen->viewModel();
    auto user = [](const std::string& id) {
        auto info = std::make_shared<vendors::voice_scenario::UserInfo>();
        info->userId = id;
        return info;
    };
    using State = HVVoiceRoomSeatCell::SeatState;
    const struct {
        int64_t seat;
        bool closed, used;
        const char* userId; // nullptr: no user known yet
        std::optional<bool> reportedMute;
        State state;
        bool badge;
    } cases[] = {
        { 1, true, false, nullptr, std::nullopt, State::Locked, false },
        { 2, false, true, "u2", false, State::Taken, false },
        { 3, false, true, "u3", true, State::Taken, true },
        { 4, false, true, "u4", std::nullopt, State::Taken, true },
        { 5, false, true, nullptr, std::nullopt, State::TakenUnknown, false },
        { 6, false, false, nullptr, std::nullopt, State::Free, false },
    };
    for (const auto& c : cases) {
        auto& seat = *model.anchorSeatList()[static_cast<size_t>(c.seat - 1)];
        seat.isClosed = c.closed;
        seat.isUsed = c.used;
        seat.seatUser = c.userId ? user(c.userId) : nullptr;
        if (c.userId && c.reportedMute)
            model.userMuteMap()[c.userId] = *c.reportedMute;
    }
    ownerScreen->refreshAnchorInfos();
    animate(50ms);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seat);
        const auto cell = seatCell(*ownerScreen, c.seat);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->seatState(), c.state);
        EXPECT_EQ(!cell->muteImageView()->isHidden(), c.badge);
    }
    // Seat 0 and the four taken seats of 1 to 12.
    EXPECT_EQ(seatCount(*ownerScreen), "上麦人数：5 / 13");

    // A tap runs the seat's action with the seat number; a seat without
    // one does nothing.
    std::vector<int64_t> tapped;
    model.anchorSeatList()[1]->action = [&](int64_t seat) { tapped.push_back(seat); };
    model.anchorSeatList()[2]->action = nullptr;
    ASSERT_TRUE(tapSeat(*ownerScreen, 2));
    ASSERT_TRUE(tapSeat(*ownerScreen, 3));
    EXPECT_EQ(tapped, (std::vector<int64_t> { 2 }));
}

TEST_F(HVVoiceInteractionRoomViewTest, TheShippedScenarioListsItsRoomsAndARoomWithoutItsOwnerSendsThePlayerBack)
{
    const auto file
        = std::filesystem::path(__FILE__).parent_path() / "../../../tools/standin-server/scenarios/platform-default.json";
    std::ifstream in(file);
    const nlohmann::json scenario = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(scenario.is_object());
    service->loadScenario(scenario);
    HVConfigure::setGameId("200001");
    ASSERT_TRUE(showVoicePage());
    ASSERT_EQ(list().dataSource().size(), 2u);
    EXPECT_TRUE(ui::Automation::isTextShown("房间号：1001"));
    const size_t listRequests = requestsTo("v1/Voice/list").size();

    ASSERT_TRUE(tapText("开黑小队"));
    animate(600ms);
    auto screen = std::dynamic_pointer_cast<HVVoiceInteractionRoomView>(topPage());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->role(), 1);
    EXPECT_EQ(screen->roomInfo()->roomID, 4101);
    EXPECT_EQ(screen->roomInfo()->ownerName, "Newcomer");
    // Nobody has opened the room in the voice-room client: entering fails,
    // the player is told and sent back to the list, which reloads.
    ASSERT_TRUE(until([&] { return !toasts().empty(); }));
    animate(1500ms);
    EXPECT_TRUE(until([&] { return topPage() == host; }));
    EXPECT_TRUE(until([&] { return requestsTo("v1/Voice/list").size() > listRequests; }));
    EXPECT_TRUE(requestsTo("v1/Voice/delete").empty());
}

} // namespace
