#include "vendors/voice_scenario/VoiceRoomClient.h"

#include "os/foundation/Transcript.h"

namespace vendors::voice_scenario {

VoiceRoomClient& VoiceRoomClient::sharedInstance()
{
    static VoiceRoomClient client;
    return client;
}

void VoiceRoomClient::login(int32_t sdkAppID, const std::string& userId, const std::string& userSig)
{
    m_logins.push_back({ sdkAppID, userId, userSig });
    foundation::Transcript::shared().record("voiceRoomLogin", { { "sdkAppID", sdkAppID }, { "userId", userId } });
}

void VoiceRoomClient::resetForTesting()
{
    sharedInstance().m_logins.clear();
}

} // namespace vendors::voice_scenario
