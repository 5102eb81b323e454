/*
 * Decides where the body for a URL is read from and whether a cached file may be used without
 * asking the server. A URL is resolved against the game's directory, then looked up in m_entries,
 * and on a first request matched against the local sources and after them the work directory.
 * Beside a cached body lies a "#header" side file, and freshness, validators, charset and
 * permanent redirects are read from it. A finished download reaches its target by a rename from a
 * temporary path reserved for the whole process. The game URL has to be set before lookups, as
 * relative URLs and freshness depend on it.
 */
#include "engine/net/ResourceCache.h"

#include "engine/net/HttpResponseHeader.h"
#include "engine/base/ByteBuffer.h"
#include "engine/base/CachePath.h"
#include "engine/base/RuntimeOptions.h"
#include "engine/base/Url.h"
#include "engine/files/FileUtils.h"
#include "engine/net/CacheFreshness.h"
#include "engine/net/HttpResponseHeader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <unordered_set>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <utime.h>

namespace ostrel {
namespace {

constexpr std::string_view kHeaderSuffix = "#header";
constexpr std::string_view kErrorSuffix = "#error";
constexpr std::string_view kTempSuffix = "#temp";
constexpr char kDefaultAssetsRoot[] = "game/";
constexpr int kFirstErrorStatus = 400;

// The statuses whose headers describe the cache file (or its redirect).
bool keepsHeaders(int status)
{
    return status == 200 || status == 301 || status == 302 || status == 303 || status == 304;
}

// The temporary download files that running transfers of this process use.
struct TemporaryPaths {
    std::mutex mutex;
    std::unordered_set<std::string> inUse;
};

// A function-local static is built on first use, even when several threads arrive together. Hold
// its mutex around any use of inUse.
TemporaryPaths& temporaryPaths()
{
    static TemporaryPaths paths;
    return paths;
}

// Entries from a package have relative paths, as do bundle entries under the default assets root.
// The leading slash test keeps such names from being looked up in the process's current folder.
bool isCacheFileOnDisk(const std::string& path)
{
    return !path.empty() && path.front() == '/' && isRegularFile(path);
}

// Replaces the file's contents through a uniquely named sibling and a rename,
// so that a reader on another thread sees the old text or the new, never a
// part. OPTIMIZATION: no fsync; after a crash a lost side file only means the
// entry is revalidated.
bool replaceFileContents(const std::string& path, std::string_view contents)
{
    // mkostemp fills in the X's in place and creates the file exclusively, so two writers never
    // share one. Being in the same folder, it is also on the same file system, which rename()
    // needs.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool written = true;
    // A write may take fewer bytes than asked, so the loop goes on from `done`. A count of 0 is
    // treated as failure, or the loop could spin for ever. Empty contents skip the loop and give
    // an empty file.
    for (size_t done = 0; written && done < contents.size();) {
        const ssize_t count = write(fd, contents.data() + done, contents.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        written = count > 0;
        done += written ? static_cast<size_t>(count) : 0;
    }
    // close() stands first in the condition so that the descriptor is released after a failed
    // write too, and because it can itself report a write error.
    written = close(fd) == 0 && written;
    if (written && rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    unlink(temporary.c_str());
    return false;
}

// The charset parameter of a content-type value: "text/html; charset=UTF-8".
std::string charsetOf(std::string_view contentType)
{
    // For "text/html; charset=UTF-8" the first semicolon is at 9, the rest is " charset=UTF-8",
    // and the trimmed name matches, giving "UTF-8". The next semicolon is counted from the start
    // of `rest`, so contentType must move on to `rest` before the loop repeats. With no further
    // semicolon, substr takes all that is left.
    size_t semicolon = contentType.find(';');
    while (semicolon != std::string_view::npos) {
        std::string_view rest = contentType.substr(semicolon + 1);
        semicolon = rest.find(';');
        const std::string_view parameter = rest.substr(0, semicolon);
        contentType = rest;
        const size_t equals = parameter.find('=');
        if (equals == std::string_view::npos)
            continue;
        if (equalsIgnoringAsciiCase(trimWhitespace(parameter.substr(0, equals)), "charset"))
            return std::string(trimWhitespace(parameter.substr(equals + 1)));
    }
    return {};
}

} // namespace

ResourceCache::ResourceCache(int runtimeMode)
    : m_runtimeMode(runtimeMode)
    , m_assetsRoot(getOptionString("assetsRoot", kDefaultAssetsRoot))
{
    m_entries.max_load_factor(1.0f);
}

void ResourceCache::setGameUrl(std::string_view url)
{
    // Cleared first, so an invalid URL leaves both empty. Cached files then count as not fresh,
    // and relativePath falls back to the bare file name.
    m_baseUrl.clear();
    m_prefix.clear();
    Url game = Url::fromString(url);
    if (!game.isValid())
        return;
    game.removeLastPathComponent();
    // The directory URL, written without the query and fragment of the page.
    m_baseUrl = std::string(*game.scheme()) + "://" + std::string(game.host()) + "/"
        + std::string(game.path().value_or(std::string_view()));
    m_prefix = getParentPath(toCachePath(Url::fromString(m_baseUrl)));
}

void ResourceCache::setPreloadPath(std::string_view path)
{
    // An empty or relative path is ignored and the earlier folder stays in force. The closing
    // slash lets findLocalSource append a key directly.
    if (path.empty() || !isAbsolutePath(path))
        return;
    m_preloadPath.assign(path);
    if (m_preloadPath.back() != '/')
        m_preloadPath.push_back('/');
}

void ResourceCache::clear()
{
    m_baseUrl.clear();
    m_preloadPath.clear();
    FileUtils::shared().removeAllPackages();
}

std::string ResourceCache::resolveUrl(std::string_view url) const
{
    // A data or blob URL carries its content, not a location: rewriting it
    // through the URL parser would damage it.
    if (isPassThroughUrl(url))
        return std::string(trimWhitespace(url));
    // A URL that cannot be resolved gives an empty string, which findEntry reports as not found.
    const Url resolved = Url::resolve(m_baseUrl, url);
    if (!resolved.isValid())
        return {};
    return resolved.toString();
}

// The first successful lookup fixes the entry; later ones copy it from the map without looking at
// the disk again. A URL with no usable path is not stored, so it is tried anew next time.
// `location` may be null, and is left empty when nothing is found.
bool ResourceCache::findEntry(const std::string& resolvedUrl, Entry& entry, std::string* location)
{
    if (location)
        location->clear();
    if (resolvedUrl.empty())
        return false;
    auto found = m_entries.find(resolvedUrl);
    if (found == m_entries.end()) {
        Entry made = resolveEntry(resolvedUrl);
        if (made.path.empty())
            return false;
        found = m_entries.emplace(resolvedUrl, std::move(made)).first;
    }
    entry = found->second;
    if (location)
        *location = entry.location;
    return true;
}

bool ResourceCache::lookup(std::string_view url, Entry& entry)
{
    return findEntry(resolveUrl(url), entry, nullptr);
}

// Takes the resolved URL, since that is the map's key. An error answer leaves the state alone
// because its body goes to the "#error" file (downloadTarget), so the entry still needs its
// download: 304 passes, 404 does not. Preload, package and bundle entries keep their state.
void ResourceCache::markDownloaded(const std::string& resolvedUrl, int status)
{
    if (status >= kFirstErrorStatus)
        return;
    const auto found = m_entries.find(resolvedUrl);
    if (found != m_entries.end() && found->second.state == kStateDownload)
        found->second.state = kStateCached;
}

// Returns the charset parameter, not the media type, and an empty string when no charset is
// recorded.
std::string ResourceCache::getContentType(std::string_view url)
{
    return charsetOf(readHeadersOfUrl(url).get("content-type"));
}

std::string ResourceCache::getCachedHeaders(std::string_view url)
{
    return readHeadersOfUrl(url).toJson();
}

std::string ResourceCache::getContentTypeOfFile(const std::string& path)
{
    if (!isCacheFileOnDisk(path))
        return {};
    return charsetOf(readHeaderFile(path).get("content-type"));
}

// Judges the text of the path. With the work directory "/w/", "/w/http/a/b" passes, while
// "/w/http/../x" fails on the ".." segment and "/w/http/" on its empty last one.
bool ResourceCache::isDiskCachePath(std::string_view path)
{
    std::string_view folder = FileUtils::shared().getWorkDirectory();
    // Without its closing slashes the folder must be followed by "/http/" or "/https/", so a
    // neighbour such as "/w2/http/a" does not match "/w".
    while (folder.ends_with('/'))
        folder.remove_suffix(1);
    if (folder.empty() || !path.starts_with(folder))
        return false;
    std::string_view rest = path.substr(folder.size());
    if (!rest.starts_with("/http/") && !rest.starts_with("/https/"))
        return false;
    while (!rest.empty()) {
        rest.remove_prefix(1); // the '/'
        // find() gives npos for the last segment; min() turns that into the end of the text.
        const size_t end = std::min(rest.find('/'), rest.size());
        const std::string_view segment = rest.substr(0, end);
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        rest.remove_prefix(end);
    }
    return true;
}

HttpResponseHeader ResourceCache::readHeadersOfUrl(std::string_view url)
{
    Entry entry;
    if (!lookup(url, entry) || !isCacheFileOnDisk(entry.path))
        return {};
    return readHeaderFile(entry.path);
}

// Does not ask for the body to exist, unlike isCacheFileOnDisk: after a 301 the side file stands
// alone, and storedRedirect still has to read it.
HttpResponseHeader ResourceCache::readHeaderFile(const std::string& path)
{
    HttpResponseHeader headers;
    if (path.empty() || path.front() != '/')
        return headers;
    const ByteBuffer text = readWholeFile(path + std::string(kHeaderSuffix));
    if (!text.isEmpty())
        headers.parse(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    return headers;
}

// With the prefix "h/g/", "h/g/img/a.png" becomes "img/a.png", and a key outside the prefix is
// returned whole. With no prefix the last component is used, here "a.png".
std::string ResourceCache::relativePath(const std::string& baseKey) const
{
    if (!m_prefix.empty())
        return baseKey.starts_with(m_prefix) ? baseKey.substr(m_prefix.size()) : baseKey;
    const size_t slash = baseKey.rfind('/');
    return slash == std::string::npos ? baseKey : baseKey.substr(slash + 1);
}

// A local source wins over the disk cache. Local files are searched by baseKey, but the cache file
// is named by key. An empty key returns an entry without a path, which findEntry takes as failure.
ResourceCache::Entry ResourceCache::resolveEntry(const std::string& resolvedUrl) const
{
    const CachePath keys = toCachePath(Url::fromString(resolvedUrl));
    if (keys.key.empty())
        return {};
    Entry entry;
    if (findLocalSource(keys.baseKey, relativePath(keys.baseKey), entry))
        return entry;
    entry.path = FileUtils::shared().getWorkDirectory() + keys.key;
    if (isRegularFile(entry.path))
        entry.state = isFresh(entry.path, &entry.location) ? kStateCached : kStateDownload;
    else
        entry.location = storedRedirect(entry.path);
    return entry;
}

// No age is checked here: a stored 301 holds until another kept answer removes its recorded code.
// One without a location counts as no redirect.
std::string ResourceCache::storedRedirect(const std::string& path) const
{
    if (m_runtimeMode == 1 || m_baseUrl.empty())
        return {};
    const HttpResponseHeader headers = readHeaderFile(path);
    if (getResponseCode(headers) != 301)
        return {};
    return getLocation(headers).value_or(std::string());
}

// The preload folder, the mounted packages and the bundle's assets folder, in
// that order. Runtime modes 1 and 2 use packages only.
bool ResourceCache::findLocalSource(const std::string& baseKey, const std::string& relative, Entry& entry) const
{
    const bool relativeUsable = !isAbsolutePath(relative);
    if (m_runtimeMode == 0 && !m_preloadPath.empty()) {
        // The full key is tried before the shorter relative one; a null pointer marks a relative
        // name that may not be used.
        for (const std::string* name : { &baseKey, relativeUsable ? &relative : nullptr }) {
            if (name && isRegularFile(m_preloadPath + *name)) {
                entry = { m_preloadPath + *name, kStatePreload, {} };
                return true;
            }
        }
    }
    if (relativeUsable && FileUtils::shared().hasPackageEntry(relative)) {
        entry = { relative, kStatePackage, {} };
        return true;
    }
    if (m_runtimeMode == 0 && bundleHasFile(m_assetsRoot + relative)) {
        entry = { m_assetsRoot + relative, kStateBundle, {} };
        return true;
    }
    return false;
}

// False means the file has to be asked for again. That is the answer in runtime mode 1, without a
// game URL, and for a body with no recorded headers, as nothing then tells its age.
bool ResourceCache::isFresh(const std::string& path, std::string* location) const
{
    if (location)
        location->clear();
    if (m_runtimeMode == 1 || m_baseUrl.empty() || path.empty())
        return false;
    const HttpResponseHeader headers = readHeaderFile(path);
    if (headers.empty())
        return false;
    FreshnessContext context;
    context.now = cacheNowSeconds();
    context.modificationTime = getModificationTime(path);
    return isFreshResponse(headers, context, location);
}

// The folder of `path` must exist already; otherwise the side file cannot be created and the
// headers are dropped.
void ResourceCache::writeHeaderFile(const std::string& path, const HttpResponseHeader& headers, int status)
{
    if (path.empty() || !keepsHeaders(status))
        return;
    // Merged into the old headers rather than replacing them, because a 304 may repeat just some
    // of those sent with the body.
    HttpResponseHeader merged = readHeaderFile(path);
    merged.merge(headers);
    if (status == 301) {
        // The URL now names another resource: a body cached for it earlier
        // must not be served as fresh on the strength of the redirect.
        (void)FileUtils::removeFile(path);
    } else {
        // Any other answer supersedes an earlier permanent redirect.
        merged.remove("Ostrel-Response-Code");
    }
    // A side file that cannot be written leaves the entry to be revalidated
    // on its next use, which is all the cache can do about it.
    if (!replaceFileContents(path + std::string(kHeaderSuffix), merged.toText()))
        return;
    // Sets the file's times to now. isFresh passes the modification time on to the freshness
    // check, so a body the server has just confirmed is dated from this answer.
    if (status == 304)
        utime(path.c_str(), nullptr);
}

// While "a#temp" is in use the next caller gets "a#temp1", then "a#temp2". One lock covers both
// the search and the insertion, so two transfers cannot pick the same name. The name stays
// reserved until releaseTemporaryPath.
std::string ResourceCache::temporaryPathFor(const std::string& target)
{
    std::lock_guard lock(temporaryPaths().mutex);
    std::string candidate = target + std::string(kTempSuffix);
    for (int number = 1; temporaryPaths().inUse.contains(candidate); ++number)
        candidate = target + std::string(kTempSuffix) + std::to_string(number);
    temporaryPaths().inUse.insert(candidate);
    return candidate;
}

// Ends the reservation but does not touch the file, so call it once the file has been renamed or
// removed; before that, another transfer could be given the same name.
void ResourceCache::releaseTemporaryPath(const std::string& temporaryPath)
{
    std::lock_guard lock(temporaryPaths().mutex);
    temporaryPaths().inUse.erase(temporaryPath);
}

std::string ResourceCache::errorPath(const std::string& path)
{
    return path + std::string(kErrorSuffix);
}

// A 404 for "a" lands in "a#error", leaving a good body cached at "a" in place.
std::string ResourceCache::downloadTarget(const std::string& path, int status)
{
    return status >= kFirstErrorStatus ? errorPath(path) : path;
}

// A null memoryBody means the transfer has already written tempPath; otherwise the bytes are
// written there first, creating the folder if needed. The failure paths try to remove the
// temporary file. The reservation of its name is left to the caller.
bool ResourceCache::commitDownload(const std::string& tempPath, const std::string& target,
                                   const ByteBuffer* memoryBody)
{
    if (memoryBody) {
        const bool written = ensureParentDirectory(tempPath)
            && FileUtils::writeFile(tempPath, memoryBody->data(), static_cast<size_t>(memoryBody->size()));
        if (!written) {
            (void)FileUtils::removeFile(tempPath);
            return false;
        }
    }
    // rename() replaces the target in one step: the old file stays whole until
    // the new one has taken its place.
    if (!FileUtils::renameFile(tempPath, target)) {
        (void)FileUtils::removeFile(tempPath);
        return false;
    }
    return true;
}

// One clock reading serves both stamps, so they cannot differ. Stamp before writeHeaderFile, or
// the times do not reach the side file.
void ResourceCache::stampResponseTimes(HttpResponseHeader& headers)
{
    const std::string now = std::to_string(cacheNowSeconds());
    headers.set("Ostrel-Response-Time", now);
    headers.set("Ostrel-Save-Time", now);
}

// Without a body on disk no validators are given, even if headers remain: a 304 would leave
// nothing to serve.
ResourceCache::Validators ResourceCache::getValidators(const std::string& path)
{
    Validators validators;
    if (!isCacheFileOnDisk(path))
        return validators;
    const HttpResponseHeader headers = readHeaderFile(path);
    validators.lastModified = headers.get("Last-Modified");
    validators.etag = headers.get("etag");
    return validators;
}

// An empty list makes the request unconditional, as happens when the body is gone or neither
// validator was recorded.
std::vector<std::string> ResourceCache::conditionalHeaders(const std::string& path)
{
    std::vector<std::string> lines;
    const Validators validators = getValidators(path);
    const auto addLine = [&lines](std::string_view name, std::string_view value) {
        value = trimWhitespace(value);
        // A value that would break the request line is never sent.
        if (!value.empty() && !breaksLine(value))
            lines.push_back(std::string(name) + ": " + std::string(value));
    };
    addLine("If-Modified-Since", validators.lastModified);
    addLine("If-None-Match", validators.etag);
    return lines;
}

// For "/a/b/c" this makes sure of "/a/b". A name without a slash, or directly under the root such
// as "/c", is refused.
bool ResourceCache::ensureParentDirectory(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return false;
    const std::string folder = path.substr(0, slash);
    return isDirectoryPath(folder) || FileUtils::createDirectories(folder);
}

} // namespace ostrel
