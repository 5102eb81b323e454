#pragma once

#include <memory>

class HVAudienceInfoModel;
class HVTakeSeatInvitation;

// One row of the owner's microphone-request panel: who asks and the request.
// Main thread.
class HVVoiceApplyInfoModel {
public:
    std::shared_ptr<HVAudienceInfoModel> audience;
    std::shared_ptr<HVTakeSeatInvitation> invitation;
};
