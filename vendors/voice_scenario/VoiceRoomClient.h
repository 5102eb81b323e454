#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vendors::voice_scenario {

// The voice-room client, as far as a login needs it: the app logs it in with
// the IM application id, user id and signature after each IM login. The
// stand-in keeps each login (and writes a "voiceRoomLogin" transcript line
// with the ids, never the signature) so that tests and runs can see it.
// Main thread.
class VoiceRoomClient {
public:
    struct Login {
        int32_t sdkAppID = 0;
        std::string userId;
        std::string userSig;
    };

    static VoiceRoomClient& sharedInstance();

    void login(int32_t sdkAppID, const std::string& userId, const std::string& userSig);

    const std::vector<Login>& logins() const { return m_logins; }
    static void resetForTesting();

private:
    VoiceRoomClient() = default;

    std::vector<Login> m_logins;
};

} // namespace vendors::voice_scenario
