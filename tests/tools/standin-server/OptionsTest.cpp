/*
 * Runs parseOptions over argument lists and checks both parts of its result. A readable command
 * line fills the optional options; a refused one leaves it empty and puts the reason in error. One
 * test reads a short and a full command line, the other walks a table of refused ones.
 */
#include "tools/standin-server/Options.h"

#include <gtest/gtest.h>

namespace standin {
namespace {

TEST(Options, ReadsEveryOptionWithDefaultsForTheRest)
{
    const OptionsResult minimal = parseOptions({"--root", "game"});
    // Stops here when parsing failed, since the lines below dereference options.
    ASSERT_TRUE(minimal.options) << minimal.error;
    EXPECT_EQ(minimal.options->root, "game");
    EXPECT_EQ(minimal.options->port, 0);
    EXPECT_EQ(minimal.options->resourcePrefix, "/");
    EXPECT_EQ(minimal.options->cacheControl, "no-cache");
    EXPECT_TRUE(minimal.options->portFile.empty());
    EXPECT_FALSE(minimal.options->quiet);

    const OptionsResult full = parseOptions({"--port", "8123", "--quiet", "--root", "/srv/game", "--port-file", "p.txt",
        "--resource-prefix", "/game/", "--cache-control", "max-age=60"});
    ASSERT_TRUE(full.options) << full.error;
    EXPECT_EQ(full.options->port, 8123);
    EXPECT_EQ(full.options->root, "/srv/game");
    EXPECT_EQ(full.options->portFile, "p.txt");
    EXPECT_EQ(full.options->resourcePrefix, "/game/");
    EXPECT_EQ(full.options->cacheControl, "max-age=60");
    EXPECT_TRUE(full.options->quiet);
}

TEST(Options, RejectsBadCommandLinesWithAReason)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* reasonPart;
    };
    // reasonPart is a piece of text the error must contain, not the whole message. {"--port", "0"}
    // fails for the absent --root, 65536 is one above the highest TCP port, 80x has text after its
    // digits, and a resource prefix needs a slash at both ends.
    const Case cases[] = {
        {{}, "--root"},
        {{"--port", "0"}, "--root"},
        {{"--root"}, "needs a value"},
        {{"--root", "g", "--port", "65536"}, "--port"},
        {{"--root", "g", "--port", "-1"}, "--port"},
        {{"--root", "g", "--port", "80x"}, "--port"},
        {{"--root", "g", "--port", ""}, "--port"},
        {{"--root", "g", "--resource-prefix", "game/"}, "--resource-prefix"},
        {{"--root", "g", "--resource-prefix", "/game"}, "--resource-prefix"},
        {{"--root", "g", "--verbose"}, "--verbose"},
        {{"--root", "g", "extra"}, "extra"},
        {{"--root", "g", "--state", "s.json"}, "--state"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& argument : c.arguments)
            line += argument + " ";
        // Names the arguments of the row in each failure message, as all rows share the checks
        // below.
        SCOPED_TRACE(line);
        const OptionsResult result = parseOptions(c.arguments);
        EXPECT_FALSE(result.options);
        EXPECT_NE(result.error.find(c.reasonPart), std::string::npos) << result.error;
    }
}

} // namespace
} // namespace standin
