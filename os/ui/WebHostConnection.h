#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace ui {

// The app's end of the web host program (ostrel-webhost), which runs the web
// engine for every web view of the process. Started on first use; one
// process serves all views. A reader thread takes the host's events and
// posts each to the main queue, where it reaches the view it names. When the
// host ends (a crash, a kill), every view hears that its content process
// ended, and the next view that needs the engine starts a new host.
// Main thread, apart from the reader.
class WebHostConnection {
public:
    // The event handler of one view: its header, and its payload (a frame's
    // pixels) or empty. A view with no handler drops its events.
    using EventHandler = std::function<void(const nlohmann::json& header, const std::string& payload)>;

    static WebHostConnection& shared();
    ~WebHostConnection();

    // Registers a view and returns its id, starting the host when needed;
    // 0 when the host cannot be started (its program is missing).
    uint64_t attach(EventHandler handler);
    void detach(uint64_t view);
    // Sends a command for a view; the header gets the view's id. Dropped
    // when the host is gone.
    void send(uint64_t view, nlohmann::json command);
    // Starts the host when none runs and has it ready a web process for the
    // next page, drawing at the screen's scale: the first page an app shows
    // then waits neither for the engine nor for its page process. Later
    // pages find a warm process too, as the host keeps one ready. False
    // when the host cannot be started.
    bool prewarm(double scale);
    // Ends the host and waits until it has exited, so that what it saves as
    // it ends (the web engine's storage in the home folder) is written
    // before the caller goes on; its views hear that it ended. Nothing when
    // no host runs.
    void stop();
    // Whether the host is running now.
    bool isRunning() const { return m_fd >= 0; }
    // The host's process id, or -1 (for memory reports).
    int processId() const { return m_pid; }

    // The path of the host program: $OSTREL_WEBHOST, else beside the running
    // program, else where the build put it.
    static std::string programPath();

private:
    WebHostConnection() = default;
    bool start();
    void readLoop(int fd, uint64_t generation);
    void dispatch(uint64_t generation, const nlohmann::json& header, const std::string& payload);
    void hostEnded(uint64_t generation);

    int m_fd = -1;
    int m_pid = -1;
    // Counts host processes, so that events of an ended one are dropped.
    uint64_t m_generation = 0;
    std::thread m_reader;
    std::map<uint64_t, EventHandler> m_views;
    uint64_t m_nextView = 1;
};

} // namespace ui
