#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class HVAudienceInfoModel;
class HVSeatInfoModel;
class HVTakeSeatInvitation;
class HVVoiceApplyInfoModel;
class HVVoiceRoomMsgEntity;

// What the room's lists and panels read from the room's view model and hand
// back to it: the message list, the invitation panel and audience strip, the
// microphone-request panel and the menu's request badge. The view model
// implements it with the members of these names; the views hold it strongly,
// as the room screen hands it to them. Main thread.
class HVVoiceRoomViewsModel {
public:
    virtual ~HVVoiceRoomViewsModel() = default;

    // The room's message lines, oldest first. The message list copies them
    // at each refresh.
    virtual std::vector<std::shared_ptr<HVVoiceRoomMsgEntity>>& msgEntityList() = 0;
    // Everyone who entered the room but the owner, in order of arrival,
    // seat holders included.
    virtual std::vector<std::shared_ptr<HVAudienceInfoModel>> getRealMemberAudienceList() = 0;
    // One row per listener still in the room who has a pending seat request.
    virtual std::vector<std::shared_ptr<HVVoiceApplyInfoModel>> getApplyAudienceList() = 0;
    // The pending seat requests by requesting user, those of users who have
    // left included; the menu's badge shows how many there are.
    virtual std::map<std::string, std::shared_ptr<HVTakeSeatInvitation>>& mTakeSeatInvitationDic() = 0;

    // Asks to close (lock) or open the seat.
    virtual void clickSeatLockWithModel(const std::shared_ptr<HVSeatInfoModel>& seat, bool lock) = 0;
    // Accepts the pending seat request of the user.
    virtual void acceptTakeSeatWithIdentier(const std::string& userId) = 0;
};
