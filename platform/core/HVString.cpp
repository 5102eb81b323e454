/*
 * Checks, masks and measures text, and reads the app's version, name and icon name from the main
 * bundle. Most text functions work on a UTF-16 copy, unit by unit or as code points, so positions
 * do not count bytes. Of the format checks only hv_isMobileLengh trims; the others judge the text
 * as given, blanks included.
 */
#include "platform/core/HVString.h"

#include "platform/core/HVModelMapper.h"
#include "platform/core/HVUnicode.h"

#include "os/foundation/Bundle.h"
#include "os/ui/AttributedString.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Blanks and tabs: the space separators and the tab, not line breaks.
bool isBlank(char32_t c)
{
    // The separators include the no-break space U+00A0 and the ideographic space U+3000. A line
    // feed is a control character, so "\n" does not count as blank.
    return c == u'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

std::vector<char32_t> codePoints(const std::u16string& units)
{
    std::vector<char32_t> out;
    for (int32_t i = 0, length = static_cast<int32_t>(units.size()); i < length;) {
        UChar32 c;
        // The macro moves i on by one or two units itself, joining a surrogate pair into one
        // character; the loop must not step i again.
        U16_NEXT(units.data(), i, length, c);
        out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

bool isAsciiLetter(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

double roundedUp(double value)
{
    // Narrowing to float first drops a tiny excess: 20.0000000001 becomes 20 and stays 20, where
    // the double would round up to 21.
    return std::ceil(static_cast<float>(value));
}

} // namespace

bool hv_isEmptyString(const std::string& text)
{
    const std::vector<char32_t> characters = codePoints(hvUtf16(text));
    // True for no characters at all, so "" and "   " are both empty.
    return std::all_of(characters.begin(), characters.end(), isBlank);
}

bool hv_isEmptyString(const std::optional<std::string>& text)
{
    return !text || hv_isEmptyString(*text);
}

bool hv_isEmptyString(const char* text)
{
    return !text || hv_isEmptyString(std::string(text));
}

std::string hv_trimmedWhitespaceString(const std::string& text)
{
    const std::u16string units = hvUtf16(text);
    size_t begin = 0;
    size_t end = units.size();
    // Blanks are all in the basic plane, so unit by unit is character by
    // character here.
    while (begin < end && isBlank(units[begin]))
        ++begin;
    // For a text of blanks alone begin has already reached end, so this loop stops at once and the
    // result is "".
    while (end > begin && isBlank(units[end - 1]))
        --end;
    return hvUtf8(std::u16string_view(units).substr(begin, end - begin));
}

bool hv_isMobileLengh(const std::string& text)
{
    const std::u16string trimmed = hvUtf16(hv_trimmedWhitespaceString(text));
    if (trimmed.size() != 11)
        return false;
    // A character outside the basic plane takes two units, so 11 units holding one give 10
    // characters and fail the second count. After the leading ASCII 1, decimal digits of other
    // scripts pass too.
    const std::vector<char32_t> characters = codePoints(trimmed);
    return characters.size() == 11 && characters[0] == U'1'
        && std::all_of(characters.begin() + 1, characters.end(),
            [](char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER; });
}

bool hv_vaildUserAccountName(const std::string& text)
{
    const size_t length = hvLength(text);
    // The length is tested first, so text[0] exists when it is read.
    if (length < 6 || length > 12 || !isAsciiLetter(static_cast<unsigned char>(text[0])))
        return false;
    // Going byte by byte is enough: the bytes of a non-ASCII character in UTF-8 match none of
    // these ranges. "ab_123" passes.
    return std::all_of(text.begin() + 1, text.end(), [](char c) {
        return isAsciiLetter(static_cast<unsigned char>(c)) || (c >= '0' && c <= '9') || c == '_';
    });
}

bool hv_vaildUserChineseAccountName(const std::string& text)
{
    const std::vector<char32_t> characters = codePoints(hvUtf16(text));
    // The range is a block of CJK ideographs, so a Latin letter, a blank or a middle dot fails the
    // whole name.
    return characters.size() >= 2 && characters.size() <= 6
        && std::all_of(characters.begin(), characters.end(), [](char32_t c) { return c >= 0x4E00 && c <= 0x9FA5; });
}

bool hv_isNumberString(const std::string& text)
{
    // Looks at the characters, not the form: "1.2.3" passes, "-1" and "1e5" do not.
    return !text.empty()
        && std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

std::string hv_securityMobileString(const std::string& text)
{
    std::u16string units = hvUtf16(text);
    if (units.size() <= 10)
        return text;
    // "12345678901" becomes "123****8901"; a text of 10 units or fewer was returned unmasked
    // above.
    units.replace(3, 4, u"****");
    return hvUtf8(units);
}

std::string hv_hidePartWithStr(const std::string& text, const std::string& holder, int64_t location, int64_t length)
{
    std::u16string units = hvUtf16(text);
    // Negatives are refused before the sum, and two non-negative int64_t values added as uint64_t
    // cannot wrap, so a huge length fails the bound.
    if (units.empty() || location < 0 || length < 0
        || static_cast<uint64_t>(location) + static_cast<uint64_t>(length) > units.size())
        return text;
    std::u16string hidden;
    const std::u16string holderUnits = hvUtf16(holder);
    // The holder is repeated for each unit hidden: "abcdef" with "*", location 1 and length 3
    // gives "a***ef".
    for (int64_t i = 0; i < length; ++i)
        hidden += holderUnits;
    units.replace(static_cast<size_t>(location), static_cast<size_t>(length), hidden);
    return hvUtf8(units);
}

std::string hv_appVersion()
{
    return hv_descriptionOf(foundation::Bundle::mainBundle().objectForInfoDictionaryKey("CFBundleShortVersionString"));
}

std::string hv_appName()
{
    // An absent display name gives "" rather than a "(null)" title on the
    // login pages.
    return hv_descriptionOf(foundation::Bundle::mainBundle().objectForInfoDictionaryKey("CFBundleDisplayName"));
}

std::string hv_appIconName()
{
    const nlohmann::json icons = foundation::Bundle::mainBundle().objectForInfoDictionaryKey("CFBundleIcons");
    const nlohmann::json* files = nullptr;
    // Each key is checked before the const operator[], which must not be used on an absent key.
    // The pointer leads into icons, which has to outlive it.
    if (icons.is_object() && icons.contains("CFBundlePrimaryIcon") && icons["CFBundlePrimaryIcon"].is_object())
        files = &icons["CFBundlePrimaryIcon"];
    if (!files || !files->contains("CFBundleIconFiles") || !(*files)["CFBundleIconFiles"].is_array()
        || (*files)["CFBundleIconFiles"].empty())
        return "";
    // The last listed name is taken; the test for an empty list above keeps back() valid.
    return hv_descriptionOf((*files)["CFBundleIconFiles"].back());
}

double hv_getHeightWithText(const std::string& text, double width, const ui::Font& font)
{
    if (text.empty())
        return 0;
    ui::AttributedString string(text);
    // A negative width is measured as 0, and a height of 20.3 is returned as 21.
    return roundedUp(string.boundingSize({ std::max(width, 0.0), 0 }, font).height);
}

double hv_getWidthWithText(const std::string& text, double height, const ui::Font& font)
{
    if (text.empty())
        return 0;
    ui::AttributedString string(text);
    return roundedUp(string.boundingSize({ 0, std::max(height, 0.0) }, font).width);
}
