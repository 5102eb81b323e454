#include "os/host/SignalStop.h"

#include <atomic>

namespace host {
namespace {

// A lock-free atomic is safe to write from a signal handler.
std::atomic<int> g_stopSignal { 0 };
static_assert(std::atomic<int>::is_always_lock_free);

void onStopSignal(int signalNumber)
{
    g_stopSignal.store(signalNumber);
}

} // namespace

SignalStop::SignalStop()
{
    g_stopSignal.store(0);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Restart interrupted system calls: the loop polls the flag each turn and
    // never waits longer than a refresh.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &m_oldInterrupt);
    sigaction(SIGTERM, &action, &m_oldTerminate);
}

SignalStop::~SignalStop()
{
    sigaction(SIGINT, &m_oldInterrupt, nullptr);
    sigaction(SIGTERM, &m_oldTerminate, nullptr);
}

bool SignalStop::requested() const
{
    return g_stopSignal.load() != 0;
}

int SignalStop::signalNumber() const
{
    return g_stopSignal.load();
}

} // namespace host
