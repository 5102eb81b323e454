// game-client: the app. It launches the channel SDK and the engine, runs the
// game from the resource host named in the bundle's settings, and carries
// login, logout, purchases and role data between the game and the channel SDK;
// in a window when a display is present and headless otherwise.

#include "app/AppDelegate.h"
#include "app/HovaneSDKBinding.h"

#include "engine/base/Log.h"
#include "engine/player/HostPlayerWiring.h"
#include "os/host/HostOptions.h"
#include "os/host/MainLoop.h"
#include "os/host/StartPaths.h"
#include "os/host/ViewLayerHost.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/Screen.h"
#include "os/ui/WebHostConnection.h"
#include "os/ui/WebView.h"

#include <cstdio>
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    const host::HostOptionsParse parse = host::parseHostOptions(argc, argv);
    if (parse.helpRequested) {
        std::fputs(host::hostOptionsHelp("game-client").c_str(), stdout);
        return 0;
    }
    if (parse.ok() && !parse.options.entry.empty()) {
        // The game's address is the app's own: the resource host of the
        // settings (--setting GameResourceHost=URL changes it).
        std::fputs("game-client: --entry is not taken; the entry page follows from the GameResourceHost setting\n",
            stderr);
        return 2;
    }
    // A place the run cannot use (a bundle that is not there, a home or a
    // transcript that cannot be written) is refused as a malformed value is,
    // before anything starts.
    if (const std::string error = parse.ok() ? host::checkStartPaths(parse.options) : parse.error; !error.empty()) {
        std::fprintf(stderr, "game-client: %s\n", error.c_str());
        std::fputs(host::hostOptionsHelp("game-client").c_str(), stderr);
        return 2;
    }
    if (parse.options.logLevel)
        ostrel::setLogLevel(*parse.options.logLevel);

    host::MainLoop loop(parse.options, "Game Client");
    host::configureMainScreen(loop);
    ostrel::installHostDisplayLinkClass();
    // The channel reaches the platform SDK through its binding.
    app::HovaneSDKBinding::install();
    auto app = std::make_shared<app::AppDelegate>(&loop);
    loop.setDelegate(app.get());
    // The web engine starts in the background once the first frame is out,
    // with a page process ready, so the first page the player opens shows
    // without waiting for either.
    if (ui::WebView::defaultEngine() == ui::WebEngineKind::Hosted) {
        foundation::RunLoop::main().post(
            [] { ui::WebHostConnection::shared().prewarm(ui::Screen::mainScreen().scale()); });
    }
    const int status = loop.run();
    loop.setDelegate(nullptr);
    return status;
}
