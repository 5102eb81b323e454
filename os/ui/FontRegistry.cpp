#include "os/ui/FontRegistry.h"

#include "os/ui/Font.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <array>

namespace ui {

namespace {

struct FamilyAlias {
    const char* platform;
    const char* installed;
};

// The Chinese families the games name (directly or through the engine's own
// family map) and the installed families with the same script and style.
constexpr std::array<FamilyAlias, 4> kFamilyAliases { {
    { "Songti SC", "Noto Serif CJK SC" },
    { "Songti TC", "Noto Serif CJK TC" },
    { "PingFang SC", "Noto Sans CJK SC" },
    { "PingFang TC", "Noto Sans CJK TC" },
} };

std::string patternString(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value)
        return {};
    return reinterpret_cast<const char*>(value);
}

// A font map reads fontconfig's font list once and keeps it, so the layouts
// made after a change of the application fonts get a new default map, which
// reads the list again. Layouts made before keep the map they were made with.
void notifyFontsChanged()
{
    PangoFontMap* map = pango_cairo_font_map_new();
    pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(map));
    g_object_unref(map);
}

} // namespace

FontRegistry& FontRegistry::shared()
{
    // Never destroyed: caches with static lifetime elsewhere (the engine's
    // font files) unregister their fonts from their destructors at exit, in
    // an order no one controls.
    static FontRegistry* registry = new FontRegistry();
    return *registry;
}

std::optional<FontFileNames> FontRegistry::readFontFile(const std::string& path)
{
    if (path.empty() || !FcInit())
        return std::nullopt;
    int count = 0;
    FcPattern* pattern = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count);
    if (!pattern)
        return std::nullopt;
    FontFileNames names { patternString(pattern, FC_FAMILY), patternString(pattern, FC_POSTSCRIPT_NAME) };
    FcPatternDestroy(pattern);
    if (names.family.empty())
        return std::nullopt;
    return names;
}

bool FontRegistry::registerFontFile(const std::string& path, std::string& error)
{
    auto found = m_registrations.find(path);
    if (found != m_registrations.end()) {
        ++found->second;
        return true;
    }
    if (!readFontFile(path)) {
        error = "The file \"" + path + "\" is not a font file.";
        return false;
    }
    if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str()))) {
        error = "The font file \"" + path + "\" could not be added to the application fonts.";
        return false;
    }
    m_registrations.emplace(path, 1);
    notifyFontsChanged();
    return true;
}

void FontRegistry::unregisterFontFile(const std::string& path)
{
    auto found = m_registrations.find(path);
    if (found == m_registrations.end())
        return;
    if (--found->second > 0)
        return;
    m_registrations.erase(found);
    reloadApplicationFonts();
}

bool FontRegistry::isRegistered(const std::string& path) const
{
    return m_registrations.contains(path);
}

void FontRegistry::reloadApplicationFonts()
{
    // fontconfig removes application fonts only all at once, so the files
    // still registered are added again.
    FcConfigAppFontClear(nullptr);
    for (const auto& [path, count] : m_registrations)
        FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str()));
    notifyFontsChanged();
}

std::string FontRegistry::installedFamily(const std::string& family)
{
    for (const FamilyAlias& alias : kFamilyAliases) {
        if (family == alias.platform)
            return alias.installed;
    }
    return family;
}

std::string FontRegistry::defaultFamily()
{
    return Font::systemFont(Font::kDefaultPointSize).familyName();
}

} // namespace ui
