#pragma once

#include <string>

namespace host {

class ProgramLauncher;

// Hands the URLs the app opens to the desktop, as the system hands them to
// another app: http and https addresses go to the desktop's browser through
// "xdg-open" when it is installed, the address as its one argument. Other
// schemes (a pay app's, the app's own) have no taker on the desktop.
//
// Thread: main thread.
class DesktopURLOpener {
public:
    // `launcher` is not owned and must outlive the opener.
    explicit DesktopURLOpener(ProgramLauncher& launcher)
        : m_launcher(launcher)
    {
    }

    // True when the URL was handed to the browser; false for another scheme,
    // an address with control characters or spaces, without "xdg-open", or
    // when it could not be started.
    bool open(const std::string& url);

private:
    ProgramLauncher& m_launcher;
};

} // namespace host
