#pragma once

#include <csignal>

namespace host {

// Turns SIGINT and SIGTERM into a request the main loop polls, so that an
// interrupted run still ends cleanly (lifecycle, snapshot, exit code 0)
// instead of dying mid-frame. The previous handlers come back when it is
// destroyed. Only one may be alive at a time.
//
// Thread: made and destroyed on the main thread; the signals may arrive on
// any thread.
class SignalStop {
public:
    SignalStop();
    ~SignalStop();
    SignalStop(const SignalStop&) = delete;
    SignalStop& operator=(const SignalStop&) = delete;

    // True once SIGINT or SIGTERM arrived while this was alive.
    bool requested() const;
    // The signal that arrived, 0 when none.
    int signalNumber() const;

private:
    struct sigaction m_oldInterrupt {};
    struct sigaction m_oldTerminate {};
};

} // namespace host
