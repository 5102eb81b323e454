#include "tools/standin-server/ImService.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace standin {
namespace {

// The program takes the IM service from the platform scenario's "im" object;
// a scenario without one runs no IM service, and a broken one stops the
// program with a reason.
TEST(ImServiceTest, ThePlatformScenarioGivesTheImServiceWhenItHasOne)
{
    test::TempFolder folder;
    const struct {
        const char* name;
        const char* content; // null: no file
        bool service;
        bool error;
    } rows[] = {
        { "with im", R"({"replies": {}, "im": {"secret": "s", "profiles": {"u": {"nickName": "n"}}}})", true, false },
        { "without im", R"({"replies": {}})", false, false },
        { "im no object", R"({"im": 5})", false, true },
        { "not json", "{", false, true },
        { "no file", nullptr, false, true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = row.content ? folder.write(std::string(row.name) + ".json", row.content).string()
                                             : (folder.path() / "missing.json").string();
        const ImServiceResult result = loadImService(path);
        EXPECT_EQ(result.service != nullptr, row.service);
        EXPECT_EQ(!result.error.empty(), row.error);
        if (result.service) {
            ASSERT_TRUE(result.service->profileOf("u"));
            EXPECT_EQ((*result.service->profileOf("u"))["nickName"], "n");
        }
    }
}

} // namespace
} // namespace standin
