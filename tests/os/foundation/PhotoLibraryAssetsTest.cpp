/*
 * Tests reading from the photo library: which album files count as assets, how they are found
 * again by name or by reference address, how authorisation is answered, and how an asset's bytes
 * are delivered. The fixture points the home directory at a temporary folder and creates the album
 * there, and the tests fill it with small files. Access is steered by overriding a setting, and
 * answers to access requests need the main run loop to turn. Data requests report from another
 * thread, so a small collector gathers their callbacks under a lock and the test waits on it
 * before looking. The library and the settings are shared objects, so what a test changes in them
 * has to be put back.
 */
#include "os/foundation/PhotoLibrary.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/Settings.h"

#include "TestSupport.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace foundation {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ScopedTempDir;

// What one data request delivered, gathered from the worker thread.
struct DataDelivery {
    // Guards the fields below while callbacks may still arrive.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<uint8_t>> pieces;
    std::vector<std::string> completions;
    bool pieceAfterCompletion = false;

    // The callbacks keep a pointer to this object, so it must outlive the request. Call wait()
    // before letting it go out of scope.
    void request(const PhotoAssetResource& resource)
    {
        PhotoLibrary::shared().requestDataForAssetResource(
            resource, {},
            [this](const std::vector<uint8_t>& piece) {
                std::lock_guard lock(mutex);
                // Once set, the flag stays set, so one late piece is remembered whatever follows
                // it.
                pieceAfterCompletion = pieceAfterCompletion || !completions.empty();
                pieces.push_back(piece);
            },
            [this](const std::string& error) {
                std::lock_guard lock(mutex);
                // An empty text means success, so completions are counted by entries and not by
                // their content.
                completions.push_back(error);
                changed.notify_all();
            });
    }
    // Waits for the completion, then a little longer for a second one that
    // must not come.
    void wait()
    {
        std::unique_lock lock(mutex);
        // The predicate is checked before sleeping, so a completion that came before this call is
        // not missed. After 30 seconds the check fails but the test goes on.
        EXPECT_TRUE(changed.wait_for(lock, 30s, [&] { return !completions.empty(); }));
        // Running into this timeout is the normal case, so the result is ignored. A second
        // completion shows up in the tests' own comparison of the list.
        changed.wait_for(lock, 50ms, [&] { return completions.size() > 1; });
    }
    // Reads the pieces without taking the lock, so it belongs after wait().
    std::vector<uint8_t> joined()
    {
        std::vector<uint8_t> all;
        for (const auto& piece : pieces)
            all.insert(all.end(), piece.begin(), piece.end());
        return all;
    }
};

class PhotoLibraryAssetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The home must be set first, because the next line asks for the album's path and creates
        // that folder.
        setHomeDirectory(m_temp.path());
        fs::create_directories(PhotoLibrary::albumDirectory());
    }
    void TearDown() override
    {
        // Piece size, remembered authorisation and overrides live in shared objects and would
        // otherwise reach the next test.
        PhotoLibrary::shared().setDataPieceSize(PhotoLibrary::kDefaultDataPieceSize);
        PhotoLibrary::shared().resetAuthorizationForTesting();
        Settings::shared().removeAllOverrides();
        setHomeDirectory("");
    }

    static std::string put(const std::string& name, const std::string& contents)
    {
        const std::string path = PhotoLibrary::albumDirectory() + "/" + name;
        // The stream is a temporary that closes at the end of this statement, so the contents are
        // written out before the path is returned.
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    ScopedTempDir m_temp;
};

TEST_F(PhotoLibraryAssetsTest, PicturesAndVideosOfTheAlbumAreItsAssets)
{
    // Created out of order on purpose: the assets are expected sorted by name, as a.jpg, b.MOV,
    // c.mp4.
    put("b.MOV", "movie");
    put("a.jpg", "jpeg");
    put("c.mp4", "movie");
    put("notes.txt", "text");
    fs::create_directories(PhotoLibrary::albumDirectory() + "/folder.png");
    std::ofstream(m_temp / "Library/outside.png") << "outside";

    const std::vector<PhotoAsset> assets = PhotoLibrary::shared().fetchAssets();
    // The text file, the folder named like a picture and the picture outside the album are left
    // out. The check is fatal because the indexing below needs three entries.
    ASSERT_EQ(assets.size(), 3u);
    EXPECT_EQ(assets[0].localIdentifier, "a.jpg");
    EXPECT_EQ(assets[0].mediaType, PhotoAssetMediaType::Image);
    EXPECT_EQ(assets[1].localIdentifier, "b.MOV");
    EXPECT_EQ(assets[1].mediaType, PhotoAssetMediaType::Video);
    EXPECT_EQ(assets[2].mediaType, PhotoAssetMediaType::Video);
    EXPECT_EQ(assets[1].path, PhotoLibrary::albumDirectory() + "/b.MOV");

    const std::vector<PhotoAssetResource> resources = PhotoLibrary::assetResources(assets[1]);
    ASSERT_EQ(resources.size(), 1u);
    EXPECT_EQ(resources[0].originalFilename, "b.MOV");
    EXPECT_EQ(resources[0].path, assets[1].path);

    // Only plain names of the album's own files identify an asset.
    for (const char* identifier : { "a.jpg", "../outside.png", "folder.png", "notes.txt", "", "..", "missing.png" }) {
        SCOPED_TRACE(identifier);
        // Compares two booleans, so a.jpg must be found and the other six identifiers must not.
        EXPECT_EQ(PhotoLibrary::shared().assetWithLocalIdentifier(identifier).has_value(), std::string(identifier) == "a.jpg");
    }

    // The older library's addresses name the same assets.
    EXPECT_EQ(PhotoLibrary::referenceURL(assets[1]), "assets-library://asset/asset.MOV?id=b&ext=MOV");
    struct Reference {
        const char* url;
        const char* asset; // null: none
    };
    // The query decides the match: id=b with ext=MOV means b.MOV, in either parameter order.
    // Letter case of the extension counts, so ext=mov finds nothing, while the name in the path
    // does not matter: asset.JPG still leads to a.jpg. A missing ext, another scheme, or an id
    // that climbs out of the album, plain or percent-encoded, gives no asset.
    const Reference references[] = {
        { "assets-library://asset/asset.MOV?id=b&ext=MOV", "b.MOV" },
        { "assets-library://asset/asset.JPG?ext=jpg&id=a", "a.jpg" },
        { "assets-library://asset/asset.MOV?id=b&ext=mov", nullptr },
        { "assets-library://asset/asset.png?id=../outside&ext=png", nullptr },
        { "assets-library://asset/asset.png?id=..%2Foutside&ext=png", nullptr },
        { "assets-library://asset/asset.MOV?id=b", nullptr },
        { "file:///x?id=b&ext=MOV", nullptr },
    };
    for (const Reference& r : references) {
        SCOPED_TRACE(r.url);
        const std::optional<PhotoAsset> found = PhotoLibrary::shared().assetForReferenceURL(r.url);
        // Turning a missing asset into "none" on both sides lets one comparison cover found and
        // not found.
        EXPECT_EQ(found ? found->localIdentifier : "none", r.asset ? r.asset : "none");
    }

    // A removed file leaves its asset without resources.
    fs::remove(assets[1].path);
    EXPECT_TRUE(PhotoLibrary::assetResources(assets[1]).empty());
}

TEST_F(PhotoLibraryAssetsTest, AuthorisationIsTheSettingAndAnUnaskedUserSaysYes)
{
    // The status is what the library reports before asking, the answer is what the request then
    // delivers. They differ only in the row without a setting.
    struct Case {
        const char* setting; // null: not set
        PhotoAuthorizationStatus status;
        PhotoAuthorizationStatus answer;
    };
    const Case cases[] = {
        { nullptr, PhotoAuthorizationStatus::NotDetermined, PhotoAuthorizationStatus::Authorized },
        { "authorized", PhotoAuthorizationStatus::Authorized, PhotoAuthorizationStatus::Authorized },
        { "limited", PhotoAuthorizationStatus::Limited, PhotoAuthorizationStatus::Limited },
        { "denied", PhotoAuthorizationStatus::Denied, PhotoAuthorizationStatus::Denied },
        { "restricted", PhotoAuthorizationStatus::Restricted, PhotoAuthorizationStatus::Restricted },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "not set");
        // Forgets a yes remembered from an earlier round, so that each row starts unasked.
        PhotoLibrary::shared().resetAuthorizationForTesting();
        // A null value stands for a setting that is not there, which the first row expects to read
        // as NotDetermined.
        Settings::shared().setOverride(PhotoLibrary::kAuthorizationSetting, c.setting ? nlohmann::json(c.setting) : nullptr);
        EXPECT_EQ(PhotoLibrary::shared().authorizationStatus(), c.status);
        std::optional<PhotoAuthorizationStatus> answer;
        PhotoLibrary::shared().requestAuthorization([&](PhotoAuthorizationStatus status) { answer = status; });
        EXPECT_FALSE(answer) << "the answer comes on a later turn";
        // The callback writes to a local of this round, so the loop has to deliver it before the
        // round ends.
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return answer.has_value(); }, 10s));
        EXPECT_EQ(answer, c.answer);
        // A user who said yes once is asked no more.
        if (!c.setting) {
            EXPECT_EQ(PhotoLibrary::shared().authorizationStatus(), PhotoAuthorizationStatus::Authorized);
        }
    }
}

TEST_F(PhotoLibraryAssetsTest, DataArrivesInPiecesInOrderThenCompletesOnce)
{
    Settings::shared().setOverride(PhotoLibrary::kAuthorizationSetting, "authorized");
    const std::string contents = "0123456789";
    // The comma operator runs put() first and then yields the name, so the file exists before the
    // lookup.
    const auto asset = PhotoLibrary::shared().assetWithLocalIdentifier((put("clip.MOV", contents), "clip.MOV"));
    ASSERT_TRUE(asset);
    // Ten bytes in pieces of four arrive as 4, 4 and 2, hence three pieces with a last one of two
    // bytes.
    PhotoLibrary::shared().setDataPieceSize(4);
    DataDelivery delivery;
    delivery.request(PhotoLibrary::assetResources(*asset).at(0));
    delivery.wait();
    ASSERT_EQ(delivery.pieces.size(), 3u);
    EXPECT_EQ(delivery.pieces[2].size(), 2u);
    EXPECT_EQ(delivery.joined(), std::vector<uint8_t>(contents.begin(), contents.end()));
    // Exactly one entry, and an empty one: completed once, without an error.
    EXPECT_EQ(delivery.completions, std::vector<std::string> { "" });
    EXPECT_FALSE(delivery.pieceAfterCompletion);
}

TEST_F(PhotoLibraryAssetsTest, RefusedAccessOrAMissingFileCompletesWithAnErrorAndNoData)
{
    put("clip.MOV", "movie");
    // Looked up while the file exists and before access is overridden, so what fails below is the
    // data request and not the search for the asset.
    const PhotoAssetResource resource = PhotoLibrary::assetResources(*PhotoLibrary::shared().assetWithLocalIdentifier("clip.MOV")).at(0);
    struct Case {
        const char* answer;
        bool fileRemoved;
    };
    // The refused rows still have their file, and the limited row has access but no file, so each
    // failure has one cause. The row that removes the file comes last because nothing puts it
    // back.
    for (const Case& c : { Case { "denied", false }, Case { "restricted", false }, Case { "limited", true } }) {
        SCOPED_TRACE(c.answer);
        Settings::shared().setOverride(PhotoLibrary::kAuthorizationSetting, c.answer);
        if (c.fileRemoved)
            fs::remove(resource.path);
        DataDelivery delivery;
        delivery.request(resource);
        delivery.wait();
        EXPECT_TRUE(delivery.pieces.empty());
        ASSERT_EQ(delivery.completions.size(), 1u);
        EXPECT_NE(delivery.completions[0], "");
    }
}

} // namespace
} // namespace foundation
