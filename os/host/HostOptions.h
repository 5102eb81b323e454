#pragma once

#include "os/host/DriveScript.h"
#include "os/host/ScreenMetrics.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

// The command-line options every host program shares. Program-specific ones
// (the entry URL) are parsed here too but checked by the program that needs
// them.
struct HostOptions {
    // --entry URL: the game's entry page; required by the player.
    std::string entry;
    // --bundle DIR: the app bundle (Info, settings, string table, images);
    // empty keeps the assembled bundle beside the program.
    std::string bundle;
    // --setting KEY=VALUE, in command-line order: answers for that key of the
    // bundle's Settings.json (a later one wins). Only the game client takes it.
    std::vector<std::pair<std::string, std::string>> settings;
    // --home DIR: the sandbox folder; empty keeps the sandbox's default
    // (under $XDG_DATA_HOME).
    std::string home;
    // --headless: no window even when a display is present. Without it the
    // host still runs headless when there is no display.
    bool headless = false;
    // --frames N / --seconds S: quit cleanly after that many screen refreshes
    // or that much time; whichever comes first. None runs until asked to quit.
    std::optional<uint64_t> frames;
    std::optional<double> seconds;
    // --screen WxH (points) and --scale S (pixels per point).
    int screenWidth = 812;
    int screenHeight = 375;
    double scale = 2;
    // --safe-area T,L,B,R in points.
    EdgeInsets safeArea;
    // --snapshot PATH: the last presented frame is written there as PNG at exit.
    std::string snapshotPath;
    // --option KEY=VALUE, in command-line order; a later key replaces an
    // earlier one when the program applies them.
    std::vector<std::pair<std::string, std::string>> startOptions;
    // --log-level: 0 debug, 1 info, 2 warning, 3 error, 4 always (the engine
    // log's levels). None keeps the program's default.
    std::optional<int> logLevel;
    // --no-network: reachability starts "NotReachable". --network-up-after N
    // (which implies --no-network) makes it reachable after N refreshes.
    bool noNetwork = false;
    std::optional<uint64_t> networkUpAfterFrames;
    // --web-engine hosted|recording: what shows web views' pages (see
    // ui::WebEngineKind); the real engine unless told otherwise.
    std::string webEngine = "hosted";
    // --drive FILE: taps, touches and typing to play at given refreshes
    // (DriveScript.h); read and checked when the options are parsed.
    std::string drivePath;
    DriveScript drive;
    // --transcript FILE: what a person would see, as JSON lines
    // (foundation::Transcript), written from the start of the run.
    std::string transcriptPath;
};

struct HostOptionsParse {
    HostOptions options;
    // --help or -h was given: print hostOptionsHelp and exit 0.
    bool helpRequested = false;
    // Empty on success; otherwise one line saying what is wrong.
    std::string error;

    bool ok() const { return error.empty(); }
};

// Parses the arguments after the program name. Values come as the next
// argument or after "=" (--frames=10). Unknown options, stray arguments and
// bad values are errors; the first one found is reported. Any thread.
[[nodiscard]] HostOptionsParse parseHostOptions(const std::vector<std::string>& arguments);
// Same for main's arguments; argv[0] is the program name and is skipped.
[[nodiscard]] HostOptionsParse parseHostOptions(int argc, const char* const* argv);

// The usage text for --help, one option a line.
std::string hostOptionsHelp(std::string_view programName);

// The largest frame side in pixels (screen side times scale) the host accepts.
constexpr int kMaximumFrameSide = 16384;

} // namespace host
