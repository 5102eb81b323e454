/*
 * Sends photos, videos and files from the chat screen and follows them to a second client of the
 * IM service. A test starts one of the chat's actions, taps a row in the picker that appears, and
 * waits until both observers have heard: the listener gets the sent rows from the chat, and the
 * peer's inbox gets the messages that arrived. The stored files are then compared with what the
 * rows and messages say. Other tests check the copying of album assets, which pickers open, and
 * that failures send nothing. The camera, the settings and the user are process-wide, so the
 * fixture resets them after each test.
 */
#include "ChatCellsTestSupport.h"

#include "platform/im_chat/ChatController.h"
#include "platform/im_chat/ImageMessageCellData.h"
#include "platform/im_chat/KitMessageCellData.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVUserInfo.h"

#include "os/foundation/FileIO.h"
#include "os/foundation/PhotoLibrary.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/Settings.h"
#include "os/foundation/UrlEncoding.h"
#include "os/ui/Application.h"
#include "os/ui/Automation.h"
#include "os/ui/Image.h"
#include "os/ui/PhotoAlbum.h"
#include "os/ui/Window.h"
#include "support/TestVideo.h"

#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

using vendors::im::MessageCellData;
using vendors::im::V2TIMMessage;

namespace {

namespace fs = std::filesystem;

// What the chat listeners hear of sent messages.
class ChatMediaListener final : public ChatControllerListener {
public:
    void chatControllerDidSendMessage(ChatController&, const std::shared_ptr<MessageCellData>& data) override
    {
        // Keeps the row object itself and not a copy, so later changes to it, such as the upload
        // progress, can be read here.
        sent.push_back(data);
    }
    std::vector<std::shared_ptr<MessageCellData>> sent;
};

// The chat screen with its more-panel action callable from the test.
class ChatMediaScreen final : public ChatController {
public:
    using ChatController::runMoreItemAction;
};

// What a second client of the IM service gets.
class ChatMediaPeerInbox final : public vendors::im::V2TIMAdvancedMsgListener {
public:
    void onRecvNewMessage(const V2TIMMessage& message) override { messages.push_back(message); }
    std::vector<V2TIMMessage> messages;
};

// Reads in binary so that no byte is translated. A file that cannot be opened gives an empty
// string.
std::string chatMediaContents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The screen's group chat in the panel, a listener, and "member1" logged in
// on a second client.
class ChatMediaSendingTest : public chatcellstest::ChatCellsTest {
protected:
    void SetUp() override
    {
        ChatCellsTest::SetUp();
        // A failed ASSERT in the base returns only from the base's SetUp, so without this check
        // the setup would go on with parts missing.
        if (HasFatalFailure())
            return;
        auto user = std::make_shared<HVUserInfo>();
        user->userId = "me";
        HVGlobal::global().setUserInfo(user);
        HVConfigure::setOrientationMask(24);
        panel->setRootViewController(navigator);
        panel->makeKeyAndVisible();
        navigator->view()->setFrame(panel->bounds());
        page->setFrame({ 0, 0, 390, 700 });
        navigator->view()->addSubview(page);
        ChatController::listenerRegistry().addListener(listener);

        vendors::im::ConversationCellData conversation;
        // The conversation ID is the group ID behind a "group_" prefix. Both have to name the same
        // group.
        conversation.conversationID = std::string("group_") + chatcellstest::kChatGroup;
        conversation.groupID = chatcellstest::kChatGroup;
        conversation.groupType = "Public";
        // Given before the chat's view is first asked for below, so the screen comes up with its
        // conversation known.
        chat->setConversationData(conversation);
        // Child first, then its view, then didMove: the usual containment order, which TearDown
        // walks backwards.
        navigator->addChildViewController(chat);
        page->insertSubview(chat->view(), 0);
        chat->view()->setFrame(page->bounds());
        chat->didMoveToParentViewController(navigator.get());
        // Waits for the history to load, so rows arriving from it do not mix with those a test
        // sends.
        ASSERT_TRUE(waitFor([&] { return !chat->messageController()->isLoadingMsg(); }));

        ASSERT_TRUE(peer.initSDK(HVConfigure::TIMAppId(), {}));
        // Added before the login, so no message that comes with the login is missed.
        peer.addAdvancedMsgListener(&peerInbox);
        bool loggedIn = false;
        // The signature is made with the secret the test service is run with. The result arrives
        // through the callbacks, hence the wait below.
        peer.login("member1", standin::ImService::signatureFor(chatcellstest::kChatSecret, "member1"),
            [&] { loggedIn = true; }, [](int, const std::string&) {});
        ASSERT_TRUE(waitFor([&] { return loggedIn; }));
        // Tests write into these folders with ofstream, which creates files but no folders.
        fs::create_directories(foundation::PhotoLibrary::albumDirectory());
        fs::create_directories(foundation::temporaryDirectory());
    }
    void TearDown() override
    {
        // Closes a picker or alert that a test left open before the chat is taken out of its
        // parent.
        chat->dismissViewController(false);
        chat->willMoveToParentViewController(nullptr);
        chat->view()->removeFromSuperview();
        chat->removeFromParentViewController();
        chat.reset();
        // The registry is shared by all chat controllers and would carry this listener into the
        // next test.
        ChatController::listenerRegistry().removeListener(listener.get());
        panel->setHidden(true);
        panel->setRootViewController(nullptr);
        // The camera, the piece size and the authorization are changed by single tests. Resetting
        // them here also covers a test that stopped halfway.
        ui::ImagePickerController::setCameraCapture(std::nullopt);
        foundation::PhotoLibrary::shared().setDataPieceSize(foundation::PhotoLibrary::kDefaultDataPieceSize);
        foundation::PhotoLibrary::shared().resetAuthorizationForTesting();
        foundation::Settings::shared().removeAllOverrides();
        HVConfigure::setOrientationMask(0);
        HVGlobal::resetForTesting();
        // The base goes last, since the chat and the peer were set up on top of what it provides.
        ChatCellsTest::TearDown();
    }

    // Taps a row of the shown picker, as a person would once it is drawn.
    static bool tapRow(const std::string& name)
    {
        // Rows get their frames in layout, and a tap needs a frame to aim at.
        for (const std::shared_ptr<ui::Window>& window : ui::Application::shared().windows())
            window->layoutIfNeeded();
        return ui::Automation::tap(ui::ViewQuery { ui::ViewQuery::By::Text, name });
    }
    // Waits until the listeners heard of `count` sends, and the peer got
    // them.
    bool waitForSent(size_t count)
    {
        // Either side may be first, so both counts are checked. They run over the whole test, so
        // callers pass the running total, and a test that needs an exact number checks it as well.
        return waitFor([&] { return listener->sent.size() >= count && peerInbox.messages.size() >= count; });
    }
    static void writePng(const std::string& path, const std::shared_ptr<const ui::Image>& image)
    {
        const std::vector<uint8_t> png = ui::imagePNGRepresentation(*image);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }

    std::shared_ptr<ui::Window> panel = std::make_shared<ui::Window>(ui::Rect(0, 0, 390, 844));
    std::shared_ptr<ui::ViewController> navigator = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::View> page = std::make_shared<ui::View>();
    std::shared_ptr<ChatMediaScreen> chat = std::make_shared<ChatMediaScreen>();
    std::shared_ptr<ChatMediaListener> listener = std::make_shared<ChatMediaListener>();
    vendors::im::V2TIMManager peer;
    ChatMediaPeerInbox peerInbox;
};

} // namespace

TEST_F(ChatMediaSendingTest, CameraPhotosGoAsJpegsTurnedUprightAtTheLongerSide1920)
{
    struct Case {
        int storedWidth;
        int storedHeight;
        ui::ImageOrientation orientation;
        int sentWidth;
        int sentHeight;
    };
    // Right and Left swap the stored sides. 4032 × 3024 is shown as 3024 × 4032, and the longer
    // side becomes 1920: 3024 × 1920 / 4032 = 1440. 800 × 1000 is shown as 1000 × 800 and grows by
    // 1.92 to 1920 × 1536. The upright photo keeps its size even though it is longer than 1920.
    const Case cases[] = {
        // A phone's portrait photo, stored sideways: 3024 × 4032 shown.
        { 4032, 3024, ui::ImageOrientation::Right, 1440, 1920 },
        // Upright: sent as it is.
        { 3024, 4032, ui::ImageOrientation::Up, 3024, 4032 },
        // A turned 1000 × 800 one is enlarged.
        { 800, 1000, ui::ImageOrientation::Left, 1920, 1536 },
    };
    size_t sent = 0;
    std::set<std::string> paths;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentWidth);
        const std::string capture = home / "capture.png";
        // The picture has the stored size. Its orientation is not in the PNG but is passed beside
        // it in the capture below.
        writePng(capture, ui::Image::imageWithColor(ui::Color::rgba(0.2, 0.5, 0.8), { double(c.storedWidth), double(c.storedHeight) }));
        ui::ImagePickerController::setCameraCapture(ui::CameraCapture { capture, c.orientation });
        chat->takePictureForSend();
        ASSERT_TRUE(chat->presentedViewController());
        ASSERT_TRUE(tapRow("Take Photo"));
        EXPECT_FALSE(chat->presentedViewController());
        // The count goes up with each case because the listener and the inbox are not emptied in
        // between.
        ASSERT_TRUE(waitForSent(++sent));

        auto image = std::dynamic_pointer_cast<ImageMessageCellData>(listener->sent.back());
        ASSERT_TRUE(image);
        EXPECT_EQ(image->direction, vendors::im::MsgDirectionOutgoing);
        // parent_path() drops the final slash, which the folder's name has, so it is put back for
        // the comparison.
        EXPECT_EQ(fs::path(image->path).parent_path().string() + "/", ImageMessageCellData::imageFolder());
        EXPECT_EQ(image->length, static_cast<int64_t>(fs::file_size(image->path)));
        // Each photo has a name of its own in the image folder.
        EXPECT_TRUE(paths.insert(image->path).second);
        int width = 0, height = 0, channels = 0;
        // Reads the size from the file's header without decoding the pixels.
        ASSERT_TRUE(stbi_info(image->path.c_str(), &width, &height, &channels));
        EXPECT_EQ(width, c.sentWidth);
        EXPECT_EQ(height, c.sentHeight);
        const std::string jpeg = chatMediaContents(image->path);
        // A JPEG file starts with these three bytes, so the PNG of the capture was really encoded
        // anew.
        EXPECT_EQ(jpeg.substr(0, 3), "\xff\xd8\xff");

        // The second client downloads the image whole.
        const V2TIMMessage& got = peerInbox.messages.back();
        ASSERT_TRUE(got.imageElem);
        // A message lists several versions of one image. Only the origin has to match the sent
        // file byte for byte.
        const auto origin = std::find_if(got.imageElem->imageList.begin(), got.imageElem->imageList.end(),
            [](const vendors::im::V2TIMImage& i) { return i.type == vendors::im::V2TIM_IMAGE_TYPE_ORIGIN; });
        ASSERT_NE(origin, got.imageElem->imageList.end());
        // Empty until one of the callbacks answers, so the wait ends on a failure too and the
        // check below tells the two apart.
        std::optional<bool> downloaded;
        origin->downloadImage(home / "got.jpg", nullptr, [&] { downloaded = true; }, [&](int, const std::string&) { downloaded = false; });
        ASSERT_TRUE(waitFor([&] { return downloaded.has_value(); }));
        EXPECT_EQ(downloaded, true);
        EXPECT_EQ(chatMediaContents(home / "got.jpg"), jpeg);
    }
}

TEST_F(ChatMediaSendingTest, AlbumVideosAreExportedToMp4AndSentWithDurationAndThumbnail)
{
    testsupport::TestVideoOptions options;
    options.container = "mov";
    options.width = 320;
    options.height = 240;
    options.frameCount = 25; // 2.5 s at 10 pictures a second
    ASSERT_TRUE(testsupport::writeTestVideo(foundation::PhotoLibrary::albumDirectory() + "/clip.MOV", options));
    // An earlier export of that name does not stand in the way.
    const std::string exported = foundation::temporaryDirectory() + "/clip.mp4";
    std::ofstream(exported) << "an earlier export";

    chat->selectPhotoForSend();
    ASSERT_TRUE(tapRow("clip.MOV"));
    ASSERT_TRUE(waitForSent(1));
    auto video = std::dynamic_pointer_cast<VideoMessageCellData>(listener->sent.back());
    ASSERT_TRUE(video);
    // The clip lasts 25 / 10 = 2.5 s and the row carries whole seconds.
    EXPECT_EQ(video->duration, 2);
    EXPECT_EQ(video->videoType, "mp4");
    // The message has a copy of its own in videoPath, and the export in the temporary folder is
    // still there to compare with.
    EXPECT_EQ(chatMediaContents(video->videoPath), chatMediaContents(exported));
    // An MP4 starts with a four-byte length and then "ftyp". The text written before would give
    // "arli" here, so this also proves that the old file was replaced.
    EXPECT_EQ(chatMediaContents(exported).substr(4, 4), "ftyp");
    EXPECT_EQ(video->videoLength, static_cast<int64_t>(fs::file_size(video->videoPath)));
    EXPECT_EQ(video->snapshotLength, static_cast<int64_t>(fs::file_size(video->snapshotPath)));
    // 320 × 240 times 0.6 gives 192 × 144, so the sides keep their 4 to 3 ratio.
    EXPECT_EQ(video->snapshotItemSize, (ui::Size { 192, 144 }));
    // The upload's share reached the row as it went.
    EXPECT_EQ(video->uploadProgress, 100u);
    ASSERT_TRUE(peerInbox.messages.back().videoElem);
    EXPECT_EQ(peerInbox.messages.back().videoElem->duration, 2);
    EXPECT_EQ(peerInbox.messages.back().videoElem->videoType, "mp4");

    // An MP4 goes at once, its type as its name gives it.
    const std::string mp4 = home / "x.MP4";
    fs::copy_file(exported, mp4);
    chat->transcodeIfNeed(foundation::fileURLWithPath(mp4));
    // Checked without running the loop: for an MP4 the listener is told within the call itself.
    ASSERT_EQ(listener->sent.size(), 2u);
    EXPECT_EQ(std::dynamic_pointer_cast<VideoMessageCellData>(listener->sent.back())->videoType, "MP4");
    // Lets the second message reach the peer before the broken file is tried.
    ASSERT_TRUE(waitForSent(2));

    // A file that is no video fails to export and sends nothing.
    const std::string broken = home / "broken.MOV";
    std::ofstream(broken) << "not a video";
    chat->transcodeIfNeed(foundation::fileURLWithPath(broken));
    // A failed export gives no signal to wait for, so two seconds are left in which a wrong send
    // would show.
    settle(std::chrono::seconds(2));
    EXPECT_EQ(listener->sent.size(), 2u);
    EXPECT_FALSE(fs::exists(foundation::temporaryDirectory() + "/broken.mp4"));
}

TEST_F(ChatMediaSendingTest, AssetDataIsJoinedFromEveryPieceAndCompletesOnce)
{
    const std::string album = foundation::PhotoLibrary::albumDirectory();
    // The byte values repeat every 256 bytes, and a piece of 1000 is no multiple of that. The
    // three pieces start with 0, 24 and 48, so a swapped, doubled or lost piece changes the
    // result.
    std::string contents(3000, '\0');
    for (size_t i = 0; i < contents.size(); ++i)
        contents[i] = static_cast<char>(i * 31);
    std::ofstream(album + "/take.MOV", std::ios::binary) << contents;
    // The asset is found by its file name in the album, so the file has to be written and closed
    // first. The temporary stream above closes at the end of its statement.
    const foundation::PhotoAsset asset = *foundation::PhotoLibrary::shared().assetWithLocalIdentifier("take.MOV");
    // Cuts the 3000 bytes into three pieces, so joining them is really put to the test.
    foundation::PhotoLibrary::shared().setDataPieceSize(1000);

    std::vector<std::pair<bool, std::string>> completions;
    chat->originURLWithAsset(asset, [&](bool success, const std::string& url) { completions.emplace_back(success, url); });
    ASSERT_TRUE(waitFor([&] { return !completions.empty(); }));
    // The wait ends at the first completion. The extra time lets a second one show up if there
    // were one per piece.
    settle(std::chrono::milliseconds(200));
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_TRUE(completions[0].first);
    const std::string temp = foundation::temporaryDirectory() + "/temp.mp4";
    // The copy is named temp.mp4 whatever the asset is called, so a later copy takes the place of
    // an earlier one.
    EXPECT_EQ(foundation::pathOfFileURL(completions[0].second), temp);
    EXPECT_EQ(chatMediaContents(temp), contents);

    // Refused access: one failed completion, nothing written.
    fs::remove(temp);
    // The asset was fetched while access was allowed, so the refusal has to be noticed when its
    // data is asked for.
    foundation::Settings::shared().setOverride(foundation::PhotoLibrary::kAuthorizationSetting, "denied");
    completions.clear();
    chat->originURLWithAsset(asset, [&](bool success, const std::string& url) { completions.emplace_back(success, url); });
    ASSERT_TRUE(waitFor([&] { return !completions.empty(); }));
    settle(std::chrono::milliseconds(200));
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_FALSE(completions[0].first);
    // The earlier copy was removed above, so a file here could only come from the refused request.
    EXPECT_FALSE(fs::exists(temp));
}

TEST_F(ChatMediaSendingTest, ReferenceAddressesCopyIntoTheTemporaryFolderOnly)
{
    std::ofstream(foundation::PhotoLibrary::albumDirectory() + "/clip.MOV") << "movie";
    struct Case {
        const char* url;
        bool written;
        const char* name;
    };
    // The file name is made from the id and the extension in lower case: "clip" and "MOV" give
    // "clip.mov", although the album's file is "clip.MOV".
    const Case cases[] = {
        { "assets-library://asset/asset.MOV?id=clip&ext=MOV", true, "clip.mov" },
        // A name that would leave the temporary folder names no asset.
        { "assets-library://asset/asset.MOV?id=../x&ext=MOV", false, nullptr },
        { "assets-library://asset/asset.MOV?id=missing&ext=MOV", false, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::vector<std::pair<bool, std::string>> completions;
        chat->originURLWithRefrenceURL(c.url, [&](bool success, const std::string& url) { completions.emplace_back(success, url); });
        // Checked without a wait: the completion runs before the call returns, once for a success
        // and once for a failure.
        ASSERT_EQ(completions.size(), 1u);
        EXPECT_EQ(completions[0].first, c.written);
        // The address is compared only where a copy was written; a failed case has no name to
        // expect.
        if (c.name) {
            EXPECT_EQ(foundation::pathOfFileURL(completions[0].second), foundation::temporaryDirectory() + "/" + c.name);
        }
    }

    // An id that would leave the folder makes the name "temp.mp4": the file
    // beside the folder stays, the earlier temporary copy goes.
    const std::string outside = fs::path(foundation::temporaryDirectory()).parent_path() / "x.mov";
    const std::string temp = foundation::temporaryDirectory() + "/temp.mp4";
    std::ofstream(outside) << "keep";
    std::ofstream(temp) << "earlier";
    // No asset has this id, so the old temp.mp4 is removed and nothing is written in its place.
    chat->originURLWithRefrenceURL("assets-library://asset/asset.MOV?id=../x&ext=MOV", [](bool, const std::string&) {});
    EXPECT_EQ(chatMediaContents(outside), "keep");
    EXPECT_FALSE(fs::exists(temp));

    // "bad" has no equals sign and "x=1=2" has two, so both are left out. The key "id" comes twice
    // and the later value, b, wins.
    EXPECT_EQ(ChatController::dictionaryWithURLQuery("id=a&ext=MOV&bad&x=1=2&id=b"),
        (std::map<std::string, std::string> { { "ext", "MOV" }, { "id", "b" } }));
}

TEST_F(ChatMediaSendingTest, AMovieWithoutAnySourceSaysSoAndAnAbsentCameraOpensNothing)
{
    // No camera capture has been set here, so there is no camera for either action to open.
    chat->takePictureForSend();
    chat->takeVideoForSend();
    EXPECT_FALSE(chat->presentedViewController());

    auto picker = std::make_shared<ui::ImagePickerController>();
    // Presented by hand, so that the callback below has a picker to close.
    ASSERT_TRUE(chat->presentViewController(picker, false));
    ui::ImagePickerMediaInfo info;
    // Only the type is filled in. With neither a file nor an asset to take the movie from, the
    // chat can only show its message.
    info.mediaType = ui::kUTTypeMovie;
    chat->imagePickerControllerDidFinishPickingMediaWithInfo(*picker, info);
    EXPECT_FALSE(chat->presentedViewController());
    // The toast fades in on the clock.
    settle(std::chrono::milliseconds(500));
    // The toast's label needs its layout done before the search for its text.
    for (const std::shared_ptr<ui::Window>& window : ui::Application::shared().windows())
        window->layoutIfNeeded();
    EXPECT_TRUE(ui::Automation::isTextShown("not support this video"));
    EXPECT_TRUE(listener->sent.empty());
}

TEST_F(ChatMediaSendingTest, AFilePickedTwiceLeavesOneCopyAndSendsTwoMessages)
{
    const std::string document = foundation::documentsDirectory() + "/报告.pdf";
    // 70 × 1024 = 71680 bytes, the length both rows have to report.
    std::ofstream(document, std::ios::binary) << std::string(70 * 1024, 'p');
    for (size_t round = 1; round <= 2; ++round) {
        chat->selectFileForSend();
        ASSERT_TRUE(chat->presentedViewController());
        ASSERT_TRUE(tapRow("报告.pdf"));
        EXPECT_FALSE(chat->presentedViewController());
        ASSERT_TRUE(waitForSent(round));
    }
    const std::string folder = foundation::homeDirectory() + "/Documents/com_tencent_imsdk_data/file/";
    // Counts the folder's entries: the second pick reuses the name and adds no numbered copy.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    for (const auto& data : listener->sent) {
        auto file = std::dynamic_pointer_cast<FileMessageCellData>(data);
        ASSERT_TRUE(file);
        // Both rows point to the one stored file, which is why a second pick must leave the same
        // contents there.
        EXPECT_EQ(file->path, folder + "报告.pdf");
        EXPECT_EQ(file->fileName, "报告.pdf");
        EXPECT_EQ(file->length, 70 * 1024);
    }
    // waitForSent() is content with more than two, so the exact number is checked here.
    ASSERT_EQ(peerInbox.messages.size(), 2u);
    ASSERT_TRUE(peerInbox.messages[1].fileElem);
    // The name outside ASCII has to reach the peer unchanged.
    EXPECT_EQ(peerInbox.messages[1].fileElem->filename, "报告.pdf");
}

TEST_F(ChatMediaSendingTest, MorePanelItemsOpenTheirPickersWhereTheSourceIsThere)
{
    struct Case {
        vendors::im::InputMoreCellData item;
        bool withCamera;
        const char* presented; // class, or null for nothing
    };
    // Camera items are tried with and without a camera, while the album and the document picker
    // open without one. An item with a key of its own opens nothing even when a camera is there.
    const Case cases[] = {
        { vendors::im::InputMoreCellData::photoData(), false, "album" },
        { vendors::im::InputMoreCellData::pictureData(), false, nullptr },
        { vendors::im::InputMoreCellData::pictureData(), true, "camera-photo" },
        { vendors::im::InputMoreCellData::videoData(), false, nullptr },
        { vendors::im::InputMoreCellData::videoData(), true, "camera-video" },
        { vendors::im::InputMoreCellData::fileData(), false, "document" },
        { { "custom", "custom", "more_file" }, true, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.key + (c.withCamera ? " with a camera" : ""));
        // Set in both branches because the camera is process-wide and would stay from the case
        // before. The picture need not exist, since no photo is taken.
        if (c.withCamera)
            ui::ImagePickerController::setCameraCapture(ui::CameraCapture { home / "shot.png" });
        else
            ui::ImagePickerController::setCameraCapture(std::nullopt);
        chat->runMoreItemAction(c.item);
        // Null when nothing opened. Both casts then fail and the name stays empty, which matches a
        // null entry in the table.
        const std::shared_ptr<ui::ViewController> shown = chat->presentedViewController();
        std::string what;
        if (auto image = std::dynamic_pointer_cast<ui::ImagePickerController>(shown)) {
            using Source = ui::ImagePickerController::SourceType;
            // The source is asked first, because the capture mode only tells the two camera cases
            // apart.
            what = image->sourceType() == Source::PhotoLibrary ? "album"
                : image->cameraCaptureMode() == ui::ImagePickerController::CameraCaptureMode::Video ? "camera-video"
                                                                                                  : "camera-photo";
            // The picker reports back through its delegate; without the chat there, a pick would
            // go nowhere.
            EXPECT_EQ(image->delegate().get(), chat.get());
            if (what == "album") {
                EXPECT_EQ(image->mediaTypes(), (std::vector<std::string> { ui::kUTTypeImage, ui::kUTTypeMovie }));
            }
            if (what == "camera-video") {
                EXPECT_EQ(image->videoMaximumDuration(), 15);
            }
        } else if (std::dynamic_pointer_cast<ui::DocumentPickerViewController>(shown)) {
            what = "document";
        }
        EXPECT_EQ(what, c.presented ? c.presented : "");
        // Closes the picker so that the next case starts with nothing presented and cannot pass on
        // a leftover.
        chat->dismissViewController(false);
    }
    // A photo library that is not there opens nothing either.
    foundation::Settings::shared().setOverride(ui::ImagePickerController::kPhotoLibraryAvailableSetting, false);
    chat->selectPhotoForSend();
    EXPECT_FALSE(chat->presentedViewController());
}

TEST_F(ChatMediaSendingTest, ACopyThatCannotBeWrittenSendsNothing)
{
    // Every write into the IM data folders fails, as on a full disk.
    foundation::setWriteFailureHookForTesting([](std::string_view path) -> std::optional<foundation::WriteFailure> {
        // Only paths inside the IM data folders fail. The capture, the test video and the document
        // lie elsewhere and have to be written for the test to get that far.
        if (path.find("com_tencent_imsdk_data") == std::string_view::npos)
            return std::nullopt;
        return foundation::WriteFailure { ENOSPC, 0 };
    });
    const std::string capture = home / "capture.png";
    writePng(capture, ui::Image::imageWithColor(ui::Color::rgba(1, 0, 0), { 40, 30 }));
    // A turned photo, so the chat has to encode a new picture and store it in its folder before
    // sending.
    ui::ImagePickerController::setCameraCapture(ui::CameraCapture { capture, ui::ImageOrientation::Right });
    chat->takePictureForSend();
    ASSERT_TRUE(tapRow("Take Photo"));

    testsupport::TestVideoOptions options;
    options.container = "mov";
    const std::string mp4 = home / "clip.mp4";
    ASSERT_TRUE(testsupport::writeTestVideo(mp4, options));
    // The video is an MP4 already, so no export comes first and the copy into the IM folder is the
    // step that fails.
    chat->sendVideoWithUrl(foundation::fileURLWithPath(mp4));

    std::ofstream(foundation::documentsDirectory() + "/notes.txt") << "notes";
    chat->selectFileForSend();
    ASSERT_TRUE(tapRow("notes.txt"));
    // The hook is process-wide and would go on failing writes in later tests.
    foundation::setWriteFailureHookForTesting({});

    // Gives a send that is still on its way time to show up before the lists are expected to be
    // empty.
    settle(std::chrono::milliseconds(500));
    EXPECT_TRUE(listener->sent.empty());
    // The chat may hold rows from its history, so only outgoing ones count. A failed copy must not
    // leave a row that looks sent.
    EXPECT_TRUE(chat->messageController()->uiMsgs().empty() || std::none_of(chat->messageController()->uiMsgs().begin(),
        chat->messageController()->uiMsgs().end(), [](const auto& row) { return row->direction == vendors::im::MsgDirectionOutgoing; }));
    EXPECT_FALSE(chat->presentedViewController());
}
