/*
 * Drives a voice room between its screen and the room client. The factory makes the model,
 * registers it with the client and sends the starting audio settings; after that the screen either
 * creates the room or enters it. Client answers return through weakly, which hands the callback
 * the model, and tellDelegate passes results on to the screen. Seat taps arrive through the seat
 * list's actions and split into audience rules and owner rules, which show a message, open a sheet
 * or send a seat request.
 */
#include "platform/voice_rooms/HVVoiceRoomViewModel.h"

#include "platform/voice_rooms/HVAudienceInfoModel.h"
#include "platform/voice_rooms/HVSeatInfoModel.h"
#include "platform/voice_rooms/HVVoiceRoomMsgEntity.h"
#include "platform/voice_rooms/HVVoiceRoomViewModelDelegate.h"
#include "platform/voice_rooms/VoiceRoomInfo.h"

#include "os/foundation/RunLoop.h"
#include "os/media/SystemSound.h"
#include "vendors/voice_scenario/VoiceRoomClient.h"

#include <algorithm>
#include <chrono>

namespace {

using namespace std::chrono_literals;

// A failed creation or entry shows its message this long before the screen
// goes.
constexpr auto kPopDelay = 1s;

} // namespace

std::shared_ptr<HVVoiceRoomViewModel> HVVoiceRoomViewModel::viewModelWithRoomInfo(
    std::shared_ptr<VoiceRoomInfo> roomInfo, int64_t role)
{
    return viewModelWithRoomInfo(std::move(roomInfo), role, VoiceRoomClient::sharedInstance());
}

std::shared_ptr<HVVoiceRoomViewModel> HVVoiceRoomViewModel::viewModelWithRoomInfo(
    std::shared_ptr<VoiceRoomInfo> roomInfo, int64_t role, VoiceRoomClient& voiceRoom)
{
    // The model must be held by a shared_ptr before it is used: the client's delegate slot and the
    // seat actions both take weak references to it.
    auto model = std::make_shared<HVVoiceRoomViewModel>(voiceRoom);
    // An index of -1 means no seat; runAudienceRules compares m_mSelfSeatIndex with it.
    model->m_currentInvitateSeatIndex = -1;
    model->m_mSelfSeatIndex = -1;
    // A null record is replaced by a default one, so the methods below can use m_roomInfo
    // unchecked. It is in place before the client learns of the model.
    model->m_roomInfo = roomInfo ? std::move(roomInfo) : std::make_shared<VoiceRoomInfo>();
    model->m_role = role;
    // The client holds its delegate weakly, so the slot empties as the model
    // goes and no event reaches a freed model.
    voiceRoom.setDelegate(model);
    // The setters are called rather than the fields assigned, because they also send the value to
    // the client.
    model->setCaptureVolume(100);
    model->setVoiceMicorphone(true);
    // A member hears nobody until seated; the owner hears the room at once.
    model->setAllRemoteAudioMute(role == RoleMember);
    return model;
}

HVVoiceRoomViewModel::HVVoiceRoomViewModel(VoiceRoomClient& voiceRoom)
    : m_voiceRoom(voiceRoom)
{
}

HVVoiceRoomViewModel::~HVVoiceRoomViewModel() = default;

void HVVoiceRoomViewModel::setVoiceEarMonitor(bool voiceEarMonitor)
{
    m_voiceEarMonitor = voiceEarMonitor;
    m_voiceRoom.setVoiceEarMonitorEnable(voiceEarMonitor);
}

void HVVoiceRoomViewModel::setVoiceMicorphone(bool voiceMicorphone)
{
    m_voiceMicorphone = voiceMicorphone;
    if (voiceMicorphone)
        m_voiceRoom.startMicrophone();
    else
        m_voiceRoom.stopMicrophone();
}

void HVVoiceRoomViewModel::setAllRemoteAudioMute(bool allRemoteAudioMute)
{
    m_allRemoteAudioMute = allRemoteAudioMute;
    m_voiceRoom.muteAllRemoteAudio(allRemoteAudioMute);
}

void HVVoiceRoomViewModel::setCaptureVolume(int64_t captureVolume)
{
    m_captureVolume = captureVolume;
    // The field keeps the value as given and the client gets it limited: 150 is stored as 150 and
    // sent as 100, and -5 is sent as 0. Limiting before the cast keeps a large 64-bit value from
    // being cut.
    m_voiceRoom.setAudioCaptureVolume(static_cast<int>(std::clamp<int64_t>(captureVolume, 0, 100)));
}

const std::string& HVVoiceRoomViewModel::selfUserId() const
{
    return m_voiceRoom.userId();
}

bool HVVoiceRoomViewModel::isRoomOwner() const
{
    return selfUserId() == m_roomInfo->ownerId;
}

bool HVVoiceRoomViewModel::isOwnerRole() const
{
    // Both parts are needed: an owner who came in with the member role is isRoomOwner but not
    // isOwnerRole.
    return isRoomOwner() && m_role == RoleOwner;
}

void HVVoiceRoomViewModel::playSystemSound(uint32_t soundId, bool vibrate)
{
    media::SystemSound::play(soundId);
    if (vibrate)
        media::SystemSound::play(kSoundVibrate);
}

// Built on the first call and kept. The owner flag and the number of seats are those of that
// moment; a later change to m_roomInfo does not alter the list.
HVVoiceRoomViewModel::SeatList& HVVoiceRoomViewModel::anchorSeatList()
{
    if (m_anchorSeatListFilled)
        return m_anchorSeatList;
    // A flag is used because an empty list can be a finished one: memberCount 1 leaves no seats
    // here.
    m_anchorSeatListFilled = true;
    const bool owner = isRoomOwner();
    // Starts at 1 because seat 0 is the owner's main seat, taken in takeMainSeat. A memberCount of
    // 13 gives 12 entries.
    for (int64_t i = 1; i < m_roomInfo->memberCount; ++i) {
        auto seat = std::make_shared<HVSeatInfoModel>();
        seat->isOwner = owner;
        // The seat stores this action, so a strong pointer to the seat would form a cycle and keep
        // it alive for good. A tap after the model or the seat has gone does nothing.
        seat->action = [weak = weak_from_this(), weakSeat = std::weak_ptr<HVSeatInfoModel>(seat)](int64_t) {
            std::shared_ptr<HVVoiceRoomViewModel> self = weak.lock();
            if (std::shared_ptr<HVSeatInfoModel> tapped = weakSeat.lock(); self && tapped)
                self->clickSeatWithModel(tapped);
        };
        m_anchorSeatList.push_back(std::move(seat));
    }
    return m_anchorSeatList;
}

// First step of creating a room; the next ones each start in the answer to the one before:
// profile, then room, then main seat and audience list.
void HVVoiceRoomViewModel::createRoomWithAuidoQuality(int quality)
{
    m_voiceRoom.setAudioQuality(quality);
    // The room is created whether or not the profile could be set.
    m_voiceRoom.setSelfProfile(m_roomInfo->ownerName, m_roomInfo->coverUrl,
        weakly([](HVVoiceRoomViewModel& self, int, const std::string&) { self.createRoomWithProfileSet(); }));
}

void HVVoiceRoomViewModel::createRoomWithProfileSet()
{
    vendors::voice_scenario::RoomParam param;
    param.roomName = m_roomInfo->roomName;
    param.coverUrl = m_roomInfo->coverUrl;
    param.needRequest = m_roomInfo->needRequest ? 1 : 0;
    // A negative count becomes 0 here; otherwise -1 would turn into an enormous size in the resize
    // below.
    param.seatCount = static_cast<int>(std::max<int64_t>(m_roomInfo->memberCount, 0));
    // One default entry per seat, the main seat included, so the list length equals seatCount.
    param.seatInfoList.resize(static_cast<size_t>(param.seatCount));
    // The client refuses an id outside the audio room's 32-bit range rather
    // than have it cut to some other room's id.
    m_voiceRoom.createRoom(m_roomInfo->roomID, param,
        weakly([](HVVoiceRoomViewModel& self, int code, const std::string& message) {
            if (code != 0) {
                self.failAndPopLater(message);
                return;
            }
            // The screen gets the room first. The seat and the audience requests are then both
            // sent, neither waiting for the other's answer.
            self.tellDelegate([&](HVVoiceRoomViewModelDelegate& screen) { screen.changeRoomWithRoomInfo(self.m_roomInfo); });
            self.takeMainSeat();
            self.getAudienceList();
        }));
}

void HVVoiceRoomViewModel::failAndPopLater(const std::string& message)
{
    tellDelegate([&](HVVoiceRoomViewModelDelegate& screen) { screen.showMessage(message); });
    // The message goes out at once and only the pop waits, giving the player time to read it.
    foundation::dispatchMainAfter(kPopDelay, weakly([](HVVoiceRoomViewModel& self) {
        self.tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.popToPrevious(); });
    }));
}

void HVVoiceRoomViewModel::takeMainSeat()
{
    m_voiceRoom.enterSeat(0, weakly([](HVVoiceRoomViewModel& self, int code, const std::string& message) {
        // Shown, so an owner whose seat could not be taken knows why the
        // room lacks its host.
        if (code != 0) {
            self.tellDelegate([&](HVVoiceRoomViewModelDelegate& screen) { screen.showMessage(message); });
            return;
        }
        const VoiceRoomInfo& room = *self.m_roomInfo;
        // False means not muted. The entry is made only once the seat has really been taken.
        self.m_userMuteMap[room.ownerId] = false;
        auto line = std::make_shared<HVVoiceRoomMsgEntity>();
        // The name is set apart as well as inside the content, since the message cell searches the
        // content for it to colour it.
        line->userName = room.ownerName;
        line->content = "房主" + room.ownerName + "上麦成功";
        self.appendMsg(std::move(line), MsgTrim::Never);
        // Comes after the append, because the message view copies the list when it refreshes.
        self.tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.refreshMsgView(); });
    }));
}

void HVVoiceRoomViewModel::getAudienceList()
{
    m_voiceRoom.getUserInfoList(std::nullopt,
        weakly([](HVVoiceRoomViewModel& self, int, const std::string&, const std::vector<UserInfo>& users) {
            // Cleared when the answer arrives and not when the request is sent, so the old
            // audience stays visible meanwhile. The code is not looked at: the users passed in
            // replace the list in any case.
            self.m_memberAudienceList.clear();
            for (const UserInfo& user : users)
                self.addAudience(user);
        }));
}

void HVVoiceRoomViewModel::enterRoomWithAuidoQuality(int quality)
{
    // The client reports a failure of either side (audio room or group) here,
    // and a member must not stay on a screen without a room.
    m_voiceRoom.enterRoom(m_roomInfo->roomID,
        weakly([quality](HVVoiceRoomViewModel& self, int code, const std::string& message) {
            if (code != 0)
                self.failAndPopLater(message);
            else
                self.m_voiceRoom.setAudioQuality(quality);
        }));
}

void HVVoiceRoomViewModel::exitRoom()
{
    // Further calls are ignored until the client has answered the exit; the answer's code does not
    // matter, so a failed exit can be tried again.
    if (m_isExitingRoom)
        return;
    // The screen leaves at once and does not wait for the client.
    tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.popToPrevious(); });
    m_isExitingRoom = true;
    const auto exited = weakly([](HVVoiceRoomViewModel& self, int, const std::string&) { self.m_isExitingRoom = false; });
    // Only the owner in the owner role destroys the room; an owner who entered as a member just
    // exits.
    if (isOwnerRole())
        m_voiceRoom.destroyRoom(exited);
    m_voiceRoom.exitRoom(exited);
}

void HVVoiceRoomViewModel::clickSeatWithModel(const std::shared_ptr<HVSeatInfoModel>& model)
{
    if (!model)
        return;
    // Until the seat list has been initialised, a tap gives a notice and neither set of rules
    // runs.
    if (!m_seatInitSuccess) {
        tellDelegate([](HVVoiceRoomViewModelDelegate& screen) { screen.showMessage("麦位列表还未初始化哦！"); });
        return;
    }
    // The owner rules need both the role and the ownership, so an owner who entered as a member
    // asks for a seat like anyone else.
    if (m_role == RoleMember || !isRoomOwner())
        runAudienceRules(model);
    else
        runOwnerRules(model);
}

// The first check that matches decides the message, so a seat both closed and used is reported as
// locked. An empty message after the chain means that the seat may be asked for.
void HVVoiceRoomViewModel::runAudienceRules(const std::shared_ptr<HVSeatInfoModel>& model)
{
    std::string message;
    if (model->isClosed) {
        message = "该座位已被锁定";
    } else if (model->isUsed) {
        // Missing seat info gives an empty id. The test for an empty own id below keeps two
        // unknown ids from passing as the same user.
        const std::string seatUserId = model->seatInfo ? model->seatInfo->userId : std::string();
        // A tap on one's own seat does nothing.
        if (seatUserId == selfUserId() && !selfUserId().empty())
            return;
        message = model->seatUser && !model->seatUser->userName.empty() ? model->seatUser->userName : "其他主播";
    } else if (m_mSelfSeatIndex != -1) {
        message = "您已经在" + std::to_string(m_mSelfSeatIndex) + "号麦位上了";
    } else if (model->seatIndex == -1) {
        message = "麦位信息没有初始化，暂时无法申请上麦";
    }
    if (!message.empty()) {
        tellDelegate([&](HVVoiceRoomViewModelDelegate& screen) { screen.showMessage(message); });
        return;
    }
    // The number is copied at the tap, as the sheet is answered later and the model may have
    // changed by then.
    const int64_t seatIndex = model->seatIndex;
    tellDelegate([&](HVVoiceRoomViewModelDelegate& screen) {
        screen.showActionSheetTitle("请求上麦", "确定向主播请求上麦吗？", { "确定", "取消" },
            { ui::Color::systemBlueColor(), ui::Color::systemRedColor() },
            weakly([seatIndex](HVVoiceRoomViewModel& self, int64_t index) {
                // Index 0 is the first title, "确定"; any other answer sends nothing.
                if (index == 0)
                    self.startTakeSeatWithSeatIndex(seatIndex);
            }));
    });
}

void HVVoiceRoomViewModel::runOwnerRules(const std::shared_ptr<HVSeatInfoModel>& model)
{
    // A closed seat without a user comes this way too, since only isUsed is tested.
    if (!model->isUsed) {
        tellDelegate([&](HVVoiceRoomViewModelDelegate& screen) { screen.showAudienceAlertSeat(model); });
        m_currentInvitateSeatIndex = model->seatIndex;
        return;
    }
    // The mute state, index and user are fixed at the tap, so the action matches the title shown:
    // a muted seat offers "解除禁言" and sends muteSeat with false. Missing seat info counts as not
    // muted.
    const bool muted = model->seatInfo && model->seatInfo->mute;
    const int64_t seatIndex = model->seatIndex;
    const std::shared_ptr<UserInfo> seatUser = model->seatUser;
    tellDelegate([&](HVVoiceRoomViewModelDelegate& screen) {
        screen.showActionSheetTitle("房主权限", "请选择您需要对该麦位成员的操作",
            { muted ? "解除禁言" : "开启禁言", "踢下麦", "取消" },
            { ui::Color::whiteColor(), ui::Color::whiteColor(), ui::Color::systemRedColor() },
            weakly([seatIndex, muted, seatUser](HVVoiceRoomViewModel& self, int64_t index) {
                // The answers follow the order of the titles: 0 switches the mute, 1 kicks, and 2,
                // "取消", falls through.
                if (index == 0) {
                    self.m_voiceRoom.muteSeat(static_cast<int>(seatIndex), !muted, nullptr);
                } else if (index == 1) {
                    self.m_voiceRoom.kickSeat(static_cast<int>(seatIndex),
                        self.weakly([seatUser](HVVoiceRoomViewModel& owner, int code, const std::string&) {
                            // The user goes back to the audience only after the kick succeeded.
                            // The captured pointer is used because the seat may no longer hold its
                            // user by then.
                            if (code == 0 && seatUser)
                                owner.changeAudienceWithStatus(HVAudienceInfoModel::TypeAudience, *seatUser);
                        }));
                }
            }));
    });
}

// Sends the request without a callback, so the result is not reported here; true closes the seat
// and false opens it.
void HVVoiceRoomViewModel::clickSeatLockWithModel(const std::shared_ptr<HVSeatInfoModel>& model, bool lock)
{
    if (model)
        m_voiceRoom.closeSeat(static_cast<int>(model->seatIndex), lock, nullptr);
}
