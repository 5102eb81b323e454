/*
 * Runs the program that builds the enciphered string table as a child process and reads the result
 * back with the channel's own reader. A run takes the plain JSON, the settings and an output path,
 * and each --set pair replaces the value of an existing entry.
 */
#include "channel/core/TarvoSDKStringUtil.h"

#include "ChannelTestSupport.h"

#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Puts the program's path before the arguments and returns what wait gives, which is 0 on success.
int runTool(const std::vector<std::string>& arguments, const std::string& errors)
{
    std::vector<std::string> command { TARVO_STRINGS_PROGRAM };
    command.insert(command.end(), arguments.begin(), arguments.end());
    testsupport::ChildProcess tool(command, errors);
    EXPECT_TRUE(tool.started());
    return tool.wait(60);
}

TEST(TarvoStringsTool, SetRewritesValuesSoTheServerCanBeAStandInOnAnyPort)
{
    channeltest::ChannelBundleScope bundle;
    const std::string source = std::string(OSTREL_SOURCE_DIR) + "/resources/channel/strings.json";
    const std::string settings = bundle.bundlePath() + "/Settings.json";
    const std::string table = bundle.bundlePath() + "/" + TarvoSDKStringUtil::kTableFileName;
    const std::string errors = bundle.homePath() + "/errors.txt";
    // The output replaces the bundle's own table. The second pair shows that only the first equals
    // sign separates key from value: TarvoSDKServerUrl2 gets /x=y/.
    ASSERT_EQ(runTool({ "--input", source, "--settings", settings, "--output", table, "--set",
                          "TarvoSDKServerUrl1=http://127.0.0.1:4321/cs", "--set", "TarvoSDKServerUrl2=/x=y/" },
                  errors),
        0);
    TarvoSDKStringUtil reader(bundle.bundlePath());
    EXPECT_EQ(reader.StrTarvoSDK("TarvoSDKServerUrl1"), "http://127.0.0.1:4321/cs");
    EXPECT_EQ(reader.StrTarvoSDK("TarvoSDKServerUrl2"), "/x=y/");
    // Comparing the whole table shows that the two replacements left all other entries as they
    // were.
    nlohmann::json expected = channeltest::sourceTable();
    expected["TarvoSDKServerUrl1"] = "http://127.0.0.1:4321/cs";
    expected["TarvoSDKServerUrl2"] = "/x=y/";
    EXPECT_EQ(reader.readTarvoSDKTxt(), expected);

    // A key the table lacks is a mistake of the caller: nothing is written.
    const std::string other = bundle.homePath() + "/other.txt";
    EXPECT_NE(runTool({ "--input", source, "--settings", settings, "--output", other, "--set", "TarvoSDKNoSuchKey=1" }, errors), 0);
    EXPECT_FALSE(std::filesystem::exists(other));
}

} // namespace
