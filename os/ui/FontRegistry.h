#pragma once

#include <map>
#include <optional>
#include <string>

namespace ui {

// The names a font file declares for its first face.
struct FontFileNames {
    std::string family;
    std::string postScriptName;
};

// The fonts the app adds to the system's at run time, and the family names
// the platform offers. Registration goes to fontconfig's application font set,
// so every Pango layout of the process (views and canvas text alike) finds a
// registered file's family by name.
//
// Thread: main thread only (Pango's default font map belongs to it).
class FontRegistry {
public:
    static FontRegistry& shared();

    FontRegistry(const FontRegistry&) = delete;
    FontRegistry& operator=(const FontRegistry&) = delete;

    // Reads the names of the file's first face without registering it. Empty
    // when the file cannot be read or is not a font.
    [[nodiscard]] static std::optional<FontFileNames> readFontFile(const std::string& path);

    // Adds the file to the application fonts. Registrations are counted per
    // path: a second call for the same path only counts. False, with the
    // reason in `error`, when fontconfig refuses the file.
    [[nodiscard]] bool registerFontFile(const std::string& path, std::string& error);
    // Drops one registration of the path; the file leaves the application
    // fonts with its last one. Unknown paths are ignored.
    void unregisterFontFile(const std::string& path);
    [[nodiscard]] bool isRegistered(const std::string& path) const;

    // The installed family that stands for a family of the platform the games
    // were made for: the Chinese serif and sans families become the Noto CJK
    // families of the same script ("Songti SC" gives "Noto Serif CJK SC",
    // "PingFang TC" gives "Noto Sans CJK TC"). Any other name is returned
    // unchanged.
    [[nodiscard]] static std::string installedFamily(const std::string& family);

    // The family of text that names no usable font: the system font's, whose
    // one family covers Latin and Chinese.
    [[nodiscard]] static std::string defaultFamily();

private:
    FontRegistry() = default;
    // Rebuilds fontconfig's application set from the registered paths and
    // tells Pango that its fonts changed.
    void reloadApplicationFonts();

    std::map<std::string, int> m_registrations;
};

} // namespace ui
