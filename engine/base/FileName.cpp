/*
 * Cuts pieces out of path texts and tests how texts begin, without copying or allocating. The
 * views returned point into the caller's text and are valid only as long as it is.
 */
#include "engine/base/FileName.h"

namespace ostrel {

std::string_view getFileExtension(std::string_view path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // In "a/b.c/d" the last dot comes before the last '/', so it belongs to a folder and not to
    // the file.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return path.substr(path.size());
    return path.substr(dot);
}

std::string_view getFileName(std::string_view path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return path.substr(path.size());
    return path.substr(slash + 1);
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.starts_with(prefix);
}

bool startsWithIgnoringCase(std::string_view text, std::string_view lowerPrefix)
{
    if (text.size() < lowerPrefix.size())
        return false;
    for (size_t i = 0; i < lowerPrefix.size(); ++i) {
        char c = text[i];
        // Only the text is lowered, so a prefix with a capital letter never matches.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerPrefix[i])
            return false;
    }
    return true;
}

bool isHttpUrl(std::string_view text)
{
    return startsWithIgnoringCase(text, "http://") || startsWithIgnoringCase(text, "https://");
}

} // namespace ostrel
