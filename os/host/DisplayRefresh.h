#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

namespace host {

class DisplayLink;

// The screen's refresh: the host's main loop calls refresh once per screen
// refresh, and every display link added to it counts the refreshes and fires
// at its own interval. It keeps its links alive until they are invalidated.
//
// Thread: main thread only.
class DisplayRefresh {
public:
    // The main screen's refresh, fired by the host's main loop; it lives as
    // long as the process.
    static DisplayRefresh& main();

    DisplayRefresh() = default;
    DisplayRefresh(const DisplayRefresh&) = delete;
    DisplayRefresh& operator=(const DisplayRefresh&) = delete;

    // One screen refresh at `timestamp` (process clock): the links added before
    // this call count it, in the order they were added. A link added by a
    // callback starts with the next refresh; a link invalidated by a callback
    // is not fired again, not even later in this refresh.
    void refresh(std::chrono::steady_clock::time_point timestamp);

    // The links still valid.
    size_t linkCount() const;

private:
    friend class DisplayLink;
    void add(std::shared_ptr<DisplayLink> link);

    std::vector<std::shared_ptr<DisplayLink>> m_links;
};

} // namespace host
