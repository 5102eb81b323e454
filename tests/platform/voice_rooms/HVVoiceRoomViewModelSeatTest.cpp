// The voice room's view model on an owner's and a member's device: seat
// requests and invitations with their answers, the owner's seat sheet, and
// talking detection.

#include "VoiceRoomTestSupport.h"

namespace voiceroomtest {
namespace {

using namespace std::chrono_literals;

// Tests compare this count with exact totals, so a sound played once too often fails just as a
// missing one does.
size_t countOf(const std::vector<uint32_t>& sounds, uint32_t id)
{
    return static_cast<size_t>(std::count(sounds.begin(), sounds.end(), id));
}

// Follows one member from the audience to a seat: two requests, the owner's acceptance, sound
// flowing to the seated member, and a second acceptance that finds nothing left to accept. The
// steps build on each other, so their order matters.
TEST_F(VoiceRoomTest, AMembersSeatRequestIsHeardListedAndAcceptedOnce)
{
    Device& owner = ownerInRoom();
    Device& member = memberInRoom();
    HVVoiceRoomViewModel& room = *owner.model;

    // The tap only opens the confirmation sheet; choosing button 0 is what sends the request.
    seat(member, 2)->action(2);
    member.screen->choose(0);
    ASSERT_TRUE(until([&] { return member.screen->has("message 已发送上麦请求"); }));
    ASSERT_TRUE(until([&] { return lineOf(owner, "成员申请上2号麦") != nullptr; }));
    // The second request goes out only after the owner's device has listed the first. That fixes
    // which of the two is the later one, on which the checks below depend.
    seat(member, 3)->action(3);
    member.screen->choose(0);
    ASSERT_TRUE(until([&] { return lineOf(owner, "成员申请上3号麦") != nullptr; }));
    // The two sides keep different books: the member holds both requests it sent, while the
    // owner's dictionary is keyed by user and ends up with one entry, for seat 3.
    EXPECT_EQ(member.model->mInvitationSeatDic().size(), 2u);

    // Only the later request counts; the older line reads as handled.
    const auto request = lineOf(owner, "成员申请上3号麦");
    // The entity found here is kept, because the same object is checked again after the
    // acceptance, when its type must have changed in place from pending to handled.
    EXPECT_EQ(request->type, HVVoiceRoomMsgEntity::TypeRequestPending);
    EXPECT_EQ(request->userId, "member");
    EXPECT_EQ(request->userName, "成员");
    EXPECT_EQ(lineOf(owner, "成员申请上2号麦")->type, HVVoiceRoomMsgEntity::TypeRequestHandled);
    EXPECT_EQ(audienceEntry(owner, "member")->type, HVAudienceInfoModel::TypePending);
    ASSERT_EQ(room.mTakeSeatInvitationDic().size(), 1u);
    EXPECT_EQ(room.mTakeSeatInvitationDic().at("member")->seatIndex, 3);
    // The chat line and the stored invitation carry the same identifier, which ties the line to
    // the request it stands for.
    EXPECT_EQ(room.mTakeSeatInvitationDic().at("member")->identifier, request->invitedId);
    // Both requests ring and vibrate, including the one for seat 2 that the later request
    // replaced.
    EXPECT_EQ(countOf(systemSounds(), HVVoiceRoomViewModel::kSoundRequest), 2u);
    EXPECT_EQ(countOf(systemSounds(), HVVoiceRoomViewModel::kSoundVibrate), 2u);
    const auto applications = room.getApplyAudienceList();
    ASSERT_EQ(applications.size(), 1u);
    EXPECT_EQ(applications[0]->audience, audienceEntry(owner, "member"));
    EXPECT_EQ(applications[0]->invitation->seatIndex, 3);

    // The invitation leaves the owner's dictionary within this call. The next two checks do not
    // wait, so they would fail if the removal came only with the network's answer.
    room.acceptTakeSeatWithIdentier("member");
    EXPECT_TRUE(room.mTakeSeatInvitationDic().empty());
    EXPECT_TRUE(owner.screen->has("refreshTakeInvitations"));
    ASSERT_TRUE(until([&] { return member.screen->has("message 上麦成功"); }));
    ASSERT_TRUE(until([&] { return lineOf(owner, "成员上了3号麦") && lineOf(member, "成员上了3号麦"); }));
    // The handled request shows again further down.
    ASSERT_TRUE(until([&] { return std::count(room.msgEntityList().begin(), room.msgEntityList().end(), request) == 2; }));
    EXPECT_EQ(request->type, HVVoiceRoomMsgEntity::TypeRequestHandled);
    // Taking seat 3 changes the seat index and lifts the mute on remote audio that a member enters
    // with, but the role stays that of a member.
    EXPECT_EQ(member.model->mSelfSeatIndex(), 3);
    EXPECT_EQ(member.model->role(), HVVoiceRoomViewModel::RoleMember);
    EXPECT_FALSE(member.model->allRemoteAudioMute());
    EXPECT_TRUE(member.screen->has("recoveryVoiceSetting"));
    EXPECT_EQ(audienceEntry(owner, "member")->type, HVAudienceInfoModel::TypeSeated);
    EXPECT_EQ(countOf(systemSounds(), HVVoiceRoomViewModel::kSoundEnteredSeat), 2u);
    // The older request stays with the member: requests never expire.
    EXPECT_EQ(member.model->mInvitationSeatDic().size(), 1u);

    // Seated, the member now hears the owner.
    std::vector<int16_t> heard;
    ASSERT_TRUE(trtctest::waitForSound(clock, *member.sound, 960 * 10, heard));
    EXPECT_NEAR(trtctest::medianFrameFrequency(heard), 440, 10);
    // The owner's microphone switch silences the owner: the member hears
    // that the owner's microphone is off, and once what was on its way
    // before the switch has played, hears nothing.
    const auto ownerMuted = [&] {
        // A user missing from the map counts as not muted here, so the wait below ends only on an
        // explicit report. The contains check must come first, since at() throws for a missing
        // key.
        const auto& mutes = member.model->userMuteMap();
        return mutes.contains("owner") && mutes.at("owner");
    };
    // Shows that the report is not there yet; otherwise the wait after the switch could be met by
    // an older state.
    ASSERT_FALSE(ownerMuted());
    room.setVoiceMicorphone(false);
    EXPECT_FALSE(room.voiceMicorphone());
    ASSERT_TRUE(until(ownerMuted));
    EXPECT_TRUE(trtctest::stepUntilSilent(clock, *member.sound, { &member.trtc, &owner.trtc }));
    EXPECT_EQ(peakOf(member, 25), 0);

    // The acceptance above used up the request, so accepting the same user again yields just the
    // expiry message. Clearing the lines first lets the whole list be compared.
    owner.screen->lines.clear();
    room.acceptTakeSeatInviattionWithUserInfo(*audienceEntry(owner, "member")->userInfo);
    EXPECT_EQ(owner.screen->lines, std::vector<std::string> { "message 上麦邀请已过期" });
}

// Runs one member through an accepted invitation to seat 6, a mute and a kick by the owner, then a
// refused invitation to seat 7. The second round starts only once both devices show the member off
// the seat.
TEST_F(VoiceRoomTest, TheOwnersInvitationIsAcceptedMutedKickedAndRefused)
{
    Device& owner = ownerInRoom();
    Device& member = memberInRoom();
    HVVoiceRoomViewModel& room = *owner.model;

    // The audience entry's action names no seat. The invitation goes to the seat tapped just
    // before, so this tap must come first; the 6 in the member's sheet confirms it.
    seat(owner, 6)->action(6);
    EXPECT_TRUE(owner.screen->has("audienceAlert 6"));
    audienceEntry(owner, "member")->action(false);
    EXPECT_TRUE(owner.screen->has("audienceList NO"));
    // The entry turns pending and the invitation is stored at once, before the message that the
    // sending succeeded.
    EXPECT_EQ(audienceEntry(owner, "member")->type, HVAudienceInfoModel::TypePending);
    EXPECT_EQ(room.mPickSeatInvitationDic().size(), 1u);
    ASSERT_TRUE(until([&] { return owner.screen->has("message 发送上麦邀请成功"); }));
    ASSERT_TRUE(until([&] { return member.screen->sheet.has_value(); }));
    EXPECT_EQ(member.screen->sheet->title, "上麦邀请");
    EXPECT_EQ(member.screen->sheet->message, "主播邀请你上6号麦");
    EXPECT_EQ(member.screen->sheet->titles, (std::vector<std::string> { "同意", "拒绝" }));
    EXPECT_EQ(countOf(systemSounds(), HVVoiceRoomViewModel::kSoundInvited), 1u);

    member.screen->choose(0);
    ASSERT_TRUE(until([&] { return member.screen->has("message 您同意了上麦邀请"); }));
    ASSERT_TRUE(until([&] { return owner.screen->has("message 成员接受了您的上麦邀请"); }));
    // The two devices learn of the seat separately, so the wait covers the member's own index and
    // the owner's view of seat 6.
    EXPECT_TRUE(until([&] { return member.model->mSelfSeatIndex() == 6 && seat(owner, 6)->isUsed; }));
    EXPECT_TRUE(room.mPickSeatInvitationDic().empty());

    // Switched on so that the kick has something to undo; the check after it expects ear
    // monitoring off.
    member.model->setVoiceEarMonitor(true);

    // The owner's sheet on the taken seat: mute, then kick.
    seat(owner, 6)->action(6);
    ASSERT_TRUE(owner.screen->sheet.has_value());
    EXPECT_EQ(owner.screen->sheet->title, "房主权限");
    EXPECT_EQ(owner.screen->sheet->message, "请选择您需要对该麦位成员的操作");
    EXPECT_EQ(owner.screen->sheet->titles, (std::vector<std::string> { "开启禁言", "踢下麦", "取消" }));
    EXPECT_EQ(owner.screen->sheet->colors,
        (std::vector<ui::Color> { ui::Color::whiteColor(), ui::Color::whiteColor(), ui::Color::systemRedColor() }));
    owner.screen->choose(0);
    ASSERT_TRUE(until([&] { return member.screen->has("seatMute YES"); }));
    EXPECT_TRUE(member.model->ownerMute());
    EXPECT_TRUE(lineOf(member, "6号位被禁言"));
    ASSERT_TRUE(until([&] { return lineOf(owner, "6号位被禁言") != nullptr; }));
    // The sheet is built anew from the seat's state: the first button now offers to lift the mute,
    // while index 1 still kicks.
    seat(owner, 6)->action(6);
    EXPECT_EQ(owner.screen->sheet->titles[0], "解除禁言");
    owner.screen->choose(1);
    ASSERT_TRUE(until([&] { return audienceEntry(owner, "member")->type == HVAudienceInfoModel::TypeAudience; }));
    ASSERT_TRUE(until([&] { return member.model->mSelfSeatIndex() == -1; }));
    // The owner never lifted the mute. Leaving the seat is what clears it on the member's device.
    EXPECT_FALSE(member.model->ownerMute());
    EXPECT_FALSE(member.model->voiceEarMonitor());
    EXPECT_TRUE(lineOf(member, "成员下了6号麦"));
    EXPECT_EQ(countOf(systemSounds(), HVVoiceRoomViewModel::kSoundLeftSeat), 1u);

    // A refused invitation.
    member.screen->lines.clear();
    seat(owner, 7)->action(7);
    audienceEntry(owner, "member")->action(false);
    ASSERT_TRUE(until([&] { return member.screen->sheet.has_value(); }));
    EXPECT_EQ(member.screen->sheet->message, "主播邀请你上7号麦");
    member.screen->choose(1);
    ASSERT_TRUE(until([&] { return member.screen->has("message 您拒绝了上麦邀请"); }));
    ASSERT_TRUE(until([&] { return owner.screen->has("message 成员拒绝上麦"); }));
    EXPECT_EQ(audienceEntry(owner, "member")->type, HVAudienceInfoModel::TypeAudience);
    EXPECT_TRUE(room.mPickSeatInvitationDic().empty());
    EXPECT_EQ(member.model->mSelfSeatIndex(), -1);
}

TEST_F(VoiceRoomTest, AMemberWhoseAgreementFailedIsToldWhyAndStaysInTheAudience)
{
    Device& owner = ownerInRoom();
    Device& member = memberInRoom();
    seat(owner, 4)->action(4);
    audienceEntry(owner, "member")->action(false);
    ASSERT_TRUE(until([&] { return member.screen->sheet.has_value(); }));
    // The failure is set up once the sheet is open, and it hits only the member's acceptance. Its
    // description is the text the member must then see.
    ASSERT_EQ(imServer.control("fail",
                  R"({"op":"acceptInvitation","userId":"member","code":6017,"desc":"invitation gone"})"),
        200u);
    member.screen->lines.clear();
    member.screen->choose(0);
    ASSERT_TRUE(until([&] { return !member.screen->lines.empty(); }));
    EXPECT_EQ(member.screen->lines[0], "message invitation gone");
    // Gives a late seat change time to arrive before the checks that none happened. The owner's
    // invitation stays stored, as no answer reached it.
    settle();
    EXPECT_EQ(member.model->mSelfSeatIndex(), -1);
    EXPECT_EQ(owner.model->mPickSeatInvitationDic().size(), 1u);
}

// Real sound lights the rings first; after that, hand-made volume reports go straight into the
// owner's model. The clock is not stepped between the rows, so each row starts from the rings the
// row before it left.
TEST_F(VoiceRoomTest, VolumeReportsLightTheRingsOfTheSeatsThatSpeak)
{
    Device& owner = ownerInRoom();
    Device& member = memberInRoom();
    memberSeatedOnThree();
    HVVoiceRoomViewModel& room = *owner.model;

    // The member's own voice (the injected tone) lights seat 3 on the
    // owner's device.
    ASSERT_TRUE(trtctest::stepUntil(clock, [&] { return seat(owner, 3)->isTalking; }));
    // The member's ring may already be lit by the time the owner's device shows it, so the clock
    // is stepped further only if it is not.
    EXPECT_TRUE(seat(member, 3)->isTalking || trtctest::stepUntil(clock, [&] { return seat(member, 3)->isTalking; }));

    using Volumes = std::vector<vendors::trtc::TRTCVolumeInfo>;
    // An empty user id stands for the local user, here the owner. A volume must exceed 25 to count
    // as talking: in the third row 25 darkens the owner's ring while 26 keeps seat 3 lit. A report
    // without the owner leaves the owner's ring alone, but a seat user missing from it goes dark.
    struct Row {
        const char* what;
        Volumes volumes;
        bool ownerTalks;
        bool seatThreeTalks;
    };
    const Row rows[] = {
        { "the owner loud, the member quiet", { { "", 60 }, { "member", 10 } }, true, false },
        { "the member loud; the owner's ring stays", { { "member", 80 } }, true, true },
        { "25 is not talking", { { "", 25 }, { "member", 26 } }, false, true },
        { "a seat user missing from the report", { { "", 30 } }, true, false },
        { "nobody", {}, true, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Taken before the report, because a refresh is expected only if a ring changes. The last
        // row starts with the owner lit and seat 3 dark, and an empty report keeps both, so no
        // refresh may come.
        const bool before[] = { room.masterAnchor()->isTalking, seat(owner, 3)->isTalking };
        owner.screen->lines.clear();
        room.onUserVolumeUpdate(row.volumes, 0);
        EXPECT_EQ(room.masterAnchor()->isTalking, row.ownerTalks);
        EXPECT_EQ(seat(owner, 3)->isTalking, row.seatThreeTalks);
        const bool changed = before[0] != row.ownerTalks || before[1] != row.seatThreeTalks;
        EXPECT_EQ(owner.screen->has("refreshAnchors"), changed);
    }

    // Without a local user the report cannot be placed and is ignored.
    Device offline;
    auto lonely = HVVoiceRoomViewModel::viewModelWithRoomInfo(roomRecord(), HVVoiceRoomViewModel::RoleMember,
        offline.client);
    lonely->setDelegate(offline.screen);
    // Both volumes are well above 25, so the silence is not down to quiet speakers.
    lonely->onUserVolumeUpdate({ { "", 90 }, { "member", 90 } }, 90);
    EXPECT_TRUE(offline.screen->lines.empty());
}

} // namespace
} // namespace voiceroomtest
