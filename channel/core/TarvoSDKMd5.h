#pragma once

#include <string>
#include <string_view>

// MD5 of a text's UTF-8 bytes up to its first zero byte, as 32 hex digits.
class TarvoSDKMd5 {
public:
    static std::string md5TarvoSDKLower(std::string_view text);
    static std::string md5TarvoSDKUp(std::string_view text);
};
