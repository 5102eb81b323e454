/*
 * Checks three separate helpers: cutting UTF-16 text without splitting a visible character,
 * passing console lines to an installed callback, and looking up the toolkit's translation of a
 * string for the preferred language. The last two work on process-wide state, so their tests put
 * back the callback or the language list when done. The translation test builds a small bundle on
 * disk, registers it once, and then changes only the preferred language between lookups.
 */
#include "engine/base/PlatformUtils.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/UserDefaults.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ostrel::testing::TestFolder;

// The index n counts UTF-16 units, not characters, and expected is the longest prefix that ends at
// or before n without splitting a cluster.
struct TruncateCase {
    std::u16string text;
    size_t n;
    std::u16string expected;
};

TEST(PlatformUtilsTest, TruncatesBeforeTheClusterHoldingUnitN)
{
    const std::u16string emoji = u"\U0001F600";            // a surrogate pair
    const std::u16string flag = u"\U0001F1E8\U0001F1F3";   // two regional indicators, one flag
    const std::u16string family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467"; // joined emoji
    const std::u16string accented = u"e\u0301";             // e + combining acute
    // In "a" + flag + "b" the flag takes units 1 to 4. With n = 4 the cut falls inside it and
    // leaves "a"; with n = 5 it falls on "b" and keeps the flag. The joined family takes 8 units,
    // so n = 6 drops all of it. An n at or past the end returns the whole text, and a first
    // cluster longer than n leaves nothing.
    const TruncateCase cases[] = {
        {u"hello", 3, u"hel"},
        {u"hello", 5, u"hello"},
        {u"hello", 9, u"hello"},
        {u"ab" + emoji, 2, u"ab"},
        {u"ab" + emoji, 3, u"ab"},
        {u"ab" + emoji, 4, u"ab" + emoji},
        {u"a" + flag + u"b", 2, u"a"},
        {u"a" + flag + u"b", 4, u"a"},
        {u"a" + flag + u"b", 5, u"a" + flag},
        {u"x" + family, 6, u"x"},
        {accented + u"x", 1, u""},
        {accented + u"x", 2, accented},
        {u"\u4E2D\u6587", 1, u"\u4E2D"},
        {u"", 0, u""},
        {u"abc", 0, u""},
    };
    for (const TruncateCase& c : cases) {
        EXPECT_EQ(ostrel::truncateToComposedCharacters(c.text, c.n), c.expected)
            << "text of " << c.text.size() << " units, n = " << c.n;
    }
}

TEST(PlatformUtilsTest, ConsoleLinesReachTheInstalledForwarder)
{
    ostrel::forwardConsoleLine("dropped: nothing is installed");
    std::vector<std::string> lines;
    // The line arrives as a view, so it is copied into a string to outlive the call.
    ostrel::setConsoleLineForwarder([&](std::string_view line) { lines.emplace_back(line); });
    ostrel::forwardConsoleLine("first");
    ostrel::forwardConsoleLine("\xE4\xB8\xAD");
    // An empty function uninstalls the callback, which must happen before the vector it refers to
    // goes away.
    ostrel::setConsoleLineForwarder({});
    ostrel::forwardConsoleLine("after removal");
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "\xE4\xB8\xAD"}));
}

// A stand-in for the toolkit's own bundle, with translations of "Cancel" for
// some of its localisation folders. Registered bundles stay for the process,
// so the folder does too.
const TestFolder& toolkitBundleFolder()
{
    static const TestFolder folder;
    return folder;
}

void registerToolkitBundle()
{
    // The static initialiser runs once per process, so later calls neither rewrite the files nor
    // register the bundle again.
    static const bool registered = [] {
        const TestFolder& folder = toolkitBundleFolder();
        folder.write("UIKit.bundle/Info.json", R"({"CFBundleIdentifier": "com.apple.UIKit"})");
        folder.write("UIKit.bundle/zh_CN.lproj/Localizable.strings", R"({"Cancel": "取消", "OK": "好"})");
        folder.write("UIKit.bundle/zh_TW.lproj/Localizable.strings", R"({"Cancel": "取消（繁）"})");
        folder.write("UIKit.bundle/French.lproj/Localizable.strings", R"({"Cancel": "Annuler"})");
        folder.write("UIKit.bundle/Japanese.lproj/Localizable.strings", R"({"Cancel": "キャンセル"})");
        folder.write("UIKit.bundle/pt-BR.lproj/Localizable.strings", R"({"Cancel": "Cancelar"})");
        foundation::Bundle::registerBundle((folder.path() / "UIKit.bundle").string());
        return true;
    }();
    (void)registered;
}

TEST(PlatformUtilsTest, UikitLocalizedStringFollowsPreferredLanguage)
{
    // The user's defaults live in a sandbox of the test's own; the languages
    // are registered defaults, so no file is written.
    static const TestFolder home;
    foundation::setHomeDirectory(home.path().string());
    foundation::UserDefaults& defaults = foundation::UserDefaults::standard();
    // Kept so that the last line can restore the list for other tests in this process.
    const nlohmann::json originalLanguages = defaults.objectForKey("AppleLanguages");

    // A registered bundle stays for the process, so this check applies only if nothing has
    // registered it yet, which may not hold when the test is repeated.
    if (!foundation::Bundle::bundleWithIdentifier("com.apple.UIKit")) {
        EXPECT_EQ(ostrel::uikitLocalizedString("Cancel"), "Cancel") << "no toolkit bundle: the key comes back";
    }
    registerToolkitBundle();

    struct Case {
        const char* language;
        const char* key;
        std::string expected;
    };
    // The folder name comes from the language: "zh-Hans-CN" reads zh_CN.lproj and "fr-FR" reads
    // French.lproj. If the folder or the key is missing, the key itself comes back, as for
    // "Missing" and "de-DE".
    const Case cases[] = {
        {"zh-Hans-CN", "Cancel", "取消"},
        {"zh-Hans-CN", "OK", "好"},
        {"zh-Hans-CN", "Missing", "Missing"},
        {"zh-Hant-TW", "Cancel", "取消（繁）"},
        {"fr-FR", "Cancel", "Annuler"},
        {"ja-JP", "Cancel", "キャンセル"},
        {"pt-BR", "Cancel", "Cancelar"}, // no mapping: the language names the folder
        {"en-US", "Cancel", "Cancel"},   // no English folder in the stand-in
        {"de-DE", "Cancel", "Cancel"},
    };
    for (const Case& c : cases) {
        // Each registration replaces the previous list. The second entry, "en", has no folder in
        // this bundle, so it cannot supply a translation by accident.
        defaults.registerDefaults({{"AppleLanguages", nlohmann::json::array({c.language, "en"})}});
        EXPECT_EQ(ostrel::uikitLocalizedString(c.key), c.expected) << c.language << " " << c.key;
    }
    defaults.registerDefaults({{"AppleLanguages", nlohmann::json::array()}});
    EXPECT_EQ(ostrel::uikitLocalizedString("Cancel"), "Cancel") << "no preferred language";
    defaults.registerDefaults({{"AppleLanguages", originalLanguages}});
}

} // namespace
