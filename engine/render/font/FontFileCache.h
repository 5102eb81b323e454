#pragma once

#include <memory>
#include <string>

namespace ostrel {

class FontFile;

// The game font files in use, by full path, kept for the process until
// clearFontCache empties the cache.
//
// Thread: main thread only; process-wide and unlocked.
class FontFileCache {
public:
    // The cached file of the path, else the file read and registered now and
    // cached. Null (and nothing cached) when the file cannot be read as a
    // font. The cache keeps its own reference.
    [[nodiscard]] static std::shared_ptr<FontFile> get(const std::string& path);
    // Drops the cache's references; each file unregisters when the last face
    // that uses it goes.
    static void clear();
    [[nodiscard]] static size_t size();

    // The disk path of a font file a canvas or script names, or "" when the
    // name is not one to open: a name that names no file (FileUtils::
    // isFileExist: on disk, in a mounted package or in the bundle) is a
    // family; a file outside the app's own folders (isScriptPathAllowed) is
    // refused with a warning. An absolute path stays as it is; a relative
    // one is taken in the bundle's resource folder.
    [[nodiscard]] static std::string fontFilePath(const std::string& name);
    // Whether FileUtils finds a file of that name, which makes the name a font
    // file (usable or not) rather than a family.
    [[nodiscard]] static bool namesFile(const std::string& name);
};

// Loads a game font file for the script: the PostScript name of its font, or
// "" when the path names no file, a file outside the app's folders or a file
// that is not a font. The file stays registered until clearFontCache. Main
// thread.
[[nodiscard]] std::string loadGameFont(const std::string& path);

} // namespace ostrel
