/*
 * Checks how a settings lookup chooses between overrides and the JSON file in the main bundle. Two
 * temporary folders serve as bundles, and the test switches the process-wide bundle path between
 * them while it keeps the same Settings object, so values remembered from the first folder would
 * show up as errors.
 */
#include "os/foundation/Settings.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/FileIO.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace foundation {
namespace {

TEST(SettingsTest, OverridesAnswerBeforeTheBundleFileWhichIsReadAgainWhenTheBundleMoves)
{
    test::ScopedTempDir first("settings");
    test::ScopedTempDir second("settings");
    FileError error;
    ASSERT_TRUE(writeFileAtomically(first / Settings::kFileName, R"({"key": "first", "number": 3})", error));
    ASSERT_TRUE(writeFileAtomically(second / Settings::kFileName, R"({"key": "second"})", error));

    Settings settings;
    Bundle::setMainBundlePath(first.path());
    EXPECT_EQ(settings.stringForKey("key"), "first");
    // The value exists but is a number, and it is not converted to text; objectForKey returns it
    // as it is.
    EXPECT_EQ(settings.stringForKey("number"), "");
    EXPECT_EQ(settings.objectForKey("number"), 3);
    settings.setOverride("key", "override");
    EXPECT_EQ(settings.stringForKey("key"), "override");
    // A null override removes the entry, so the file's value shows again.
    settings.setOverride("key", nullptr);
    EXPECT_EQ(settings.stringForKey("key"), "first");

    Bundle::setMainBundlePath(second.path());
    EXPECT_EQ(settings.stringForKey("key"), "second");
    // The second file has no such key, so a leftover 3 would mean that the two files had been
    // merged.
    EXPECT_TRUE(settings.objectForKey("number").is_null());
    Bundle::setMainBundlePath("");
}

} // namespace
} // namespace foundation
