#pragma once

#include <string>

// Finds out once per install which distribution channel it belongs to: the
// device's description goes to the platform, whose channel id is saved
// under "channelSavedKey" and sent as "cpsName" from then on. Main thread.
class HVChannerHelper {
public:
    static bool isChannelSaved();
    // Sends the check; a reply with a non-empty "cpsid" is saved. Failures
    // are silent beyond the API client's toasts; the caller asks again later.
    static void sendChannelCheckRequest();

    // "iPhone OS 16_4_1" for system version 16.4.1.
    static std::string deviceOS();
    static std::string deviceModel();
    // "<smaller>x<larger>" side of the screen in pixels.
    static std::string resolution();
};
