/*
 * Judges a path by its text: the refusals come first, then a relative path passes and an absolute
 * one must lie under one of four roots.
 */
#include "engine/files/ScriptPaths.h"

#include "engine/base/RuntimeOptions.h"
#include "engine/files/FileUtils.h"
#include "os/foundation/Sandbox.h"

#include <string>

namespace ostrel {
namespace {

bool isUnder(std::string_view path, std::string root)
{
    // Without this an empty root would become "/" below and match any path that starts with a
    // slash.
    if (root.empty() || !isAbsolutePath(root))
        return false;
    // Ends the prefix at a folder boundary, so root "/a/doc" does not admit "/a/docs/x".
    if (root.back() != '/')
        root += '/';
    return path.starts_with(root);
}

} // namespace

bool hasParentSegment(std::string_view path)
{
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (path.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

bool isScriptPathAllowed(std::string_view path)
{
    if (path.empty() || path.find('\0') != std::string_view::npos || hasParentSegment(path))
        return false;
    if (!isAbsolutePath(path))
        return true;
    return isUnder(path, FileUtils::shared().getWorkDirectory())
        || isUnder(path, getBundleResourcePath())
        || isUnder(path, getOptionString("preloadPath"))
        || isUnder(path, foundation::documentsDirectory());
}

} // namespace ostrel
