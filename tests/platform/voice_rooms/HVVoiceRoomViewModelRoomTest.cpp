// The voice room's view model on an owner's and a member's device: the room
// created and entered, failures, taps on seats, leaving and the message
// lines.

#include "VoiceRoomTestSupport.h"

#include "os/foundation/Settings.h"
#include "os/media/AudioSession.h"
#include "os/media/Microphone.h"

#include <atomic>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace voiceroomtest {
namespace {

using namespace std::chrono_literals;

TEST_F(VoiceRoomTest, TheOwnersRoomStandsWithSeatZeroAndAMemberEntersHearingNobody)
{
    Device& owner = ownerInRoom();
    HVVoiceRoomViewModel& room = *owner.model;
    EXPECT_TRUE(owner.screen->has("room 4242 count 13"));
    EXPECT_EQ(room.userMuteMap(), (std::map<std::string, bool> { { "owner", false } }));
    const auto seatLine = lineOf(owner, "房主房主上麦成功");
    EXPECT_EQ(seatLine->userId, "");
    EXPECT_EQ(seatLine->userName, "房主");
    EXPECT_EQ(seatLine->type, HVVoiceRoomMsgEntity::TypeNormal);
    EXPECT_TRUE(until([&] { return room.mSelfSeatIndex() == 0; }));
    EXPECT_FALSE(room.allRemoteAudioMute());
    EXPECT_TRUE(room.voiceMicorphone());
    EXPECT_EQ(room.captureVolume(), 100);
    const nlohmann::json attributes = imServer.state()["groups"]["4242"]["attributes"];
    EXPECT_EQ(nlohmann::json::parse(attributes["seat0"].get<std::string>())["user"], "owner");
    EXPECT_EQ(attributes.size(), 15u);

    Device& member = memberInRoom();
    HVVoiceRoomViewModel& guest = *member.model;
    EXPECT_TRUE(guest.allRemoteAudioMute());
    EXPECT_EQ(guest.mSelfSeatIndex(), -1);
    EXPECT_EQ(guest.masterAnchor()->seatUser->userName, "房主");
    EXPECT_TRUE(guest.masterAnchor()->isUsed);
    EXPECT_FALSE(guest.masterAnchor()->isOwner);
    // The shared information names no count: the room keeps its 13.
    EXPECT_TRUE(member.screen->has("room 4242 count 13"));
    EXPECT_EQ(guest.roomInfo()->room_id_show, 0);
    EXPECT_EQ(guest.roomInfo()->roomName, "夜谈");
    EXPECT_TRUE(guest.roomInfo()->needRequest);
    EXPECT_TRUE(guest.seatInitSuccess());

    EXPECT_TRUE(until([&] { return lineOf(owner, "成员进入房间") != nullptr; }));
    EXPECT_EQ(audienceEntry(owner, "member")->type, HVAudienceInfoModel::TypeAudience);
    ASSERT_EQ(room.getRealMemberAudienceList().size(), 1u);

    // The owner speaks (the injected tone) and the member hears none of it.
    EXPECT_EQ(peakOf(member, 50), 0);
}

TEST_F(VoiceRoomTest, FailedCreationsAndEntriesShowTheMessageAndLeaveASecondLater)
{
    struct Row {
        const char* what;
        const char* user;
        int64_t role;
        int64_t roomId;
        const char* failure; // an IM failure set up first, or null
        const char* messagePart;
    };
    const Row rows[] = {
        { "an id beyond 32 bits", "owner", HVVoiceRoomViewModel::RoleOwner, 4294967296, nullptr, "" },
        { "a room that does not exist", "member", HVVoiceRoomViewModel::RoleMember, 5151, nullptr, "" },
        { "the group refused", "owner", HVVoiceRoomViewModel::RoleOwner, kRoomId,
            R"({"op":"createGroup","userId":"owner","code":10037})", "群组数量" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.failure) {
            ASSERT_EQ(imServer.control("fail", row.failure), 200u);
        }
        Device& phone = device(row.user);
        phone.screen->lines.clear();
        HVVoiceRoomViewModel& model = openModel(phone, row.role, row.roomId);
        if (row.role == HVVoiceRoomViewModel::RoleOwner)
            model.createRoomWithAuidoQuality(2);
        else
            model.enterRoomWithAuidoQuality(2);
        ASSERT_TRUE(until([&] { return !phone.screen->lines.empty(); }));
        ASSERT_EQ(phone.screen->lines[0].rfind("message ", 0), 0u) << phone.screen->lines[0];
        EXPECT_GT(phone.screen->lines[0].size(), std::string("message ").size());
        EXPECT_NE(phone.screen->lines[0].find(row.messagePart), std::string::npos) << phone.screen->lines[0];
        clock.advance(999ms);
        foundation::RunLoop::main().runOnce(0ms);
        EXPECT_FALSE(phone.screen->has("pop"));
        clock.advance(1ms);
        foundation::RunLoop::main().runOnce(0ms);
        EXPECT_EQ(phone.screen->count("pop"), 1u);
    }
}

TEST_F(VoiceRoomTest, AnOwnerWhoseSeatCouldNotBeTakenIsToldWhy)
{
    ASSERT_EQ(imServer.control("fail", R"({"op":"setGroupAttributes","userId":"owner","code":10007,"desc":"no rights"})"),
        200u);
    Device& owner = device("owner");
    openModel(owner, HVVoiceRoomViewModel::RoleOwner).createRoomWithAuidoQuality(2);
    ASSERT_TRUE(until([&] { return owner.screen->count("room 4242 count 13") == 1; }));
    // The client gives up on the seat once its change has not come in time.
    trtctest::stepFrames(clock, VoiceRoomClient::kSeatTimeoutSeconds * 50 + 5);
    ASSERT_TRUE(until([&] {
        return std::any_of(owner.screen->lines.begin(), owner.screen->lines.end(),
            [](const std::string& line) { return line.rfind("message ", 0) == 0; });
    }));
    EXPECT_FALSE(lineOf(owner, "房主房主上麦成功"));
    EXPECT_FALSE(owner.model->userMuteMap().contains("owner"));
    clock.advance(2s);
    foundation::RunLoop::main().runOnce(0ms);
    EXPECT_FALSE(owner.screen->has("pop"));
}

TEST_F(VoiceRoomTest, AModelTheScreenLetGoHearsNothingMore)
{
    // A failed creation whose screen goes within the second pops nothing.
    ASSERT_EQ(imServer.control("fail", R"({"op":"createGroup","userId":"owner","code":10037})"), 200u);
    Device& owner = device("owner");
    openModel(owner, HVVoiceRoomViewModel::RoleOwner).createRoomWithAuidoQuality(2);
    ASSERT_TRUE(until([&] { return !owner.screen->lines.empty(); }));
    owner.model.reset();
    clock.advance(2s);
    foundation::RunLoop::main().runOnce(0ms);
    EXPECT_FALSE(owner.screen->has("pop"));

    // The room's events after the owner's screen let its model go reach
    // nobody.
    ownerInRoom();
    std::weak_ptr<HVVoiceRoomViewModel> gone = owner.model;
    owner.screen->lines.clear();
    owner.model.reset();
    EXPECT_TRUE(gone.expired());
    Device& member = device("member");
    openModel(member, HVVoiceRoomViewModel::RoleMember).enterRoomWithAuidoQuality(2);
    ASSERT_TRUE(until([&] { return member.model->seatInitSuccess(); }));
    settle();
    EXPECT_TRUE(owner.screen->lines.empty());
}

TEST_F(VoiceRoomTest, TapsOnSeatsFollowTheAudienceRules)
{
    Device& member = device("member");
    Device& owner = ownerInRoom();
    openModel(member, HVVoiceRoomViewModel::RoleMember);
    ASSERT_EQ(member.model->anchorSeatList().size(), 12u);
    seat(member, 2)->action(2);
    EXPECT_EQ(member.screen->lines, std::vector<std::string> { "message 麦位列表还未初始化哦！" });
    // The member's screen opens again and enters.
    memberInRoom();

    owner.model->clickSeatLockWithModel(seat(owner, 5), true);
    ASSERT_TRUE(until([&] { return seat(member, 5)->isClosed; }));
    EXPECT_TRUE(lineOf(member, "5号座位被锁定"));
    member.screen->lines.clear();
    seat(member, 5)->action(5);
    EXPECT_EQ(member.screen->lines, std::vector<std::string> { "message 该座位已被锁定" });

    seat(member, 2)->action(2);
    ASSERT_TRUE(member.screen->sheet.has_value());
    EXPECT_EQ(member.screen->sheet->title, "请求上麦");
    EXPECT_EQ(member.screen->sheet->message, "确定向主播请求上麦吗？");
    EXPECT_EQ(member.screen->sheet->titles, (std::vector<std::string> { "确定", "取消" }));
    EXPECT_EQ(member.screen->sheet->colors,
        (std::vector<ui::Color> { ui::Color::systemBlueColor(), ui::Color::systemRedColor() }));
    member.screen->choose(1);
    EXPECT_TRUE(member.model->mInvitationSeatDic().empty());

    memberSeatedOnThree();
    member.screen->lines.clear();
    seat(member, 4)->action(4);
    seat(member, 3)->action(3);
    EXPECT_EQ(member.screen->lines, std::vector<std::string> { "message 您已经在3号麦位上了" });

    // The owner's tap on a free seat opens the invitation panel for it.
    EXPECT_EQ(owner.model->currentInvitateSeatIndex(), -1);
    seat(owner, 8)->action(8);
    EXPECT_TRUE(owner.screen->has("audienceAlert 8"));
    EXPECT_EQ(owner.model->currentInvitateSeatIndex(), 8);
}

TEST_F(VoiceRoomTest, ASecondExitDoesNothingAndTheOwnersExitEndsTheRoomForTheMember)
{
    Device& owner = ownerInRoom();
    Device& member = memberInRoom();
    owner.model->exitRoom();
    EXPECT_TRUE(owner.model->isExitingRoom());
    owner.model->exitRoom();
    EXPECT_EQ(owner.screen->count("pop"), 1u);
    EXPECT_TRUE(until([&] { return member.screen->has("pop"); }));
    EXPECT_TRUE(until([&] { return !owner.model->isExitingRoom(); }));
    EXPECT_FALSE(imServer.state()["groups"].contains("4242"));
    EXPECT_EQ(member.client.roomId(), 0u);
}

// Phones whose microphone is their capture device (no sound file), allowed
// from a command line's "YES", and the device slow to open: nobody writes
// its pipe, and only a watchdog lets it open after a long while, so that a
// phone held by it comes back at all. The owner's creation takes seat 0
// with the microphone on, a member enters, and the owner leaves, each
// while the device still opens.
TEST_F(VoiceRoomTest, AMicrophoneSlowToOpenHoldsNeitherTheCreationNorAnEntryNorALeave)
{
    media::Microphone::setInjectedSource(nullptr);
    foundation::Settings::shared().setOverride(media::AudioSession::kMicrophoneAllowedSetting, "YES");
    const std::string pipe = home.path() + "/microphone.fifo";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ::setenv(media::AudioInputCaptureDevice::kStreamEnvironment, pipe.c_str(), 1);
    std::atomic<bool> done { false };
    std::atomic<bool> released { false };
    std::thread watchdog([&] {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        released = !done;
        // The device opens; one nobody opened yet takes no writer.
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    });

    Device& owner = ownerInRoom();
    EXPECT_TRUE(owner.model->voiceMicorphone());
    memberInRoom();
    owner.model->exitRoom();
    EXPECT_TRUE(until([&] { return !owner.model->isExitingRoom(); }));
    EXPECT_FALSE(released) << "the phone waited for its microphone";

    done = true;
    watchdog.join();
    ::unsetenv(media::AudioInputCaptureDevice::kStreamEnvironment);
    foundation::Settings::shared().setOverride(media::AudioSession::kMicrophoneAllowedSetting, nullptr);
}

TEST_F(VoiceRoomTest, NoticesAndChatLinesTrimAFullListButRequestLinesDoNot)
{
    // A device that never logged in: the lines need no room.
    Device offline;
    auto model = HVVoiceRoomViewModel::viewModelWithRoomInfo(roomRecord(), HVVoiceRoomViewModel::RoleOwner,
        offline.client);
    model->setDelegate(offline.screen);
    for (int i = 0; i < 1000; ++i)
        model->showNotifyMsg("line " + std::to_string(i), "");
    model->showNotifyMsg("a", "");
    EXPECT_EQ(model->msgEntityList().size(), 1001u);
    model->showNotifyMsg("b", "");
    ASSERT_EQ(model->msgEntityList().size(), 902u);
    EXPECT_EQ(model->msgEntityList().front()->content, "line 100");
    EXPECT_EQ(model->msgEntityList().back()->content, "b");

    // A chat line lands on a later pass than a notice of the same pass.
    model->onRecvRoomTextMsg("你好", UserInfo { "guest", "客人", "", false });
    model->showNotifyMsg("c", "");
    EXPECT_EQ(model->msgEntityList().back()->content, "c");
    foundation::RunLoop::main().runOnce(0ms);
    const auto chat = model->msgEntityList().back();
    EXPECT_EQ(chat->content, "你好");
    EXPECT_EQ(chat->userId, "guest");
    EXPECT_EQ(chat->userName, "客人");
    EXPECT_EQ(model->msgEntityList().size(), 904u);

    while (model->msgEntityList().size() < 1001)
        model->showNotifyMsg("fill", "");
    model->recvTakeSeatWithIdentifier("invite-1", "guest", "4");
    EXPECT_EQ(model->msgEntityList().size(), 1002u);
    EXPECT_EQ(model->msgEntityList().back()->content, "guest申请上4号麦");
    EXPECT_EQ(model->msgEntityList().back()->type, HVVoiceRoomMsgEntity::TypeRequestPending);

    // A request without a seat adds nothing but still settles the older
    // lines of its sender.
    model->recvTakeSeatWithIdentifier("invite-2", "guest", "");
    EXPECT_EQ(model->msgEntityList().size(), 1002u);
    EXPECT_EQ(model->msgEntityList().back()->type, HVVoiceRoomMsgEntity::TypeRequestHandled);
    ASSERT_EQ(model->mTakeSeatInvitationDic().size(), 1u);
    EXPECT_EQ(model->mTakeSeatInvitationDic().at("guest")->identifier, "invite-1");

    // The sender is not in the audience: the request is not listed, cannot
    // be accepted, and stays counted.
    EXPECT_TRUE(model->getApplyAudienceList().empty());
    offline.screen->lines.clear();
    model->acceptTakeSeatWithIdentier("guest");
    EXPECT_TRUE(offline.screen->lines.empty());
    EXPECT_EQ(model->mTakeSeatInvitationDic().size(), 1u);
}

} // namespace
} // namespace voiceroomtest
