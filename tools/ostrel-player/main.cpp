// ostrel-player: runs a game's entry page in the engine alone, behind its
// facade, in a window when a display is present and headless otherwise.

#include "PlayerApp.h"

#include "engine/base/Log.h"
#include "engine/player/HostPlayerWiring.h"
#include "os/host/HostOptions.h"
#include "os/host/MainLoop.h"
#include "os/host/StartPaths.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    const host::HostOptionsParse parse = host::parseHostOptions(argc, argv);
    if (parse.helpRequested) {
        std::fputs(host::hostOptionsHelp("ostrel-player").c_str(), stdout);
        return 0;
    }
    if (parse.ok() && !parse.options.settings.empty()) {
        // The player runs no SDK, so it has no settings to change.
        std::fputs("ostrel-player: --setting is taken only by game-client\n", stderr);
        return 2;
    }
    // A place the run cannot use (a bundle that is not there, a home or a
    // transcript that cannot be written) is refused as a malformed value is,
    // before anything starts.
    std::string error = parse.error;
    if (error.empty())
        error = parse.options.entry.empty() ? "--entry URL is required" : host::checkStartPaths(parse.options);
    if (!error.empty()) {
        std::fprintf(stderr, "ostrel-player: %s\n", error.c_str());
        std::fputs(host::hostOptionsHelp("ostrel-player").c_str(), stderr);
        return 2;
    }
    if (parse.options.logLevel)
        ostrel::setLogLevel(*parse.options.logLevel);

    host::MainLoop loop(parse.options, "Ostrel Player");
    host::configureMainScreen(loop);
    ostrel::installHostDisplayLinkClass();
    player::PlayerApp app(loop);
    loop.setDelegate(&app);
    return loop.run();
}
