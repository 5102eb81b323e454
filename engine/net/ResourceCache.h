#pragma once

#include "engine/net/HttpResponseHeader.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ostrel {

class ByteBuffer;
class Url;

// Decides where the file of a game URL comes from and where its download
// goes. For each URL it finds one local source, in this order: the host's
// preload folder, a mounted zip package, the assets folder of the app bundle,
// and finally the disk cache under the engine's work directory.
//
// The disk cache keeps each download at <work directory><cache key> (see
// toCachePath) and its response headers beside it in "<cache file>#header"
// (HttpResponseHeader's text), which the freshness rules read. A running
// download writes a temporary file beside its target (temporaryPathFor).
// COMPAT: keys and side files are read by later runs.
//
// Owned by the network manager, one per runtime. Threads: everything runs on
// the script (main) thread except the static members marked "any thread",
// which the transfer threads call.
class ResourceCache {
public:
    // Entry states. The numbers are part of the interface: loaders compare
    // them.
    static constexpr int kStateDownload = 0; // missing or stale: download it
    static constexpr int kStateCached = 2;   // on disk and fresh, or downloaded in this run
    static constexpr int kStatePreload = 3;  // in the preload folder (absolute path)
    static constexpr int kStatePackage = 4;  // in a mounted package (relative path)
    static constexpr int kStateBundle = 5;   // in the bundle's assets folder (assets root + relative path)

    struct Entry {
        std::string path;
        int state = kStateDownload;
        // The stored "Location" of a permanent redirect that the URL answered
        // in an earlier run; empty otherwise.
        std::string location;
    };

    struct Validators {
        std::string lastModified;
        std::string etag;
    };

    // `runtimeMode` is the option "runtime.mode" (0, 1 or 2). Reads the
    // option "assetsRoot" (default "game/").
    explicit ResourceCache(int runtimeMode);

    // Takes the game's entry URL: the base URL becomes its directory (query,
    // fragment and file name dropped) and the prefix that URL's cache-key
    // folder, against which relative paths are made.
    void setGameUrl(std::string_view url);

    // Takes the host's preload folder. Ignored when empty or not absolute;
    // stored with a trailing '/'.
    void setPreloadPath(std::string_view path);

    // Forgets the base URL and the preload path and unmounts every package.
    // Entries already made stay for the rest of the run.
    void clear();

    // The URL resolved against the base URL, without its fragment; empty when
    // the result is not a URL. "data:" and "blob:" URLs are returned as they
    // are.
    [[nodiscard]] std::string resolveUrl(std::string_view url) const;

    // The entry of a URL that resolveUrl() produced (the table key), made on
    // the first call and kept for the run. `location` (may be null) receives
    // the entry's stored permanent redirect (Entry::location), which the
    // caller follows instead of asking the server. False for an empty URL.
    [[nodiscard]] bool findEntry(const std::string& resolvedUrl, Entry& entry, std::string* location = nullptr);

    // resolveUrl() then findEntry(). False when the URL does not resolve.
    [[nodiscard]] bool lookup(std::string_view url, Entry& entry);

    // Records that the download of a resolved URL finished with `status`: an
    // entry in state kStateDownload becomes kStateCached. An error status (400
    // or above) changes nothing, so the next request asks the server again.
    void markDownloaded(const std::string& resolvedUrl, int status = 200);

    // The charset parameter of the stored "content-type" of the URL's cache
    // entry ("UTF-8" for "text/html; Charset = UTF-8"), or empty.
    [[nodiscard]] std::string getContentType(std::string_view url);

    // The URL's header side file as a JSON object text, or "{}" when the entry
    // is not a file on disk or has no readable side file.
    [[nodiscard]] std::string getCachedHeaders(std::string_view url);

    // Whether `path` names a file of the disk cache: under the work directory,
    // in the folder of a scheme the network fetches ("http/…", "https/…"),
    // with no empty, "." or ".." segment. Any thread.
    [[nodiscard]] static bool isDiskCachePath(std::string_view path);
    // The charset of the stored "content-type" of the cache file at `path`
    // (see getContentType), or empty. Any thread.
    [[nodiscard]] static std::string getContentTypeOfFile(const std::string& path);

    // Whether the cache file at `path` may be used without a request. Always
    // false in runtime mode 1 and before setGameUrl(). `location` as in
    // findEntry(); may be null.
    [[nodiscard]] bool isFresh(const std::string& path, std::string* location) const;

    // --- Download support for the network manager (any thread) -------------
    //
    // Before a download of a file starts, the task takes a temporary path with
    // temporaryPathFor(path) and makes its folder with ensureParentDirectory.
    // When a download of a cache entry (a request without savePath) finishes
    // with HTTP status `status`, the transfer thread:
    //   1. stampResponseTimes(headers);
    //   2. for a 304: removes the temporary file (the cache file stays);
    //      for a 301/302/303: removes the temporary file;
    //      for any other status: target = downloadTarget(path, status) and
    //      commitDownload(temporary path, target, memoryBody), and the task's
    //      path becomes `target` (the path handed to onFileLoaded and to the
    //      result JSON); when commitDownload fails the download has failed
    //      and is reported as such (no markDownloaded);
    //   3. writeHeaderFile(path, headers, status) with the cache file path;
    //   4. releaseTemporaryPath(temporary path);
    // and the script thread then calls markDownloaded(url, status).
    // An error body (400 and above) thus reaches the caller in its own file
    // while the good cache file and its side file stay as they were and the
    // entry stays in state kStateDownload.

    // Merges `headers` into the side file of the cache file at `path` and
    // writes it for the statuses 200, 301, 302, 303 and 304 (a 304 also sets
    // the cache file's modification time to now). Any other status, an empty
    // path or an unwritable file writes nothing. The side file is replaced as
    // a whole, so a concurrent reader sees the old or the new list.
    // A 301 also removes the cache file at `path`: the body cached for the old
    // URL must not be served in place of the redirect. Any other written
    // status drops a stored "Ostrel-Response-Code" (an earlier 301). Pairs
    // with '\r' or '\n' in them are not written. Any thread.
    static void writeHeaderFile(const std::string& path, const HttpResponseHeader& headers, int status);

    // A temporary path for a download into `target` that no other download
    // of this process is using: "<target>#temp", or "<target>#temp1",
    // "<target>#temp2", … while that one is taken. So two transfers never
    // write one file, and each replaces the target whole by its rename. The
    // caller gives it back with releaseTemporaryPath once the file is renamed
    // or removed (or, when the transfer was dropped, once nothing writes it
    // any more). Any thread.
    [[nodiscard]] static std::string temporaryPathFor(const std::string& target);
    static void releaseTemporaryPath(const std::string& temporaryPath);

    // Where the body of a finished download of the cache file `path` goes:
    // `path` itself, or errorPath(path) for a status of 400 or above.
    [[nodiscard]] static std::string downloadTarget(const std::string& path, int status);
    // "<cache file>#error": this run's copy of an error body.
    [[nodiscard]] static std::string errorPath(const std::string& path);

    // Puts a finished download in place: when `memoryBody` is given (the
    // temporary file could not be opened and the body was kept in memory) it
    // is written to `tempPath` first; then `tempPath` is renamed over
    // `target`. The old target stays untouched unless the new file replaced it
    // whole; on failure the temporary file is removed and false returned.
    // Any thread.
    [[nodiscard]] static bool commitDownload(const std::string& tempPath, const std::string& target,
                                             const ByteBuffer* memoryBody);

    // Sets "Ostrel-Response-Time" and "Ostrel-Save-Time" to the current time
    // (cacheNowSeconds()). Any thread.
    static void stampResponseTimes(HttpResponseHeader& headers);

    // The stored "Last-Modified" and "etag" of the cache file at `path`, as
    // stored; both empty unless the path is absolute and the cache file
    // exists. Any thread.
    [[nodiscard]] static Validators getValidators(const std::string& path);

    // The conditional request lines for the cache file at `path`:
    // "If-Modified-Since: <last-modified>" and "If-None-Match: <etag>" for the
    // validators that are stored. HttpTask::addConditionalHeaders appends them
    // to a request without savePath and takes `path` as the task's path. Any
    // thread.
    [[nodiscard]] static std::vector<std::string> conditionalHeaders(const std::string& path);

    // Makes sure the folder part of `path` (before its last '/') exists,
    // creating missing parents. False without a '/' or with an empty folder
    // part, or when creation fails. Any thread.
    [[nodiscard]] static bool ensureParentDirectory(const std::string& path);

    // --- Inspection --------------------------------------------------------
    [[nodiscard]] const std::string& baseUrl() const { return m_baseUrl; }
    [[nodiscard]] const std::string& preloadPath() const { return m_preloadPath; }
    [[nodiscard]] const std::string& prefix() const { return m_prefix; }
    [[nodiscard]] const std::string& assetsRoot() const { return m_assetsRoot; }

    // The path of a URL's cache key relative to the game folder: the base key
    // without the prefix when it starts with it (else the whole base key);
    // without a prefix, the part after the base key's last '/'.
    [[nodiscard]] std::string relativePath(const std::string& baseKey) const;

private:
    [[nodiscard]] Entry resolveEntry(const std::string& resolvedUrl) const;
    // The "Location" of a permanent redirect stored for the cache file at
    // `path` (whose body was dropped with the redirect), or empty. Under the
    // same conditions as isFresh.
    [[nodiscard]] std::string storedRedirect(const std::string& path) const;
    [[nodiscard]] bool findLocalSource(const std::string& baseKey, const std::string& relative, Entry& entry) const;
    [[nodiscard]] static HttpResponseHeader readHeaderFile(const std::string& path);
    [[nodiscard]] HttpResponseHeader readHeadersOfUrl(std::string_view url);

    int m_runtimeMode = 0;
    std::string m_baseUrl;
    std::string m_assetsRoot;
    std::string m_preloadPath;
    std::string m_prefix;
    std::unordered_map<std::string, Entry> m_entries;
};

} // namespace ostrel
