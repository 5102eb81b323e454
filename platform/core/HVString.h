#pragma once

#include "os/ui/Font.h"

#include <cstdint>
#include <optional>
#include <string>

// The SDK's text tests, masks and app facts. Lengths, locations and the
// "characters" of the rules are UTF-16 units, as the forms state them. Pure
// functions of their arguments (and of the main bundle's Info for the app
// facts); callable from any thread, except the measuring, which is main
// thread.

// Empty: absent, of length 0, or only blanks and tabs (any space separator);
// a line break is a character like any other.
bool hv_isEmptyString(const std::string& text);
bool hv_isEmptyString(const std::optional<std::string>& text);
bool hv_isEmptyString(const char* text);

// A mobile number: after trimming blanks and tabs, "1" and ten decimal digits
// (any script's digits count, full-width ones included).
bool hv_isMobileLengh(const std::string& text);
// An account name: an ASCII letter, then 5 to 11 ASCII letters, digits or
// underscores.
bool hv_vaildUserAccountName(const std::string& text);
// A Chinese nickname: 2 to 6 characters from U+4E00 to U+9FA5.
bool hv_vaildUserChineseAccountName(const std::string& text);
// Not empty and only the digits 0-9 and full stops.
bool hv_isNumberString(const std::string& text);

// Without blanks and tabs at both ends.
std::string hv_trimmedWhitespaceString(const std::string& text);
// A text longer than 10 units with units 4 to 7 replaced by "****"; shorter
// texts unchanged.
std::string hv_securityMobileString(const std::string& text);
// The `length` units from `location` replaced by `holder` repeated `length`
// times; the text unchanged when it is empty, a value is negative or the
// range runs past its end.
std::string hv_hidePartWithStr(const std::string& text, const std::string& holder, int64_t location, int64_t length);

// From the main bundle's Info: the short version, the display name ("" when
// absent) and the last primary icon file ("" when none).
std::string hv_appVersion();
std::string hv_appName();
std::string hv_appIconName();

// The height a text takes wrapped at width (the width a text takes on one
// line at height) in the font, rounded up to a whole point; 0 for an empty
// text. A negative width (height) counts as 0.
double hv_getHeightWithText(const std::string& text, double width, const ui::Font& font);
double hv_getWidthWithText(const std::string& text, double height, const ui::Font& font);
