/*
 * Checks how Bundle reads Info.json, finds resources and localized strings beneath its folder, and
 * is looked up by identifier or as the main bundle. The fixture builds one App folder holding a
 * nested Sdk.bundle and two string tables, with a file outside it and a link leading out, and most
 * tests load that folder. Registration and the main bundle path are set through static functions,
 * so their effect is not tied to one Bundle object.
 */
#include "os/foundation/Bundle.h"

#include "os/foundation/SystemLog.h"

#include "TestSupport.h"

#include <filesystem>

namespace foundation {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::ScopedTempDir;
using test::writeTextFile;

class BundleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeTextFile(m_temp / "App/Info.json", R"({"CFBundleIdentifier": "com.example.app", "Count": 3})");
        writeTextFile(m_temp / "App/icon.png", "png");
        writeTextFile(m_temp / "App/Sdk.bundle/images/close.png", "png");
        writeTextFile(m_temp / "App/Sdk.bundle/Info.json", R"({"CFBundleIdentifier": "com.example.sdk"})");
        // The number entry is not text, which gives localizedString a value it has to pass over.
        writeTextFile(m_temp / "App/Localizable.strings", R"({"ok": "好的", "number": 5})");
        writeTextFile(m_temp / "App/Sdk.strings", R"({"ok": "OK from the SDK"})");
        // Lies beside App, so the refusal rows aim at a file that exists and not merely at a
        // missing one.
        writeTextFile(m_temp / "secret.txt", "outside");
        // Points at the folder above App, so link/secret.txt reaches the outside file without any
        // "..".
        fs::create_directory_symlink(m_temp.path(), m_temp / "App/link");
    }

    // Dereferences the optional unchecked and so relies on SetUp having made the App folder.
    Bundle load() const { return *Bundle::bundleWithPath(m_temp / "App"); }

    ScopedTempDir m_temp;
};

TEST_F(BundleTest, InfoDictionaryComesFromInfoJson)
{
    Bundle bundle = load();
    EXPECT_EQ(bundle.bundleIdentifier(), "com.example.app");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("Count"), 3);
    EXPECT_TRUE(bundle.objectForInfoDictionaryKey("Missing").is_null());
    EXPECT_EQ(bundle.infoDictionary().size(), 2u);
    EXPECT_EQ(bundle.resourcePath(), m_temp / "App");
}

TEST_F(BundleTest, ResourcesAreFoundInsideTheBundle)
{
    struct Row {
        const char* name;
        const char* type;
        std::optional<std::string> expectedRelative;
    };
    // An empty type means the name already carries its extension. A folder counts as a resource,
    // and a leading "./" is gone from the path returned.
    const Row rows[] = {
        { "icon", "png", "icon.png" },
        { "icon.png", "", "icon.png" },
        { "Sdk.bundle/images/close", "png", "Sdk.bundle/images/close.png" },
        { "./icon", "png", "icon.png" },
        { "Sdk", "bundle", "Sdk.bundle" },
        { "missing", "png", std::nullopt },
        { "icon", "jpg", std::nullopt },
    };
    Bundle bundle = load();
    for (const auto& row : rows) {
        auto expected = row.expectedRelative ? std::optional(m_temp / ("App/" + *row.expectedRelative)) : std::nullopt;
        EXPECT_EQ(bundle.pathForResource(row.name, row.type), expected) << row.name << " . " << row.type;
    }
}

TEST_F(BundleTest, ResourceNamesThatLeadOutOfTheBundleAreRefused)
{
    struct Row {
        std::string name;
        const char* type;
    };
    // The escapes sit at the start, in the middle, in an absolute path and in the type.
    // "Sdk.bundle/../../secret" goes down one folder and up two, ending beside App; an empty name
    // with an empty type is refused as well.
    const Row rows[] = {
        { "../secret", "txt" },
        { "Sdk.bundle/../../secret", "txt" },
        { m_temp / "secret", "txt" },
        { "/etc/hostname", "" },
        { "icon", "png/../../secret.txt" },
        { "link/secret", "txt" }, // a symbolic link inside the bundle that leads out
        { "", "" },
    };
    Bundle bundle = load();
    for (const auto& row : rows) {
        // A missing resource also gives nullopt, so only the log line tells a refusal from an
        // absence. A capture per row keeps an earlier row's line from counting.
        SystemLogCapture log;
        EXPECT_EQ(bundle.pathForResource(row.name, row.type), std::nullopt) << row.name << " . " << row.type;
        EXPECT_TRUE(log.contains("refused")) << row.name << " . " << row.type;
    }
}

TEST_F(BundleTest, MissingOrMalformedInfoGivesAnEmptyDictionaryAndOneLogLine)
{
    struct Row {
        const char* what;
        std::optional<std::string> infoText;
    };
    // nullopt writes no file, while "" writes an empty one. "[1, 2]" parses as JSON but has no
    // keys to look up.
    const Row rows[] = {
        { "missing", std::nullopt },
        { "not JSON", "{\"CFBundleIdentifier\": " },
        { "not an object", "[1, 2]" },
        { "empty", "" },
    };
    for (const auto& row : rows) {
        ScopedTempDir folder;
        if (row.infoText)
            writeTextFile(folder / "Info.json", *row.infoText);

        SystemLogCapture log;
        auto bundle = Bundle::bundleWithPath(folder.path());

        ASSERT_TRUE(bundle) << row.what;
        EXPECT_EQ(bundle->infoDictionary(), nlohmann::json::object()) << row.what;
        EXPECT_EQ(bundle->bundleIdentifier(), "") << row.what;
        // Counted after both getters have run, so reading the empty dictionary adds no further
        // line.
        EXPECT_EQ(log.lines().size(), 1u) << row.what;
    }
}

TEST_F(BundleTest, LocalizedStringFallsBackToValueThenKey)
{
    Bundle bundle = load();
    // An empty table name selects Localizable.strings; "Sdk" selects Sdk.strings, where the same
    // key has another text.
    EXPECT_EQ(bundle.localizedString("ok", "fallback", ""), "好的");
    EXPECT_EQ(bundle.localizedString("ok", "fallback", "Sdk"), "OK from the SDK");
    EXPECT_EQ(bundle.localizedString("missing", "fallback", ""), "fallback");
    EXPECT_EQ(bundle.localizedString("missing", "", ""), "missing");
    EXPECT_EQ(bundle.localizedString("number", "not a string", ""), "not a string");
    EXPECT_EQ(bundle.localizedString("ok", "no such table", "Absent"), "no such table");
}

TEST_F(BundleTest, RegisteredBundlesAreFoundByIdentifier)
{
    // A folder that does not exist gives no bundle, unlike an existing folder without Info.json,
    // which gives an empty one.
    EXPECT_EQ(Bundle::bundleWithPath(m_temp / "Nowhere"), std::nullopt);
    EXPECT_EQ(Bundle::bundleWithIdentifier("com.example.never-registered"), nullptr);

    // The identifier used below comes from the nested bundle's own Info.json; App is not loaded
    // here.
    Bundle::registerBundle(m_temp / "App/Sdk.bundle");
    const Bundle* found = Bundle::bundleWithIdentifier("com.example.sdk");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->resourcePath(), m_temp / "App/Sdk.bundle");
    EXPECT_EQ(found->pathForResource("images/close", "png"), m_temp / "App/Sdk.bundle/images/close.png");
}

TEST_F(BundleTest, MainBundleComesFromTheEnvironmentElseTheBuildResources)
{
    ScopedEnv env;
    env.set("GAME_CLIENT_BUNDLE", m_temp / "App");
    // The empty path makes no choice of its own and leaves the variable to decide. It is passed
    // again after each change of the variable, before mainBundle() is asked.
    Bundle::setMainBundlePath("");
    EXPECT_EQ(Bundle::mainBundle().bundleIdentifier(), "com.example.app");
    // The addresses are compared: the main bundle is found by identifier as the same object,
    // without a registerBundle call here.
    EXPECT_EQ(Bundle::bundleWithIdentifier("com.example.app"), &Bundle::mainBundle());

    env.unset("GAME_CLIENT_BUNDLE");
    Bundle::setMainBundlePath("");
    const Bundle& main = Bundle::mainBundle();
    EXPECT_EQ(main.resourcePath(), OSTREL_SOURCE_DIR "/resources");
    EXPECT_EQ(main.bundleIdentifier(), "com.hovane.gameclient");
    EXPECT_EQ(main.objectForInfoDictionaryKey("CFBundleShortVersionString"), "1.0.0");
}

} // namespace
} // namespace foundation
