#include "engine/base/PlatformUtils.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/UserDefaults.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <memory>

namespace ostrel {
namespace {

// The start of the grapheme cluster that contains unit n (n < text size).
// Without ICU's break rules the cut only avoids splitting a surrogate pair.
size_t clusterStart(std::u16string_view text, size_t n)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status) && breaks && text.size() < static_cast<size_t>(INT32_MAX)) {
        // An alias of the caller's units; it must outlive the iterator's use.
        const icu::UnicodeString units(false, text.data(), static_cast<int32_t>(text.size()));
        breaks->setText(units);
        // The boundary after unit n, then the one before it: that is the
        // cluster's start even when n falls inside a surrogate pair.
        if (breaks->following(static_cast<int32_t>(n)) != icu::BreakIterator::DONE) {
            const int32_t start = breaks->previous();
            if (start != icu::BreakIterator::DONE)
                return static_cast<size_t>(start);
        }
    }
    const bool insidePair = n > 0 && text[n] >= 0xDC00 && text[n] <= 0xDFFF && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF;
    return insidePair ? n - 1 : n;
}

ConsoleLineForwarder& consoleLineForwarder()
{
    static ConsoleLineForwarder forwarder;
    return forwarder;
}

// The toolkit's localisation folders are named after the language for the
// older languages and after the locale for Chinese.
std::string localizationFolder(const std::string& language)
{
    struct Mapping {
        const char* contains;
        const char* folder;
    };
    static constexpr Mapping kMappings[] = {
        {"zh-Hans", "zh_CN"}, {"en", "English"}, {"fr", "French"}, {"zh-Hant", "zh_TW"},
        {"ja", "Japanese"}, {"es", "Spanish"}, {"it", "Italian"}, {"de", "German"},
    };
    for (const Mapping& mapping : kMappings) {
        if (language.find(mapping.contains) != std::string::npos)
            return mapping.folder;
    }
    return language;
}

std::string firstPreferredLanguage()
{
    const nlohmann::json languages = foundation::UserDefaults::standard().objectForKey("AppleLanguages");
    if (!languages.is_array() || languages.empty() || !languages.front().is_string())
        return {};
    return languages.front().get<std::string>();
}

} // namespace

std::u16string truncateToComposedCharacters(std::u16string_view text, size_t n)
{
    if (text.size() <= n)
        return std::u16string(text);
    return std::u16string(text.substr(0, clusterStart(text, n)));
}

std::string uikitLocalizedString(std::string_view key)
{
    const std::string keyText(key);
    const foundation::Bundle* toolkit = foundation::Bundle::bundleWithIdentifier("com.apple.UIKit");
    if (!toolkit)
        return keyText;
    const std::string language = firstPreferredLanguage();
    if (language.empty())
        return keyText;
    const std::optional<std::string> folder = toolkit->pathForResource(localizationFolder(language), "lproj");
    if (!folder)
        return keyText;
    const std::optional<foundation::Bundle> localization = foundation::Bundle::bundleWithPath(*folder);
    if (!localization)
        return keyText;
    // With an empty default a missing translation gives the key itself.
    return localization->localizedString(keyText, "", "Localizable");
}

void setConsoleLineForwarder(ConsoleLineForwarder forwarder)
{
    consoleLineForwarder() = std::move(forwarder);
}

void forwardConsoleLine(std::string_view line)
{
    if (const ConsoleLineForwarder& forwarder = consoleLineForwarder())
        forwarder(line);
}

} // namespace ostrel
