/*
 * Resolves font names to disk paths and shares one FontFile per path through a process-wide map.
 * loadGameFont shows the order: fontFilePath vets the name first, and only a non-empty result goes
 * to get, which takes its path as given. The map is keyed by that exact path string.
 */
#include "engine/render/font/FontFileCache.h"

#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/files/ScriptPaths.h"
#include "engine/render/font/FontFile.h"
#include "os/ui/FontRegistry.h"

#include <optional>
#include <unordered_map>

namespace ostrel {

namespace {

std::unordered_map<std::string, std::shared_ptr<FontFile>>& files()
{
    static std::unordered_map<std::string, std::shared_ptr<FontFile>> cache = [] {
        std::unordered_map<std::string, std::shared_ptr<FontFile>> made;
        made.max_load_factor(1.0f);
        return made;
    }();
    return cache;
}

} // namespace

std::shared_ptr<FontFile> FontFileCache::get(const std::string& path)
{
    auto found = files().find(path);
    if (found != files().end())
        return found->second;
    const std::optional<ui::FontFileNames> names = ui::FontRegistry::readFontFile(path);
    // A failure leaves no entry, so the next call for this path reads the file again.
    if (!names)
        return nullptr;
    auto file = std::make_shared<FontFile>(path, names->family, names->postScriptName);
    // A file the platform refused to register is cached too, so registration is not retried until
    // clear.
    files().emplace(path, file);
    return file;
}

void FontFileCache::clear()
{
    files().clear();
}

size_t FontFileCache::size()
{
    return files().size();
}

bool FontFileCache::namesFile(const std::string& name)
{
    return FileUtils::shared().isFileExist(name);
}

std::string FontFileCache::fontFilePath(const std::string& name)
{
    if (!namesFile(name))
        return {};
    // A font name comes from scripts; opening any file the process can read
    // would let a game probe the disk, so only the app's own folders count.
    if (!isScriptPathAllowed(name)) {
        logMessage(kLogWarning, "Font file %s is outside the app's folders", name.c_str());
        return {};
    }
    // For example, "fonts/a.ttf" becomes the resource folder followed by "/fonts/a.ttf".
    return isAbsolutePath(name) ? name : getBundleResourcePath() + "/" + name;
}

std::string loadGameFont(const std::string& path)
{
    const std::string fullPath = FontFileCache::fontFilePath(path);
    if (fullPath.empty())
        return {};
    // The map's own reference keeps the file registered after this local one goes.
    const std::shared_ptr<FontFile> file = FontFileCache::get(fullPath);
    return file ? file->postScriptName() : std::string();
}

} // namespace ostrel
