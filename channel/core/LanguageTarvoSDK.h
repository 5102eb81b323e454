#pragma once

#include <string>

// The hook for translating the SDK's fixed texts; they are shown as given.
class LanguageTarvoSDK {
public:
    static std::string getLanguageTarvoSDKString(const std::string& text) { return text; }
};
