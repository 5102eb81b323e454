#pragma once

#include "engine/net/RequestCallback.h"

#include <string>

namespace ostrel {

class NativeContext;

// Starts a game in browser mode: downloads the entry page (the start option
// "Entry", with the option "loadingTimeout" in milliseconds, 0 for the
// network's default) through the resource cache with an EntryPageLoader.
// Nothing is reported until the download ends, in a later frame. Main thread.
void launchEntryPage(NativeContext& context);

// Receives the entry page's download. On status 200 it tells the script side
// the URL it launches ("launch"), makes that URL the game's URL for the
// resource cache and for localStorage, and hands the cached page to the
// context's DOM parser, which runs the page's scripts. Any other outcome is a
// load error: the runtime goes to state 1 and the host hears "@onError";
// the game does not start.
//
// Owned by the network manager from the request's start; every call on the
// main thread. The context owns the network, so it outlives this callback.
class EntryPageLoader final : public RequestCallback {
public:
    // `entryUrl` is the URL as the host gave it: a load error names it when
    // the network has no URL to name, and its fragment is kept for the
    // location that scripts see.
    EntryPageLoader(NativeContext& context, const std::string& entryUrl);

    void onFileLoaded(const RequestInfo& request, const std::string& path) override;
    void onDataLoaded(const RequestInfo& request, const uint8_t* data, size_t size, bool arrayBuffer) override;
    // Logs "Downloading <url> FAILED. errorCode: <code>", then the load error.
    // Both name the entry as given when the result names no URL.
    void onError(const std::string& resultJson) override;
    // The load error alone, without a log line.
    void onTimeout(const std::string& resultJson) override;
    void onHeader(const std::string& headersJson, int status) override;
    void onProgress(int64_t loaded, int64_t total) override;
    void onAbort() override;

private:
    void launch(const std::string& url, const std::string& path);
    // The download's result with the entry as given for its "url" when it
    // has none (or an empty one).
    std::string namingTheEntry(const std::string& resultJson) const;

    NativeContext& m_context;
    std::string m_entry;
    // The entry's fragment with its "#", or empty. The network drops it from
    // the request, but the page's scripts read it from their location.
    std::string m_fragment;
    // The response status; 0 until the headers arrive.
    int m_status = 0;
};

} // namespace ostrel
