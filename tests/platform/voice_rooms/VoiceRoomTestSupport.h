#pragma once

// An owner's and a member's device in one process, each with its own IM
// client, audio room client, voice-room client, view model and recording
// screen, against the IM service and the audio room service of the stand-in
// server on loopback, on the manual clock.

#include "platform/voice_rooms/HVAudienceInfoModel.h"
#include "platform/voice_rooms/HVSeatInfoModel.h"
#include "platform/voice_rooms/HVSeatInvitation.h"
#include "platform/voice_rooms/HVTakeSeatInvitation.h"
#include "platform/voice_rooms/HVVoiceApplyInfoModel.h"
#include "platform/voice_rooms/HVVoiceRoomMsgEntity.h"
#include "platform/voice_rooms/HVVoiceRoomViewModel.h"
#include "platform/voice_rooms/HVVoiceRoomViewModelDelegate.h"
#include "platform/voice_rooms/VoiceRoomInfo.h"

#include "../../vendors/voice_scenario/VoiceRoomDeviceTest.h"

#include "os/foundation/Transcript.h"
#include "vendors/im/V2TIMManager.h"
#include "vendors/voice_scenario/VoiceRoomClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace voiceroomtest {

using vendors::voice_scenario::UserInfo;
using vendors::voice_scenario::VoiceRoomClient;

constexpr int64_t kRoomId = 4242;

// The room screen as the view model drives it: every call as a line, the
// last sheet and the seat of the last invitation panel.
class RecordingScreen final : public HVVoiceRoomViewModelDelegate {
public:
    struct Sheet {
        std::string title;
        std::string message;
        std::vector<std::string> titles;
        std::vector<ui::Color> colors;
        std::function<void(int64_t)> action;
    };

    void popToPrevious() override { add("pop"); }
    void changeRoomWithRoomInfo(const std::shared_ptr<VoiceRoomInfo>& room) override
    {
        add("room " + std::to_string(room->roomID) + " count " + std::to_string(room->memberCount));
    }
    void refreshAnchorInfos() override { add("refreshAnchors"); }
    void refreshMsgView() override { add("refreshMsg"); }
    void onSeatMute(bool isMute) override { add(std::string("seatMute ") + (isMute ? "YES" : "NO")); }
    void recoveryVoiceSetting() override { add("recoveryVoiceSetting"); }
    void audiceneListWithShow(bool show) override { add(std::string("audienceList ") + (show ? "YES" : "NO")); }
    void refreshTakeInvitations() override { add("refreshTakeInvitations"); }
    void showMessage(const std::string& message) override { add("message " + message); }
    void showActionSheetTitle(const std::string& title, const std::string& message,
        const std::vector<std::string>& titles, const std::vector<ui::Color>& colors,
        std::function<void(int64_t)> action) override
    {
        sheet = Sheet { title, message, titles, colors, std::move(action) };
        add("sheet " + title + " " + message);
    }
    void showAudienceAlertSeat(const std::shared_ptr<HVSeatInfoModel>& seat) override
    {
        add("audienceAlert " + std::to_string(seat->seatIndex));
    }

    void add(const std::string& line) { lines.push_back(line); }
    bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    size_t count(const std::string& line) const
    {
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }
    // Runs the sheet's button and forgets the sheet.
    void choose(int64_t index)
    {
        ASSERT_TRUE(sheet.has_value());
        Sheet chosen = std::move(*sheet);
        sheet.reset();
        chosen.action(index);
    }

    std::vector<std::string> lines;
    std::optional<Sheet> sheet;
};

// One phone in the room.
struct Device {
    vendors::im::V2TIMManager im;
    vendors::trtc::TRTCCloud trtc;
    VoiceRoomClient client { im, trtc };
    std::shared_ptr<RecordingScreen> screen = std::make_shared<RecordingScreen>();
    std::shared_ptr<trtctest::RecordingDelegate> sound = std::make_shared<trtctest::RecordingDelegate>();
    std::shared_ptr<HVVoiceRoomViewModel> model;
};

class VoiceRoomTest : public VoiceRoomDeviceTest {
protected:
    VoiceRoomTest()
        : VoiceRoomDeviceTest("voice-room-view-model")
    {
    }
    void SetUp() override
    {
        VoiceRoomDeviceTest::SetUp();
        ASSERT_TRUE(foundation::Transcript::shared().open(transcriptPath().string()));
    }
    void TearDown() override
    {
        for (auto& [name, device] : devices)
            device->model.reset();
        devices.clear();
        foundation::Transcript::shared().close();
        VoiceRoomDeviceTest::TearDown();
    }

    std::filesystem::path transcriptPath() const { return std::filesystem::path(home.path()) / "transcript.jsonl"; }

    // Lets what is already on its way arrive: a short real-time wait.
    static void settle()
    {
        foundation::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(300));
    }

    // A logged-in device of that user (nickname 房主 or 成员).
    Device& device(const std::string& userId)
    {
        std::unique_ptr<Device>& slot = devices[userId];
        if (slot)
            return *slot;
        slot = std::make_unique<Device>();
        slot->trtc.setAudioFrameDelegate(slot->sound);
        logIn(slot->im, slot->client, userId);
        return *slot;
    }

    static std::shared_ptr<VoiceRoomInfo> roomRecord(int64_t roomId = kRoomId)
    {
        auto room = std::make_shared<VoiceRoomInfo>(roomId, "owner", 13);
        room->ownerName = "房主";
        room->roomName = "夜谈";
        room->coverUrl = "http://cover/1.png";
        room->needRequest = true;
        room->room_id_show = 77;
        return room;
    }

    HVVoiceRoomViewModel& openModel(Device& phone, int64_t role, int64_t roomId = kRoomId)
    {
        phone.model = HVVoiceRoomViewModel::viewModelWithRoomInfo(roomRecord(roomId), role, phone.client);
        phone.model->setDelegate(phone.screen);
        return *phone.model;
    }

    // The owner's room, created, with seat 0 taken.
    Device& ownerInRoom()
    {
        Device& owner = device("owner");
        openModel(owner, HVVoiceRoomViewModel::RoleOwner).createRoomWithAuidoQuality(2);
        EXPECT_TRUE(until([&] { return lineOf(owner, "房主房主上麦成功") != nullptr; }));
        return owner;
    }

    // The member inside the owner's room, with the first seat list and the
    // owner on seat 0 known, and the owner's audience holding the member.
    Device& memberInRoom()
    {
        Device& member = device("member");
        openModel(member, HVVoiceRoomViewModel::RoleMember).enterRoomWithAuidoQuality(2);
        EXPECT_TRUE(until([&] {
            const auto& seat0 = member.model->masterAnchor();
            return seat0 && seat0->seatUser && member.model->anchorSeatList().size() == 12;
        }));
        HVVoiceRoomViewModel& owner = *device("owner").model;
        EXPECT_TRUE(until([&] { return owner.memberAudienceDic().contains("member"); }));
        return member;
    }

    // The first message line of that content.
    static std::shared_ptr<HVVoiceRoomMsgEntity> lineOf(Device& phone, const std::string& content)
    {
        for (const auto& line : phone.model->msgEntityList()) {
            if (line->content == content)
                return line;
        }
        return nullptr;
    }

    std::shared_ptr<HVAudienceInfoModel> audienceEntry(Device& phone, const std::string& userId)
    {
        const auto found = phone.model->memberAudienceDic().find(userId);
        return found == phone.model->memberAudienceDic().end() ? nullptr : found->second;
    }

    std::shared_ptr<HVSeatInfoModel> seat(Device& phone, int64_t index)
    {
        return phone.model->anchorSeatList().at(static_cast<size_t>(index - 1));
    }

    // The member on seat 3 through a request the owner accepted.
    void memberSeatedOnThree()
    {
        Device& owner = device("owner");
        Device& member = device("member");
        member.model->clickSeatWithModel(seat(member, 3));
        member.screen->choose(0);
        ASSERT_TRUE(until([&] { return owner.model->mTakeSeatInvitationDic().contains("member"); }));
        owner.model->acceptTakeSeatWithIdentier("member");
        ASSERT_TRUE(until([&] { return member.screen->has("message 上麦成功"); }));
        ASSERT_TRUE(until([&] { return lineOf(owner, "成员上了3号麦") && lineOf(member, "成员上了3号麦"); }));
    }

    // The ids of the system sounds played so far, in order.
    std::vector<uint32_t> systemSounds()
    {
        std::vector<uint32_t> sounds;
        std::ifstream in(transcriptPath());
        for (std::string line; std::getline(in, line);) {
            const nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
            if (entry.is_object() && entry.value("kind", "") == "systemSound")
                sounds.push_back(entry.value("soundId", 0u));
        }
        return sounds;
    }

    int peakOf(Device& listener, int frames) { return VoiceRoomDeviceTest::peakOf(*listener.sound, listener.trtc, frames); }

    std::map<std::string, std::unique_ptr<Device>> devices;
};

} // namespace voiceroomtest
