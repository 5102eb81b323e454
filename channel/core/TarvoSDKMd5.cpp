/*
 * Gives a text's MD5 digest in lower or upper case, both from the one digest routine in
 * TarvoSDKUtils.
 */
#include "channel/core/TarvoSDKMd5.h"

#include "channel/core/TarvoSDKUtils.h"

#include <cctype>

std::string TarvoSDKMd5::md5TarvoSDKLower(std::string_view text)
{
    return TarvoSDKUtils::TarvoSDKMd5(text);
}

std::string TarvoSDKMd5::md5TarvoSDKUp(std::string_view text)
{
    std::string digest = TarvoSDKUtils::TarvoSDKMd5(text);
    // toupper is undefined for negative characters, hence the unsigned cast.
    for (char& c : digest)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return digest;
}
