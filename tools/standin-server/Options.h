#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace standin {

// The command line of standin-server.
struct Options {
    std::uint16_t port = 0;         // --port P; 0 picks a free port
    std::string portFile;           // --port-file PATH; empty: none
    std::string root;               // --root DIR, required
    std::string resourcePrefix = "/"; // --resource-prefix /game/
    std::string cacheControl = "no-cache"; // --cache-control TEXT
    std::string channelStrings;     // --channel-strings FILE: the plaintext string table
    std::string channelScenario;    // --channel-scenario FILE: the channel module's answers
    std::string platformScenario;   // --platform-scenario FILE: the platform API's answers
    std::string settings;           // --settings FILE: the bundle's Settings.json (platform key and IV)
    std::string media;              // --media DIR: served under /media/; empty: none
    std::string state;              // --state FILE: where the platform keeps what it issued; empty: memory only
    bool quiet = false;             // --quiet
    bool help = false;              // --help
};

struct OptionsResult {
    std::optional<Options> options; // set on success
    std::string error;              // set otherwise, one line for stderr
};

// Reads the arguments after the program name. Every option but --quiet and
// --help takes a value as the next argument.
[[nodiscard]] OptionsResult parseOptions(const std::vector<std::string>& arguments);

// The usage text printed for --help and after an error.
[[nodiscard]] std::string usageText();

} // namespace standin
