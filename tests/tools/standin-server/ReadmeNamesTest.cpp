// The README is the manual of the programs: every option the host programs
// and the stand-in server accept, and every control path the stand-in
// serves, must be named there. The names are read from the sources that
// accept them, so a new option or control path without a line in the README
// fails here.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readSource(const std::string& relative)
{
    std::ifstream in(std::filesystem::path(OSTREL_SOURCE_DIR) / relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every first capture group of the pattern in the text, in order, once.
std::vector<std::string> capturedNames(const std::string& text, const std::string& pattern)
{
    std::vector<std::string> names;
    std::set<std::string> seen;
    const std::regex expression(pattern);
    for (auto match = std::sregex_iterator(text.begin(), text.end(), expression); match != std::sregex_iterator();
         ++match) {
        if (seen.insert((*match)[1].str()).second)
            names.push_back((*match)[1].str());
    }
    return names;
}

// The README from its stand-in section on, where the control paths live.
std::string readmeSection(const std::string& readme, const std::string& heading)
{
    const size_t start = readme.find("\n## " + heading + "\n");
    if (start == std::string::npos)
        return {};
    const size_t end = readme.find("\n## ", start + 1);
    return readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

struct ControlSource {
    const char* file;
    const char* prefix; // as the README's control table writes it
};

} // namespace

TEST(ReadmeNamesTest, EveryProgramOptionIsDocumented)
{
    const std::string readme = readSource("README.md");
    ASSERT_FALSE(readme.empty());
    struct Source {
        const char* file;
        const char* pattern;
    };
    const Source sources[] = {
        { "os/host/HostOptions.cpp", R"re(\{ "(--[a-z-]+)", (?:true|false),)re" },
        { "tools/standin-server/Options.cpp", R"re(name == "(--[a-z-]+)")re" },
    };
    for (const Source& source : sources) {
        const std::vector<std::string> options = capturedNames(readSource(source.file), source.pattern);
        EXPECT_GE(options.size(), 5u) << source.file << ": the pattern no longer finds the options";
        for (const std::string& option : options)
            EXPECT_NE(readme.find("`" + option), std::string::npos) << option << " of " << source.file;
    }
}

TEST(ReadmeNamesTest, EveryControlPathIsInTheStandinSection)
{
    const std::string section = readmeSection(readSource("README.md"), "Stand-in server");
    ASSERT_FALSE(section.empty()) << "no \"## Stand-in server\" section";
    const ControlSource sources[] = {
        { "tools/standin-server/ChannelService.cpp", "" },
        { "tools/standin-server/PlatformService.cpp", "platform/" },
        { "tools/standin-server/ImService.cpp", "im/" },
        { "tools/standin-server/TrtcRoomService.cpp", "trtc/" },
    };
    size_t total = 0;
    for (const ControlSource& source : sources) {
        const std::vector<std::string> paths = capturedNames(readSource(source.file), R"re(subPath == "([A-Za-z-]+)")re");
        total += paths.size();
        for (const std::string& path : paths) {
            const std::string named = std::string(source.prefix) + path;
            EXPECT_NE(section.find(" `" + named + "` |"), std::string::npos) << named << " of " << source.file;
        }
    }
    EXPECT_GE(total, 25u) << "the pattern no longer finds the control paths";
}

TEST(ReadmeNamesTest, EveryScenarioObjectIsInTheStandinSection)
{
    const std::string section = readmeSection(readSource("README.md"), "Stand-in server");
    ASSERT_FALSE(section.empty());
    // The top-level objects of the shipped scenarios.
    const std::string scenarios[] = {
        readSource("tools/standin-server/scenarios/platform-default.json"),
        readSource("tools/standin-server/data/channel-scenario.json"),
    };
    for (const std::string& scenario : scenarios) {
        const std::vector<std::string> keys = capturedNames(scenario, R"re(\n  "([A-Za-z]+)":)re");
        EXPECT_GE(keys.size(), 4u);
        for (const std::string& key : keys)
            EXPECT_NE(section.find("`" + key + "`"), std::string::npos) << key;
    }
}

// A table row is read at a glance; longer explanations go into the text
// under the table.
TEST(ReadmeNamesTest, TableCellsStayShort)
{
    std::istringstream readme(readSource("README.md"));
    std::string line;
    int number = 0;
    while (std::getline(readme, line)) {
        ++number;
        if (!line.starts_with("|"))
            continue;
        size_t start = 1;
        for (size_t bar = line.find('|', start); bar != std::string::npos; bar = line.find('|', start)) {
            EXPECT_LE(bar - start, 400u) << "README line " << number << ": " << line.substr(start, 60) << "…";
            start = bar + 1;
        }
    }
}
