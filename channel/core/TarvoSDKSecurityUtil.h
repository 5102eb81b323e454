#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

// The request sign and the Base64 and SHA-256 helpers of the channel server
// calls. Any thread.
class TarvoSDKSecurityUtil {
public:
    // The sign of a request's fields: the pairs "key=value" sorted by key
    // (digit runs compare by their number, so "a9" comes before "a10"),
    // joined with "&", then the app secret (the empty text when there is
    // none), all as lower-case hex MD5.
    static std::string getTarvoSDKSign(const nlohmann::json& params);
    // The text the sign is made of, without the secret.
    static std::string signedText(const nlohmann::json& params);

    static std::string encodeBase64TarvoSDKString(std::string_view text);
    // The decoded bytes as text; nullopt for text that is not Base64.
    static std::optional<std::string> decodeBase64TarvoSDKString(std::string_view text);
    // Both hand the bytes back as text; kept for callers that expect them.
    static std::string encodeBase64TarvoSDKData(std::string_view data) { return std::string(data); }
    static std::string decodeBase64TarvoSDKData(std::string_view data) { return std::string(data); }
    static std::string getSha256TarvoSDKString(std::string_view text);
};

// Orders texts as the sign wants them: by code point, except that runs of
// decimal digits compare by their value. Negative, zero or positive.
int tarvoSDKNumericCompare(std::string_view left, std::string_view right);
