/*
 * Holds the length limit, JSON reading, colour and keyboard frame rules that the text input's
 * views and configuration share. The length functions all go through limitText, which converts
 * UTF-8 to UTF-16, cuts on composed character boundaries and converts back. The JSON readers
 * accept the null that jsonMember returns for a missing member, so the calls can be nested without
 * a check.
 */
#include "engine/input/TextInputSupport.h"

#include "engine/base/PlatformUtils.h"
#include "engine/base/Utf.h"
#include "os/ui/Screen.h"
#include "os/ui/TextField.h"
#include "os/ui/TextView.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace ostrel {
namespace {

// A failed conversion gives an empty string, which limitText sees as fitting, so it returns the
// original text uncut.
std::u16string toUtf16(const std::string& text)
{
    size_t count = 0;
    std::unique_ptr<char16_t[]> units = utf8ToUtf16(text.data(), static_cast<ptrdiff_t>(text.size()), &count);
    return units ? std::u16string(units.get(), count) : std::u16string();
}

std::string toUtf8(const std::u16string& text)
{
    return utf16ToUtf8String(text.data(), static_cast<ptrdiff_t>(text.size()));
}

// The cut of `text` for a limit (none when the limit is negative or the text
// fits), and whether it is shorter than the text.
std::string limitText(const std::string& text, int32_t limit, bool& cut)
{
    cut = false;
    if (limit < 0)
        return text;
    const std::u16string units = toUtf16(text);
    // A quick exit: a composed character takes at least one UTF-16 unit, so a text with no more
    // units than the limit cannot exceed it.
    if (static_cast<size_t>(limit) >= units.size())
        return text;
    const std::u16string kept = truncateToComposedCharacters(units, static_cast<size_t>(limit));
    // More units than the limit need not mean a cut. Three emoji of two units each with limit 3
    // pass the test above with 6 units, yet all three are kept and cut stays false.
    cut = kept.size() != units.size();
    return toUtf8(kept);
}

int truncated(double value)
{
    return std::isfinite(value) ? static_cast<int>(value) : 0;
}

// Range checks come before the cast because converting an out-of-range double to an integer is
// undefined. So 1e10 gives 2147483647, -3.9 gives -3 and NaN gives 0.
int32_t clampedInteger(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

} // namespace

const rapidjson::Value* jsonMember(const rapidjson::Value& object, const char* name)
{
    if (!object.IsObject())
        return nullptr;
    const auto found = object.FindMember(name);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

double jsonNumber(const rapidjson::Value* value, double fallback)
{
    if (value && value->IsNumber())
        return value->GetDouble();
    if (value && value->IsString()) {
        // A text too large for a double, such as "1e999", parses as infinity and reads as 0.
        const double parsed = std::strtod(value->GetString(), nullptr);
        return std::isfinite(parsed) ? parsed : 0;
    }
    return fallback;
}

int32_t jsonInteger(const rapidjson::Value* value, int32_t fallback)
{
    if (value && value->IsNumber())
        return clampedInteger(value->GetDouble());
    if (value && value->IsString())
        return clampedInteger(static_cast<double>(std::strtoll(value->GetString(), nullptr, 10)));
    return fallback;
}

std::optional<std::string> jsonString(const rapidjson::Value* value)
{
    if (!value || !value->IsString())
        return std::nullopt;
    // The explicit length keeps text after an embedded null character.
    return std::string(value->GetString(), value->GetStringLength());
}

ui::Color opaqueColorFromRGB(int32_t rgb)
{
    // Shifting an unsigned value keeps negative inputs well defined. 0xFF8000 gives red 1, green
    // 128/255 (about 0.5) and blue 0.
    const uint32_t value = static_cast<uint32_t>(rgb);
    return ui::Color::rgba(((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0, 1);
}

// Here limit 0 empties the field and only a negative limit means none, unlike cutToMaxLength.
// During a composition the returned text can be shorter than what the field shows.
std::string applyTextFieldMaxLength(ui::TextField& field, int32_t limit)
{
    bool cut = false;
    std::string text = limitText(field.text(), limit, cut);
    if (cut && !field.hasMarkedText())
        field.setText(text);
    return text;
}

std::string applyTextMaxLength(ui::TextView& view, int32_t limit)
{
    bool cut = false;
    std::string text = limitText(view.text(), limit, cut);
    if (cut && !view.hasMarkedText())
        view.setText(text);
    return text;
}

std::string cutToMaxLength(const std::string& text, int32_t limit)
{
    // Zero is caught here because limitText would take it as a limit and return an empty text.
    if (limit <= 0)
        return text;
    bool cut = false;
    return limitText(text, limit, cut);
}

bool isKeyboardOnScreen(const ui::Rect& frame)
{
    const ui::Rect screen = ui::Screen::mainScreen().bounds();
    return truncated(frame.width()) > 0 && truncated(frame.height()) > 0 && frame.minY() < screen.maxY();
}

bool isKeyboardUndocked(const ui::Rect& frame)
{
    const ui::Rect screen = ui::Screen::mainScreen().bounds();
    // Truncation tolerates fractions of a point at the sides: a left edge at 0.5 still counts as
    // 0. The bottom edge is compared exactly.
    return truncated(frame.minX()) != 0 || truncated(screen.maxX() - frame.maxX()) != 0 || frame.maxY() < screen.maxY();
}

} // namespace ostrel
