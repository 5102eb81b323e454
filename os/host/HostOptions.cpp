/*
 * Turns command-line arguments into a HostOptions by way of one static table, where each row pairs
 * an option's name with a handler that checks the value and stores it. The parser walks the
 * arguments once, finds the row, takes the value from after "=" or from the next argument, and
 * calls the handler. A handler's non-empty text ends the walk and becomes the reported error.
 * Checks that span several options run only after the walk, so options can come in any order. The
 * help text is built from the same table, so a new row is both parsed and documented.
 */
#include "os/host/HostOptions.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace host {
namespace {

// Each handler stores the value and returns an error text, empty when fine.
using ValueHandler = std::function<std::string(HostOptions&, const std::string& value)>;

// One row of the option table. The name includes its dashes, and a row with takesValue false gets
// an empty string in its handler. The string views own nothing, so they must point at text that
// outlives the table, such as literals.
struct OptionSpec {
    std::string_view name;
    bool takesValue;
    ValueHandler handle;
    std::string_view valueName;
    std::string_view help;
};

// Accepts digits only, over the whole text: from_chars skips no spaces and takes no sign for an
// unsigned type, so "-5", "+5" and " 5" fail. "12x" fails because parsing stops before the end,
// and a number beyond 64 bits fails through the error code.
std::optional<uint64_t> parseWhole(std::string_view text)
{
    uint64_t value = 0;
    auto end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// strtod skips leading white space by itself, hence the check of the first character. The end test
// refuses trailing text such as "2x", and isfinite refuses "inf", "nan" and values that overflow,
// such as "1e999".
std::optional<double> parseNumber(const std::string& text)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())))
        return std::nullopt;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string quoted(const std::string& value)
{
    return " (got \"" + value + "\")";
}

// Splits at the first x of either case: "812x375" gives 812 and 375, while "812x375x2" fails
// because "375x2" is not a whole number. Both sides are bounded before the casts, so they fit an
// int, and nothing is stored unless both are good.
std::string parseScreen(HostOptions& options, const std::string& value)
{
    auto x = value.find_first_of("xX");
    auto width = x == std::string::npos ? std::nullopt : parseWhole(std::string_view(value).substr(0, x));
    auto height = x == std::string::npos ? std::nullopt : parseWhole(std::string_view(value).substr(x + 1));
    if (!width || !height || *width == 0 || *height == 0 || *width > kMaximumFrameSide || *height > kMaximumFrameSide)
        return "--screen expects WxH in points, e.g. 812x375" + quoted(value);
    options.screenWidth = static_cast<int>(*width);
    options.screenHeight = static_cast<int>(*height);
    return {};
}

std::string parseSafeArea(HostOptions& options, const std::string& value)
{
    double parts[4];
    std::stringstream stream(value);
    std::string part;
    int count = 0;
    while (std::getline(stream, part, ',')) {
        auto number = parseNumber(part);
        // The count is tested before the write below, so a fifth part is refused instead of
        // landing past the end of the array.
        if (count == 4 || !number || *number < 0)
            return "--safe-area expects T,L,B,R in points, e.g. 0,44,21,44" + quoted(value);
        parts[count++] = *number;
    }
    // getline yields no empty last part after a final comma, so "0,44,21,44," also counts four and
    // needs the second test. That test runs only with four parts read, when the value cannot be
    // empty.
    if (count != 4 || value.back() == ',')
        return "--safe-area expects T,L,B,R in points, e.g. 0,44,21,44" + quoted(value);
    options.safeArea = { parts[0], parts[1], parts[2], parts[3] };
    return {};
}

// A name's position in the array is its level, so the order must match the levels listed for
// HostOptions::logLevel. "Warning" and "2" both store 2.
std::string parseLogLevel(HostOptions& options, const std::string& value)
{
    static constexpr std::string_view kNames[] = { "debug", "info", "warning", "error", "always" };
    std::string lower;
    for (char c : value)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int level = 0; level < 5; ++level) {
        if (lower == kNames[level] || lower == std::to_string(level)) {
            options.logLevel = level;
            return {};
        }
    }
    return "--log-level expects debug, info, warning, error or always" + quoted(value);
}

// Splits at the first "=", so "a=b=c" gives key "a" and value "b=c", and "a=" keeps an empty
// value. Repeated keys are all appended; order decides between them later.
std::string parseStartOption(HostOptions& options, const std::string& value)
{
    auto equals = value.find('=');
    if (equals == std::string::npos || equals == 0)
        return "--option expects KEY=VALUE" + quoted(value);
    options.startOptions.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    return {};
}

std::string parseSetting(HostOptions& options, const std::string& value)
{
    auto equals = value.find('=');
    if (equals == std::string::npos || equals == 0)
        return "--setting expects KEY=VALUE" + quoted(value);
    options.settings.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    return {};
}

// Reads and parses the script while the options are parsed, so a bad script is reported before the
// run starts. Path and script are stored together only on success.
std::string parseDrive(HostOptions& options, const std::string& path)
{
    if (path.empty())
        return "--drive needs a non-empty value";
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "--drive cannot read the file" + quoted(path);
    std::ostringstream text;
    text << file.rdbuf();
    DriveScriptParse parsed = parseDriveScript(text.str());
    if (!parsed.ok())
        return "--drive" + quoted(path) + ": " + parsed.error;
    options.drivePath = path;
    options.drive = std::move(parsed.script);
    return {};
}

// Refuses an explicit empty value such as "--home=", since an empty field stands for an option
// that was not given. A repeated option overwrites the earlier value.
std::string requireText(std::string& field, std::string_view name, const std::string& value)
{
    if (value.empty())
        return std::string(name) + " needs a non-empty value";
    field = value;
    return {};
}

// Built on the first call and not changed afterwards, so the pointers findSpec returns stay valid.
// Row order is the order of the help text.
const std::vector<OptionSpec>& optionSpecs()
{
    static const std::vector<OptionSpec> specs = {
        { "--entry", true, [](HostOptions& o, const std::string& v) { return requireText(o.entry, "--entry", v); },
            "URL", "the game's entry page" },
        { "--bundle", true, [](HostOptions& o, const std::string& v) { return requireText(o.bundle, "--bundle", v); },
            "DIR", "the app bundle (default: the assembled one beside the program)" },
        { "--setting", true, parseSetting, "KEY=VALUE", "a value of the bundle's settings (repeatable)" },
        { "--home", true, [](HostOptions& o, const std::string& v) { return requireText(o.home, "--home", v); },
            "DIR", "the sandbox folder (default under $XDG_DATA_HOME)" },
        { "--headless", false, [](HostOptions& o, const std::string&) { o.headless = true; return std::string(); },
            "", "no window, even when a display is present" },
        { "--frames", true, [](HostOptions& o, const std::string& v) {
             auto n = parseWhole(v);
             // Zero is refused because the main loop's limit test would hold before the first
             // refresh.
             if (!n || *n == 0)
                 return "--frames expects a positive whole number" + quoted(v);
             o.frames = n;
             return std::string();
         },
            "N", "quit after N screen refreshes (60 a second)" },
        { "--seconds", true, [](HostOptions& o, const std::string& v) {
             auto s = parseNumber(v);
             if (!s || *s <= 0)
                 return "--seconds expects a positive number of seconds" + quoted(v);
             o.seconds = s;
             return std::string();
         },
            "S", "quit after S seconds" },
        { "--screen", true, parseScreen, "WxH", "screen size in points (default 812x375)" },
        { "--scale", true, [](HostOptions& o, const std::string& v) {
             auto s = parseNumber(v);
             if (!s || *s <= 0)
                 return "--scale expects a positive number of pixels per point" + quoted(v);
             o.scale = *s;
             return std::string();
         },
            "S", "pixels per point (default 2)" },
        { "--safe-area", true, parseSafeArea, "T,L,B,R", "safe-area insets in points (default 0,0,0,0)" },
        { "--snapshot", true, [](HostOptions& o, const std::string& v) { return requireText(o.snapshotPath, "--snapshot", v); },
            "PATH", "write the last presented frame there as PNG at exit" },
        { "--option", true, parseStartOption, "KEY=VALUE", "a start option (repeatable)" },
        { "--log-level", true, parseLogLevel, "LEVEL", "debug, info, warning, error or always" },
        { "--no-network", false, [](HostOptions& o, const std::string&) { o.noNetwork = true; return std::string(); },
            "", "the network starts unreachable" },
        { "--network-up-after", true, [](HostOptions& o, const std::string& v) {
             auto n = parseWhole(v);
             // Zero is allowed here: the network then comes up at the first refresh.
             if (!n)
                 return "--network-up-after expects a whole number of frames" + quoted(v);
             o.noNetwork = true;
             o.networkUpAfterFrames = n;
             return std::string();
         },
            "N", "the network starts unreachable and comes up after N frames" },
        { "--web-engine", true, [](HostOptions& o, const std::string& v) {
             // Checked here because the main loop takes every name other than "recording" for the
             // hosted engine.
             if (v != "hosted" && v != "recording")
                 return "--web-engine expects hosted or recording" + quoted(v);
             o.webEngine = v;
             return std::string();
         },
            "NAME", "what shows web pages: hosted (the web engine, default) or recording (no engine)" },
        { "--drive", true, parseDrive, "FILE", "play the taps, touches and typing of a drive script (JSON lines)" },
        { "--transcript", true, [](HostOptions& o, const std::string& v) { return requireText(o.transcriptPath, "--transcript", v); },
            "FILE", "record what a person would see as JSON lines" },
    };
    return specs;
}

const OptionSpec* findSpec(std::string_view name)
{
    for (const auto& spec : optionSpecs()) {
        if (spec.name == name)
            return &spec;
    }
    return nullptr;
}

// Checks that hold between options: the frame must fit in memory and the safe
// area must leave part of the screen.
std::string checkCombination(const HostOptions& options)
{
    // The scale is a double, so the products cannot overflow an int. A 9000 point side at scale 2
    // gives 18000 and is refused.
    if (options.screenWidth * options.scale > kMaximumFrameSide || options.screenHeight * options.scale > kMaximumFrameSide)
        return "--screen and --scale give a frame wider or taller than " + std::to_string(kMaximumFrameSide) + " pixels";
    if (options.scale * options.screenWidth < 1 || options.scale * options.screenHeight < 1)
        return "--screen and --scale give a frame smaller than one pixel";
    const EdgeInsets& inset = options.safeArea;
    // Insets that exactly fill a side are refused too: 406 left and 406 right on an 812 point
    // screen leave nothing.
    if (inset.left + inset.right >= options.screenWidth || inset.top + inset.bottom >= options.screenHeight)
        return "--safe-area leaves no room on the screen";
    return {};
}

// Pads the usage to column 30: "  --screen WxH" is 14 characters and gets 16 spaces. A usage that
// reaches the column still gets one space before its help.
std::string formatHelpLine(const std::string& usage, std::string_view help)
{
    constexpr size_t kColumn = 30;
    std::string line = "  " + usage;
    line.append(line.size() < kColumn ? kColumn - line.size() : 1, ' ');
    return line + std::string(help) + "\n";
}

} // namespace

HostOptionsParse parseHostOptions(const std::vector<std::string>& arguments)
{
    HostOptionsParse result;
    for (size_t i = 0; i < arguments.size() && result.ok(); ++i) {
        const std::string& argument = arguments[i];
        // Help has no table row, so it is matched here. The walk goes on, and a later bad argument
        // can still set an error beside helpRequested.
        if (argument == "--help" || argument == "-h") {
            result.helpRequested = true;
            continue;
        }
        // Only the first "=" separates name from value, so "--option=KEY=VALUE" passes "KEY=VALUE"
        // on whole. Without one, substr takes the entire argument as the name.
        auto equals = argument.find('=');
        std::string name = argument.substr(0, equals);
        const OptionSpec* spec = argument.starts_with("--") ? findSpec(name) : nullptr;
        if (!spec) {
            result.error = argument.starts_with("-") ? "unknown option " + name : "unexpected argument \"" + argument + "\"";
            break;
        }
        std::string value;
        if (equals != std::string::npos) {
            if (!spec->takesValue) {
                result.error = name + " takes no value";
                break;
            }
            value = argument.substr(equals + 1);
        } else if (spec->takesValue) {
            if (i + 1 == arguments.size()) {
                result.error = name + " needs a value";
                break;
            }
            // The next argument is consumed whatever it looks like, even with leading dashes, and
            // the index moves past it so it is not parsed as an option.
            value = arguments[++i];
        }
        result.error = spec->handle(result.options, value);
    }
    // Skipped when help was asked for, so a bad combination does not get in the way of it.
    if (result.ok() && !result.helpRequested)
        result.error = checkCombination(result.options);
    return result;
}

// A null entry becomes an empty string, which the other overload reports as an unexpected
// argument.
HostOptionsParse parseHostOptions(int argc, const char* const* argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i] ? argv[i] : "");
    return parseHostOptions(arguments);
}

// Options without a value leave a trailing space in the usage, which the padding absorbs. The line
// for help is added by hand because the table has none.
std::string hostOptionsHelp(std::string_view programName)
{
    std::string text = "Usage: " + std::string(programName) + " [options]\n\nOptions:\n";
    for (const auto& spec : optionSpecs())
        text += formatHelpLine(std::string(spec.name) + " " + std::string(spec.valueName), spec.help);
    text += formatHelpLine("--help", "this text");
    return text;
}

} // namespace host
