/*
 * Feeds argument lists to parseHostOptions and checks the result it hands back: parsed options
 * when ok() holds, an error text when it does not, and a flag when help was asked for. Tests
 * assert ok() first and print the error, so a rejected list stops the test before its options are
 * read. The error cases run from one table. The remaining tests cover the help text and the
 * overload that takes main's count and array.
 */
#include "os/host/HostOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

TEST(HostOptionsTest, DefaultsWithoutArguments)
{
    // The explicit vector type picks the overload that takes a list. Frames, seconds and log level
    // test as false when not given, which keeps "not given" apart from a level of 0, the value for
    // debug.
    auto parsed = parseHostOptions(std::vector<std::string> {});
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const HostOptions& options = parsed.options;
    EXPECT_EQ(options.screenWidth, 812);
    EXPECT_EQ(options.screenHeight, 375);
    EXPECT_EQ(options.scale, 2);
    EXPECT_EQ(options.safeArea, EdgeInsets {});
    EXPECT_FALSE(options.headless);
    EXPECT_FALSE(options.frames);
    EXPECT_FALSE(options.seconds);
    EXPECT_FALSE(options.logLevel);
    EXPECT_FALSE(options.noNetwork);
    EXPECT_TRUE(options.entry.empty());
    EXPECT_TRUE(options.home.empty());
    EXPECT_TRUE(options.snapshotPath.empty());
    EXPECT_TRUE(options.startOptions.empty());
    EXPECT_FALSE(parsed.helpRequested);
}

TEST(HostOptionsTest, GoodValuesAreStored)
{
    // Mixes the two ways to pass a value, "--home=/tmp/h" and "--entry" followed by its value, so
    // both go through one call.
    auto parsed = parseHostOptions({ "--entry", "http://localhost:8080/index.html", "--home=/tmp/h", "--headless",
        "--frames", "120", "--seconds", "2.5", "--screen", "375x812", "--scale", "3", "--safe-area", "44,0,34,0",
        "--snapshot", "out.png", "--log-level", "Info", "--network-up-after", "30", "--transcript", "t.jsonl" });
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const HostOptions& options = parsed.options;
    EXPECT_EQ(options.entry, "http://localhost:8080/index.html");
    EXPECT_EQ(options.home, "/tmp/h");
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.frames, 120u);
    EXPECT_EQ(options.seconds, 2.5);
    EXPECT_EQ(options.screenWidth, 375);
    EXPECT_EQ(options.screenHeight, 812);
    EXPECT_EQ(options.scale, 3);
    // The order is top, left, bottom, right, so "44,0,34,0" gives 44 at the top and 34 at the
    // bottom. The extra parentheses keep the commas in the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(options.safeArea, (EdgeInsets { 44, 0, 34, 0 }));
    EXPECT_EQ(options.snapshotPath, "out.png");
    EXPECT_EQ(options.transcriptPath, "t.jsonl");
    EXPECT_EQ(options.logLevel, 1);
    // Bringing the network up later implies starting without it.
    EXPECT_TRUE(options.noNetwork);
    EXPECT_EQ(options.networkUpAfterFrames, uint64_t(30));
}

TEST(HostOptionsTest, RepeatedStartOptionsKeepTheirOrder)
{
    // Only the first equals sign ends the option's name: "--option=jsConsole=true" carries the
    // value "jsConsole=true", which is then split into key and value. A repeated key adds another
    // entry instead of replacing the earlier one, and "empty=" is accepted with an empty value.
    auto parsed = parseHostOptions({ "--option", "runtime.mode=0", "--option=jsConsole=true", "--option", "runtime.mode=2",
        "--option", "empty=" });
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(parsed.options.startOptions,
        (std::vector<Pair> { { "runtime.mode", "0" }, { "jsConsole", "true" }, { "runtime.mode", "2" }, { "empty", "" } }));
}

TEST(HostOptionsTest, LogLevelsByNameAndNumber)
{
    // Names match whatever their case, and the numbers 0 to 4 stand for the same levels as the
    // names debug to always.
    const std::vector<std::pair<std::string, int>> cases = {
        { "debug", 0 }, { "INFO", 1 }, { "warning", 2 }, { "Error", 3 }, { "always", 4 }, { "0", 0 }, { "4", 4 },
    };
    for (const auto& [text, level] : cases) {
        auto parsed = parseHostOptions({ "--log-level", text });
        ASSERT_TRUE(parsed.ok()) << text << ": " << parsed.error;
        EXPECT_EQ(parsed.options.logLevel, level) << text;
    }
}

TEST(HostOptionsTest, BadArgumentsGiveAClearError)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string error; // a part of the expected message
    };
    // Some rows fail only when values are combined. Insets of 200 at top and bottom need 400
    // points, more than the default height of 375. A width of 10000 at scale 2 gives 20000 pixels,
    // over the limit of 16384. The default width of 812 at scale 0.0001 comes to about 0.08 of a
    // pixel. Other rows pin strict number parsing: "12abc" has trailing text, " 1" a leading
    // space, and "nan" is not a positive number.
    const std::vector<Case> cases = {
        { { "--bogus" }, "unknown option --bogus" },
        { { "-x" }, "unknown option -x" },
        { { "stray" }, "unexpected argument \"stray\"" },
        { { "--frames" }, "--frames needs a value" },
        { { "--frames", "0" }, "--frames expects a positive whole number" },
        { { "--frames", "-3" }, "--frames expects a positive whole number" },
        { { "--frames", "12abc" }, "--frames expects a positive whole number" },
        { { "--seconds", "0" }, "--seconds expects a positive number" },
        { { "--seconds", "nan" }, "--seconds expects a positive number" },
        { { "--seconds", " 1" }, "--seconds expects a positive number" },
        { { "--screen", "812" }, "--screen expects WxH" },
        { { "--screen", "812x" }, "--screen expects WxH" },
        { { "--screen", "0x375" }, "--screen expects WxH" },
        { { "--screen", "812x-375" }, "--screen expects WxH" },
        { { "--scale", "0" }, "--scale expects a positive number" },
        { { "--scale", "two" }, "--scale expects a positive number" },
        { { "--safe-area", "1,2,3" }, "--safe-area expects T,L,B,R" },
        { { "--safe-area", "1,2,3,4,5" }, "--safe-area expects T,L,B,R" },
        { { "--safe-area", "1,2,3," }, "--safe-area expects T,L,B,R" },
        { { "--safe-area", "0,-1,0,0" }, "--safe-area expects T,L,B,R" },
        { { "--safe-area", "200,0,200,0" }, "--safe-area leaves no room" },
        { { "--screen", "10000x100", "--scale", "2" }, "wider or taller than 16384 pixels" },
        { { "--scale", "0.0001" }, "smaller than one pixel" },
        { { "--option", "novalue" }, "--option expects KEY=VALUE" },
        { { "--option", "=value" }, "--option expects KEY=VALUE" },
        { { "--log-level", "loud" }, "--log-level expects debug, info, warning, error or always" },
        { { "--network-up-after", "soon" }, "--network-up-after expects a whole number" },
        { { "--headless=1" }, "--headless takes no value" },
        { { "--entry", "" }, "--entry needs a non-empty value" },
        { { "--snapshot=" }, "--snapshot needs a non-empty value" },
        { { "--transcript=" }, "--transcript needs a non-empty value" },
    };
    for (const auto& row : cases) {
        auto parsed = parseHostOptions(row.arguments);
        // Names the failing row in the message. The checks below are EXPECTs, so one bad row does
        // not hide those after it.
        std::string shown = ::testing::PrintToString(row.arguments);
        EXPECT_FALSE(parsed.ok()) << shown;
        // Looks for a part of the message, so wording around the pinned text can change without
        // breaking the table.
        EXPECT_NE(parsed.error.find(row.error), std::string::npos) << shown << " gave: " << parsed.error;
    }
}

TEST(HostOptionsTest, HelpIsReportedAndListsEveryOption)
{
    // Help is a flag on a successful parse, not an error, so valid options before it do no harm.
    auto parsed = parseHostOptions({ "--frames", "3", "--help" });
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_TRUE(parsed.helpRequested);
    std::string help = hostOptionsHelp("ostrel-player");
    EXPECT_NE(help.find("Usage: ostrel-player"), std::string::npos);
    // A new option has to be added to this list by hand, or nothing here notices that the help
    // leaves it out.
    for (const char* name : { "--entry", "--home", "--headless", "--frames", "--seconds", "--screen", "--scale", "--safe-area",
             "--snapshot", "--option", "--log-level", "--no-network", "--network-up-after", "--transcript", "--help" })
        EXPECT_NE(help.find(name), std::string::npos) << name;
}

TEST(HostOptionsTest, MainArgumentsSkipTheProgramName)
{
    const char* argv[] = { "ostrel-player", "--entry", "http://x/index.html", "--no-network" };
    // The count of 4 includes the program name. This array has no null pointer at its end, so the
    // parser has to stop by the count.
    auto parsed = parseHostOptions(4, argv);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_EQ(parsed.options.entry, "http://x/index.html");
    EXPECT_TRUE(parsed.options.noNetwork);
    // Starting without a network does not by itself schedule a moment for it to come up.
    EXPECT_FALSE(parsed.options.networkUpAfterFrames);
}

} // namespace
} // namespace host
