/*
 * Checks how packages get mounted at start, by plugins and by script, which paths scripts may
 * name, and how storage and picture saving behave. The fixture points the process-wide home
 * directory and file utilities at a temporary folder before the engine starts, and puts them back
 * afterwards. Package tests write a real zip, set the options that name it, call the loader, then
 * look at its effects: options, orientation, mounted files and log lines. Storage tests go through
 * eval and reopen the store to see what was kept.
 */
#include "engine/runtime/ScriptEngineTestSupport.h"
#include "support/TestFolder.h"

#include "engine/base/Base64.h"
#include "engine/files/FileUtils.h"
#include "engine/files/ZipFixture.h"
#include "engine/runtime/CoreObject.h"
#include "engine/storage/LocalStorage.h"
#include "os/foundation/Sandbox.h"
#include "os/ui/Application.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::testing {
namespace {

// Packages, localStorage and sessionStorage, in a sandbox and work directory
// of the test's own.
class CoreObjectPackageTest : public ScriptEngineTest {
protected:
    // The file utilities are shared by the whole process, so packages and settings of earlier
    // tests are cleared first. The work directory is set after the reset and before the engine
    // starts.
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        foundation::setHomeDirectory(home.path().string());
        FileUtils::shared().reset();
        FileUtils::shared().removeAllPackages();
        FileUtils::shared().setWorkDirectory((home.path() / "work").string());
        engine.init();
    }

    // Storage is closed while its folder is still the current home. The orientation and the home
    // directory outlive the fixture, so they are set back by hand.
    void TearDown() override
    {
        LocalStorage::close();
        FileUtils::shared().removeAllPackages();
        FileUtils::shared().reset();
        foundation::setHomeDirectory("");
        ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
        ScriptEngineTest::TearDown();
    }

    // A zip package in the Documents folder.
    std::string package(const std::string& name, const std::vector<test::ZipFixtureEntry>& entries)
    {
        const std::string path = foundation::documentsDirectory() + "/" + name;
        test::writeZip(path, entries);
        return path;
    }

    // Compares the whole line, including the level in front such as "ERROR:", so a message logged
    // at another level does not count.
    bool logged(const std::string& line) const
    {
        for (const std::string& text : logLines()) {
            if (text == line)
                return true;
        }
        return false;
    }

    TestFolder home;
};

TEST_F(CoreObjectPackageTest, EntryPackageSetsTheOrientationItsGameJsonAsks)
{
    struct Row {
        const char* orientation;
        const char* defaultOrientation;
        ui::InterfaceOrientation expected;
    };
    // "landscape" means landscape right, and the unknown "sideways" changes nothing. In the last
    // row the defaultOrientation option keeps game.json from deciding. That row must stay last,
    // since the loop never clears the option.
    const Row rows[] = {
        { "landscape", nullptr, ui::InterfaceOrientation::LandscapeRight },
        { "landscapeLeft", nullptr, ui::InterfaceOrientation::LandscapeLeft },
        { "landscapeRight", nullptr, ui::InterfaceOrientation::LandscapeRight },
        { "portrait", nullptr, ui::InterfaceOrientation::Portrait },
        { "sideways", nullptr, ui::InterfaceOrientation::PortraitUpsideDown },
        { "landscape", "1", ui::InterfaceOrientation::PortraitUpsideDown },
    };
    int index = 0;
    for (const Row& row : rows) {
        // Each package holds a game.json, so the previous one is unmounted to keep it from
        // answering for the next.
        FileUtils::shared().removeAllPackages();
        // No row asks for this orientation, so finding it afterwards proves that nothing was set.
        ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::PortraitUpsideDown);
        const std::string json = std::string("{\"deviceOrientation\":\"") + row.orientation + "\"}";
        // The running index gives each row a file of its own: game0.zip, game1.zip and so on.
        setOption("Entry", package("game" + std::to_string(index++) + ".zip", { { "game.json", json } }));
        if (row.defaultOrientation)
            setOption("defaultOrientation", row.defaultOrientation);
        CoreObject::loadEntryPackage();
        EXPECT_EQ(ui::Application::shared().statusBarOrientation(), row.expected) << row.orientation;
    }
}

TEST_F(CoreObjectPackageTest, EntryPackageFillsThePackHostPlaceholders)
{
    // The first marker is filled from "subpackagesurl" in game.json and the second from wx.gameId,
    // in both places where it occurs.
    const std::string entry = package("game.zip", { { "game.json", "{\"subpackagesurl\":\"https://cdn.test/sub\"}" } });
    const char* host = "{{JSON_SUBPACK_URL}}/{{GAME_ID}}/x/{{GAME_ID}}";
    setOption("Entry", entry);
    setOption("wx.gameId", "g42");
    setOption("wx.packHost", host);
    CoreObject::loadEntryPackage();
    EXPECT_EQ(getOptionString("wx.packHost"), "https://cdn.test/sub/g42/x/g42");

    // Without a game id its markers stay.
    clearOptions();
    // Clearing the options also dropped the game id and the filled-in host, so the entry and the
    // unfilled host are set again, but not the id.
    FileUtils::shared().removeAllPackages();
    setOption("Entry", entry);
    setOption("wx.packHost", host);
    CoreObject::loadEntryPackage();
    EXPECT_EQ(getOptionString("wx.packHost"), "https://cdn.test/sub/{{GAME_ID}}/x/{{GAME_ID}}");
}

TEST_F(CoreObjectPackageTest, EntryPackageFailuresAreLoggedAndChangeNothing)
{
    // No entry is set yet, so the path between the parentheses of the message is empty.
    CoreObject::loadEntryPackage();
    EXPECT_TRUE(logged("ERROR:load package() failed"));

    const std::string missing = foundation::documentsDirectory() + "/missing.zip";
    setOption("Entry", missing);
    // A game id is available, so the marker could be filled; it stays because a package that fails
    // to load ends the work before that.
    setOption("wx.packHost", "{{GAME_ID}}");
    setOption("wx.gameId", "g1");
    CoreObject::loadEntryPackage();
    EXPECT_TRUE(logged("ERROR:load package(" + missing + ") failed"));
    EXPECT_EQ(getOptionString("wx.packHost"), "{{GAME_ID}}");
}

TEST_F(CoreObjectPackageTest, PluginScriptRunsFromItsOwnPackage)
{
    setOption("wx.pluginPath", package("plugin.zip", { { "plugin.js", "var pluginLoaded = 'yes';" } }));
    CoreObject::loadPlugin(engine);
    EXPECT_EQ(eval("pluginLoaded"), "yes");
    // The time taken differs from run to run, so only the text around the number is compared.
    bool costLogged = false;
    for (const std::string& line : logLines())
        costLogged = costLogged || (line.starts_with("WARNING:load plugin cost ") && line.ends_with("ms"));
    EXPECT_TRUE(costLogged);
    // The plugin's package is not left mounted for the game.
    EXPECT_FALSE(FileUtils::shared().isFileExist("plugin.js"));
}

TEST_F(CoreObjectPackageTest, PluginFailuresAreLogged)
{
    CoreObject::loadPlugin(engine); // no option: nothing to do
    for (const std::string& line : logLines())
        EXPECT_EQ(line.find("plugin"), std::string::npos) << line;

    // This package mounts but has no plugin.js, so the failure concerns the script.
    const std::string withoutScript = package("other.zip", { { "readme.txt", "x" } });
    setOption("wx.pluginPath", withoutScript);
    CoreObject::loadPlugin(engine);
    EXPECT_TRUE(logged("ERROR:load plugin(" + withoutScript + ") failed"));

    // A missing package logs two lines, one for the package and one for the plugin that then
    // cannot run.
    const std::string missing = foundation::documentsDirectory() + "/none.zip";
    setOption("wx.pluginPath", missing);
    CoreObject::loadPlugin(engine);
    EXPECT_TRUE(logged("ERROR:load plugin package(" + missing + ") failed"));
    EXPECT_TRUE(logged("ERROR:load plugin(" + missing + ") failed"));
}

TEST_F(CoreObjectPackageTest, LoadArchiveMountsPackagesOfTheAppsOwnFoldersOnly)
{
    // A mounted package makes its entries visible under their own names, here "level1.json".
    const std::string good = package("assets.zip", { { "level1.json", "{}" } });
    EXPECT_EQ(eval("ostrel_native.loadArchive('" + good + "')"), "true");
    EXPECT_TRUE(FileUtils::shared().isFileExist("level1.json"));

    // The archive really exists at this place, so its refusal comes from the path check and not
    // from a missing file.
    const std::string outside = (home.path() / "outside.zip").string();
    test::writeZip(outside, { { "secret.json", "{}" } });
    const std::string escaping = foundation::documentsDirectory() + "/../outside.zip";
    for (const std::string& path : { outside, escaping, std::string("../outside.zip"), std::string("/etc/passwd") }) {
        EXPECT_EQ(eval("ostrel_native.loadArchive('" + path + "')"), "false") << path;
        EXPECT_TRUE(logged("ERROR:loadArchive: " + path + " is outside the app's folders")) << path;
    }
    // Looks for the entry itself, in case an archive was mounted although the call returned false.
    EXPECT_FALSE(FileUtils::shared().isFileExist("secret.json"));
}

TEST_F(CoreObjectPackageTest, ScriptPathsStayInTheAppsFolders)
{
    struct Row {
        std::string path;
        bool allowed;
    };
    const std::string work = FileUtils::shared().getWorkDirectory();
    // None of these files is created: the answer depends on the path alone. Relative paths count
    // from the work directory, so "game/../../a.zip" climbs out of it. The last row turns
    // ".../work/" into ".../work-other/a.zip", a sibling that a comparison of prefixes without the
    // slash would let through.
    const Row rows[] = {
        { "game/a.zip", true },
        { work + "cache/a.zip", true },
        { foundation::documentsDirectory() + "/a.zip", true },
        { getBundleResourcePath() + "/a.zip", true },
        { work + "../a.zip", false },
        { "game/../../a.zip", false },
        { "..", false },
        { "", false },
        { "/tmp/a.zip", false },
        { work.substr(0, work.size() - 1) + "-other/a.zip", false },
    };
    for (const Row& row : rows)
        EXPECT_EQ(CoreObject::isScriptPathAllowed(row.path), row.allowed) << row.path;
    // The preloadPath option adds its folder to the allowed ones, even though it lies outside the
    // sandbox.
    setOption("preloadPath", "/opt/preload");
    EXPECT_TRUE(CoreObject::isScriptPathAllowed("/opt/preload/a.zip"));
}

TEST_F(CoreObjectPackageTest, StorageFunctionsUseTheOpenGamesStores)
{
    // Before the game's storage is open every read is empty.
    EXPECT_EQ(eval("String(ostrel_native.localStorageGetItem('k')) + String(ostrel_native.sessionStorageGetItem('k'))"),
        "nullnull");

    LocalStorage::open("https://games.test/index.html");
    eval("ostrel_native.localStorageSetItem('score', '12');"
         "ostrel_native.sessionStorageSetItem('tab', 'a'); ostrel_native.sessionStorageSetItem('tab', 'b');"
         "ostrel_native.sessionStorageSetItem('gone', 'x'); ostrel_native.sessionStorageRemoveItem('gone')");
    // join() turns null into empty text, so "12||b|" means that the second and fourth values are
    // missing. The next check makes sure they are null and not empty strings. The tab value is "b"
    // because the second write replaced "a".
    EXPECT_EQ(eval("[ostrel_native.localStorageGetItem('score'), ostrel_native.localStorageGetItem('none'),"
                   " ostrel_native.sessionStorageGetItem('tab'), ostrel_native.sessionStorageGetItem('gone')].join('|')"),
        "12||b|");
    EXPECT_EQ(eval("ostrel_native.localStorageGetItem('none') === null && ostrel_native.sessionStorageGetItem('gone') === null"),
        "true");
    // One value goes by its key and the other by clearing its store, so both ways of deleting are
    // covered.
    eval("ostrel_native.localStorageRemoveItem('score'); ostrel_native.sessionStorageClear()");
    EXPECT_EQ(eval("String(ostrel_native.localStorageGetItem('score')) + String(ostrel_native.sessionStorageGetItem('tab'))"),
        "nullnull");
}

// Texts with every kind of UTF-16 a script can make: surrogates without a
// partner (high, low, at either end, reversed pairs), a proper pair, NUL and
// plain ASCII. Each is stored under a key that holds the same kinds.
constexpr const char* kExactTexts = R"JS(
var texts = ['x\ud800y', '\udc00', 'a\ud83d', '\ude00b', '\ude00\ud83d', 'pair \ud83d\ude00', 'nul\u0000end', 'plain', ''];
function keyOf(i) { return 'k' + i + texts[i]; }
function units(text) {
  return Array.prototype.map.call(text, function (c) { return c.charCodeAt(0).toString(16); }).join(' ');
}
// The texts read back under their keys, each as its UTF-16 units or "missing".
function readBack(store) {
  return texts.map(function (text, i) {
    var value = ostrel_native[store + 'GetItem'](keyOf(i));
    return value === null ? 'missing' : value === text ? 'same' : 'differs: ' + units(value);
  }).join('|');
}
void 0;
)JS";

TEST_F(CoreObjectPackageTest, StoredTextsComeBackExactlyWhateverUtf16TheyHold)
{
    ASSERT_EQ(eval(kExactTexts), "undefined");
    // One "same" for each of the nine texts, the empty one included.
    const std::string same = "same|same|same|same|same|same|same|same|same";
    // The option is set only for a non-empty name, so the loop covers localStorage both without
    // and with a database. The pass without it has to come first, because the option is not
    // cleared.
    for (const char* database : { "", "storage/local.db" }) {
        SCOPED_TRACE(database);
        if (*database)
            setOption("localStorageDb", database);
        LocalStorage::open("https://games.test/index.html");
        eval("texts.forEach(function (text, i) { ostrel_native.localStorageSetItem(keyOf(i), text);"
             " ostrel_native.sessionStorageSetItem(keyOf(i), text); })");
        EXPECT_EQ(eval("readBack('localStorage')"), same);
        EXPECT_EQ(eval("readBack('sessionStorage')"), same);
        // A later run reads what this one wrote.
        LocalStorage::close();
        LocalStorage::open("https://games.test/index.html");
        EXPECT_EQ(eval("readBack('localStorage')"), same);
        if (*database) {
            // The order of the keys is not part of the check, so both lists are sorted. The keys
            // pass through JSON here and must keep their lone surrogates and NUL as well.
            EXPECT_EQ(eval("JSON.parse(ostrel_native.localStorageGetItemKeyList()).keys.sort().join() ==="
                           " texts.map(function (t, i) { return keyOf(i); }).sort().join()"),
                "true");
        }
        // Removing and clearing find the same keys.
        eval("ostrel_native.localStorageRemoveItem(keyOf(0)); ostrel_native.sessionStorageRemoveItem(keyOf(0))");
        // Only the first text was removed, so only the first field of each result is looked at.
        EXPECT_EQ(eval("readBack('localStorage').split('|')[0] + readBack('sessionStorage').split('|')[0]"), "missingmissing");
        eval("ostrel_native.localStorageClear(); ostrel_native.sessionStorageClear()");
        EXPECT_EQ(eval("readBack('localStorage')"), "missing|missing|missing|missing|missing|missing|missing|missing|missing");
        LocalStorage::close();
        LocalStorage::open("https://games.test/index.html");
        EXPECT_EQ(eval("readBack('localStorage')"), "missing|missing|missing|missing|missing|missing|missing|missing|missing")
            << "the clear was kept";
        // Leaves nothing open, so the next pass opens its store with its own option.
        LocalStorage::close();
    }
}

TEST_F(CoreObjectPackageTest, SaveToFileHandsTheDecodedPictureToThePhotoAlbum)
{
    // The length is given because the data holds NULs: 8 signature bytes, 4 of chunk length and 4
    // of chunk name make 16. It is only the start of a PNG, which is enough to compare bytes.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const std::string url = "data:image/png;base64," + base64Encode(png.data(), png.size());
    // The name tries to climb out of its folder; the picture must land in the album all the same,
    // and no "outside" folder may appear.
    eval("ostrel_native.saveToFile('../../outside/shot.png', '" + url + "')");
    const std::filesystem::path album = std::filesystem::path(foundation::libraryDirectory()) / "PhotoAlbum";
    // Collecting the whole album lets one comparison check both that there is exactly one file and
    // that it holds the decoded bytes. If the album folder were missing, the iterator would throw
    // and the test would fail.
    std::vector<std::string> saved;
    for (const auto& file : std::filesystem::directory_iterator(album))
        saved.push_back(test::readBytes(file.path().string()));
    EXPECT_EQ(saved, std::vector<std::string> { png });
    EXPECT_FALSE(std::filesystem::exists(home.path() / "outside"));
}

} // namespace
} // namespace ostrel::testing
