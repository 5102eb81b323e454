#pragma once

#include <fontconfig/fontconfig.h>

#include <string>

namespace ui::test {

// The file of the installed font fontconfig picks for a pattern such as
// "DejaVu Serif", or "" when there is none. Tests copy it to make a game's
// font file, so no font is kept in the tree.
inline std::string installedFontFile(const std::string& name)
{
    if (!FcInit())
        return {};
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
    if (!pattern)
        return {};
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    std::string file;
    FcChar8* value = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch && value)
        file = reinterpret_cast<const char*>(value);
    if (match)
        FcPatternDestroy(match);
    return file;
}

// Whether fontconfig's application fonts hold the file.
inline bool isApplicationFont(const std::string& path)
{
    FcFontSet* set = FcConfigGetFonts(nullptr, FcSetApplication);
    if (!set)
        return false;
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && path == reinterpret_cast<const char*>(file))
            return true;
    }
    return false;
}

} // namespace ui::test
