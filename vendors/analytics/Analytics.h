#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vendors::analytics {

// The platform's analytics client: started once with the application key and
// the channel, then given events, each a name with text attributes. This
// stand-in keeps what it was given (and writes each event to the transcript)
// instead of sending it anywhere. Callable from any thread.
class Analytics {
public:
    using Attributes = std::map<std::string, std::string>;
    struct Event {
        std::string name;
        Attributes attributes;
    };
    struct Start {
        std::string appKey;
        std::string channel;
    };

    static Analytics& shared();

    void start(const std::string& appKey, const std::string& channel);
    void recordEvent(const std::string& name, const Attributes& attributes);

    // What the client was given, for tests and the programs' checks.
    [[nodiscard]] std::vector<Start> starts() const;
    [[nodiscard]] std::vector<Event> events() const;
    void reset();

private:
    mutable std::mutex m_mutex;
    std::vector<Start> m_starts;
    std::vector<Event> m_events;
};

} // namespace vendors::analytics
