#pragma once

#include <string>

namespace ostrel {

// A game's font file, registered with the platform's fonts for as long as it
// lives so that faces can be made from its family. Made and shared by
// FontFileCache; faces that use it hold a counted reference.
//
// Thread: main thread only.
class FontFile {
public:
    // Registers the file, whose names were read from it already. A file the
    // platform refuses to register logs "Failed to load font: <reason>" to the
    // system log and is kept all the same.
    FontFile(std::string path, std::string familyName, std::string postScriptName);
    // Unregisters the file when it was registered.
    ~FontFile();
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;

    [[nodiscard]] const std::string& path() const { return m_path; }
    [[nodiscard]] const std::string& familyName() const { return m_familyName; }
    [[nodiscard]] const std::string& postScriptName() const { return m_postScriptName; }
    [[nodiscard]] bool isRegistered() const { return m_registered; }

private:
    std::string m_path;
    std::string m_familyName;
    std::string m_postScriptName;
    bool m_registered = false;
};

} // namespace ostrel
