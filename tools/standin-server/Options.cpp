/*
 * Turns the command line into an Options value or a one-line error. parseOptions walks the
 * arguments once: flags are set directly, while a name known to takesValue hands the next argument
 * to applyValue, which checks and stores it. The first error ends the parse. Rules that span
 * several options are checked after the walk, so the order of the arguments does not matter to
 * them.
 */
#include "tools/standin-server/Options.h"

#include <charconv>

namespace standin {

namespace {

// from_chars accepts no sign or leading space here, and it must reach the end of the text. So "80"
// gives 80, while "80a" stops early, "-1" fails at once and "70000" is read but exceeds 65535;
// these three give no port.
std::optional<std::uint16_t> readPort(const std::string& text)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// Keep this list in step with applyValue: a name listed here without a branch there would land in
// its final else and be stored as the Cache-Control text.
bool takesValue(const std::string& name)
{
    return name == "--port" || name == "--port-file" || name == "--root" || name == "--resource-prefix"
        || name == "--cache-control" || name == "--channel-strings" || name == "--channel-scenario"
        || name == "--platform-scenario" || name == "--settings" || name == "--media" || name == "--state";
}

// Stores value into the option named name; returns an error text, empty on
// success.
std::string applyValue(Options& options, const std::string& name, const std::string& value)
{
    if (name == "--port") {
        const auto port = readPort(value);
        if (!port)
            return "--port needs a number from 0 to 65535, not '" + value + "'";
        options.port = *port;
    } else if (name == "--port-file") {
        options.portFile = value;
    } else if (name == "--root") {
        options.root = value;
    } else if (name == "--resource-prefix") {
        // The empty check comes first because front() and back() need a character. "/" alone
        // passes as both start and end; "game/" is refused.
        if (value.empty() || value.front() != '/' || value.back() != '/')
            return "--resource-prefix must start and end with '/', not '" + value + "'";
        options.resourcePrefix = value;
    } else if (name == "--channel-strings") {
        options.channelStrings = value;
    } else if (name == "--channel-scenario") {
        options.channelScenario = value;
    } else if (name == "--platform-scenario") {
        options.platformScenario = value;
    } else if (name == "--settings") {
        options.settings = value;
    } else if (name == "--media") {
        options.media = value;
    } else if (name == "--state") {
        if (value.empty())
            return "--state needs a file name";
        options.state = value;
    } else {
        options.cacheControl = value;
    }
    return {};
}

} // namespace

OptionsResult parseOptions(const std::vector<std::string>& arguments)
{
    Options options;
    // An option's value is consumed by the ++i in the last branch, after the check that one is
    // left. It is taken as it stands, so "--root --quiet" sets the root to "--quiet". A repeated
    // option overwrites its earlier value.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name == "--quiet") {
            options.quiet = true;
        } else if (name == "--help") {
            options.help = true;
        } else if (!takesValue(name)) {
            return {std::nullopt, "unknown argument '" + name + "'"};
        } else if (i + 1 == arguments.size()) {
            return {std::nullopt, name + " needs a value"};
        } else if (std::string error = applyValue(options, name, arguments[++i]); !error.empty()) {
            return {std::nullopt, error};
        }
    }
    // An empty value counts as not given, here and in the checks below. --help lifts only this
    // requirement.
    if (!options.help && options.root.empty())
        return {std::nullopt, "--root DIR is required"};
    // True when exactly one of the two is empty.
    if (options.channelStrings.empty() != options.channelScenario.empty())
        return {std::nullopt, "--channel-strings and --channel-scenario go together"};
    if (!options.platformScenario.empty() && options.settings.empty())
        return {std::nullopt, "--platform-scenario needs --settings FILE for the platform key"};
    // Together with the check above, --state therefore needs --settings too.
    if (!options.state.empty() && options.platformScenario.empty())
        return {std::nullopt, "--state keeps the platform's logins and needs --platform-scenario"};
    return {options, {}};
}

std::string usageText()
{
    return "usage: standin-server --root DIR [--port P] [--port-file PATH] [--resource-prefix /PREFIX/]\n"
           "                      [--cache-control TEXT] [--channel-strings FILE --channel-scenario FILE]\n"
           "                      [--platform-scenario FILE --settings FILE [--state FILE]] [--media DIR] [--quiet]\n"
           "Serves DIR on 127.0.0.1 as the publisher's resource host. Port 0 (the default) picks a free\n"
           "port; the first line on stdout is \"listening on 127.0.0.1:PORT\", and --port-file also\n"
           "writes the port to PATH. Cache-Control defaults to \"no-cache\". Stops on SIGINT or SIGTERM.\n"
           "With the channel options the channel SDK's server answers beside the resources, its paths\n"
           "taken from the string table and its answers from the scenario. With --platform-scenario the\n"
           "platform API answers under /sdk/, sealing with the key and IV of the --settings file, and\n"
           "the scenario's \"im\" object adds the IM service at /im/ws; --state keeps the auto-login tokens\n"
           "and the accounts it issued in FILE (mode 0600) and reads them back at start, so a restarted\n"
           "server still knows its players. --media serves DIR under /media/ (the touch tools' tutorial\n"
           "clip and cover the build makes).\n";
}

} // namespace standin
