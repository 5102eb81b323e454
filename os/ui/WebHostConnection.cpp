/*
 * Runs a separate web host process and carries messages between it and the attached views over a
 * socket pair. attach and prewarm start the host on demand; a reader thread receives its messages
 * and posts them to the main run loop, where dispatch finds the view's handler. Each host has a
 * generation number, so what an earlier host's reader posted is dropped once that host is gone.
 * hostEnded closes the connection, reaps the process and tells the views, whether the host quit
 * itself or stop ended it.
 */
#include "os/ui/WebHostConnection.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/SystemLog.h"
#include "os/foundation/Thread.h"
#include "os/ui/WebHostWire.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ui {

WebHostConnection& WebHostConnection::shared()
{
    // Never destroyed: the reader thread may still post while the process
    // exits; the host ends with the app through its parent-death signal.
    static auto* connection = new WebHostConnection;
    return *connection;
}

WebHostConnection::~WebHostConnection()
{
    // Shutting the socket down makes a blocked receive return; without it the join would wait for
    // the host to quit.
    if (m_fd >= 0)
        shutdown(m_fd, SHUT_RDWR);
    if (m_reader.joinable())
        m_reader.join();
}

std::string WebHostConnection::programPath()
{
    // The environment variable wins over the program beside the executable, and the path built in
    // comes last; an empty result makes start fail.
    if (const char* path = std::getenv("OSTREL_WEBHOST"); path && *path)
        return path;
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const auto beside = self.parent_path() / "ostrel-webhost";
        if (std::filesystem::exists(beside, error))
            return beside.string();
    }
#ifdef OSTREL_WEBHOST_PROGRAM
    return OSTREL_WEBHOST_PROGRAM;
#else
    return {};
#endif
}

bool WebHostConnection::start()
{
    const std::string program = programPath();
    std::error_code error;
    if (program.empty() || !std::filesystem::exists(program, error)) {
        foundation::systemLog("web host program not found; web pages cannot be shown");
        return false;
    }
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return false;
    // The host finds its end as descriptor 3 (dup2 clears close-on-exec).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    char* argv[] = { const_cast<char*>(program.c_str()), nullptr };
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copy of the host's end, or the reader would see no end of stream
    // when the host dies.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return false;
    }
    // Assigning to a thread that is still joinable terminates the process, so the old host's
    // reader is joined first.
    if (m_reader.joinable())
        m_reader.join();
    m_fd = fds[0];
    m_pid = pid;
    const uint64_t generation = ++m_generation;
    // The descriptor and generation go in by value, as the main thread may change the members
    // while the reader runs.
    m_reader = std::thread([this, fd = m_fd, generation] { readLoop(fd, generation); });
    const std::string webData = foundation::libraryDirectory() + "/WebKit";
    const std::string webCache = foundation::cachesDirectory() + "/WebKit";
    std::filesystem::create_directories(webData, error);
    std::filesystem::create_directories(webCache, error);
    webwire::send(m_fd, { { "command", "hello" }, { "dataDirectory", webData }, { "cacheDirectory", webCache } });
    return true;
}

void WebHostConnection::readLoop(int fd, uint64_t generation)
{
    foundation::setCurrentThreadName("web host reader");
    webwire::Message message;
    while (webwire::receive(fd, message)) {
        auto header = std::make_shared<nlohmann::json>(std::move(message.header));
        auto payload = std::make_shared<std::string>(std::move(message.payload));
        foundation::RunLoop::main().post(
            [this, generation, header, payload] { dispatch(generation, *header, *payload); });
    }
    foundation::RunLoop::main().post([this, generation] { hostEnded(generation); });
}

void WebHostConnection::stop()
{
    if (m_fd < 0)
        return;
    // The host ends when its end of the connection closes; the reader then
    // stops, and the end it posts is dropped as one of an older host.
    shutdown(m_fd, SHUT_RDWR);
    if (m_reader.joinable())
        m_reader.join();
    // Called directly, so the views hear the end before stop returns. It raises the generation,
    // say from 1 to 2, and the reader's posted end, still carrying 1, is ignored.
    hostEnded(m_generation);
}

void WebHostConnection::dispatch(uint64_t generation, const nlohmann::json& header, const std::string& payload)
{
    if (generation != m_generation)
        return;
    const auto found = m_views.find(header.value("view", uint64_t(0)));
    if (found == m_views.end() || !found->second)
        return;
    // A copy: the handler may detach its view.
    const EventHandler handler = found->second;
    handler(header, payload);
}

void WebHostConnection::hostEnded(uint64_t generation)
{
    if (generation != m_generation || m_fd < 0)
        return;
    foundation::systemLog("web host ended; its pages are gone");
    close(m_fd);
    m_fd = -1;
    // Waits for the child to exit and reaps it, so that no zombie stays behind.
    if (m_pid > 0)
        waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    ++m_generation;
    // Every view hears the end; the views, not this connection, decide
    // whether to start over (a reload attaches again).
    const auto views = m_views;
    m_views.clear();
    for (const auto& [id, handler] : views) {
        if (handler)
            handler({ { "event", "terminated" }, { "view", id }, { "reason", "host ended" } }, {});
    }
}

uint64_t WebHostConnection::attach(EventHandler handler)
{
    // An answer of 0 means no host could be started; the handler is then not registered.
    if (m_fd < 0 && !start())
        return 0;
    const uint64_t id = m_nextView++;
    m_views[id] = std::move(handler);
    return id;
}

bool WebHostConnection::prewarm(double scale)
{
    if (m_fd < 0 && !start())
        return false;
    webwire::send(m_fd, { { "command", "prewarm" }, { "scale", scale } });
    return true;
}

void WebHostConnection::detach(uint64_t view)
{
    // Only the detach that removes the entry sends the command; hostEnded empties the map, so an
    // id from an ended host sends nothing to a new one.
    if (m_views.erase(view) && m_fd >= 0)
        webwire::send(m_fd, { { "command", "destroy" }, { "view", view } });
}

void WebHostConnection::send(uint64_t view, nlohmann::json command)
{
    if (m_fd < 0 || !m_views.contains(view))
        return;
    command["view"] = view;
    webwire::send(m_fd, command);
}

} // namespace ui
