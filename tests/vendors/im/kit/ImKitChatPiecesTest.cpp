#include "vendors/im/kit/GroupPendencyViewModel.h"
#include "vendors/im/kit/ImKitPlaceholder.h"
#include "vendors/im/kit/ImKitStrings.h"
#include "vendors/im/kit/ImageViewController.h"
#include "vendors/im/kit/RecordView.h"
#include "vendors/im/kit/SelectGroupMemberViewController.h"

#include "../ImServiceTestSupport.h"

#include "vendors/im/V2TIMManager.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "os/ui/Application.h"
#include "os/ui/Button.h"
#include "os/ui/Image.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/PhotoAlbum.h"
#include "os/ui/ProgressHUD.h"
#include "os/ui/TableView.h"
#include "os/ui/TableViewCell.h"
#include "os/ui/Window.h"
#include "support/ScopedTempDir.h"

#include <gtest/gtest.h>


#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vendors::im {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPiecesSecret = "im-kit-pieces-secret";

bool settlePieces(const std::function<bool()>& done)
{
    return foundation::RunLoop::main().runUntil(done, 20000ms);
}

// A closed group with an owner and three members, one with a name card and
// one with only a nickname, and an open group.
nlohmann::json piecesScenario()
{
    return { { "secret", kPiecesSecret }, { "profiles", { { "n", { { "nickName", "昵称N" } } } } },
        { "groups",
            { { "g-closed",
                  { { "owner", "owner" }, { "groupAddOpt", 1 },
                      { "members",
                          { { { "userID", "m" }, { "nameCard", "群名片M" } }, { { "userID", "n" } },
                              { { "userID", "p" } } } } } },
                { "g-other", { { "owner", "owner" }, { "groupAddOpt", 1 } } } } } };
}

class ImKitChatPiecesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ready());
        foundation::setHomeDirectory(home.path());
        foundation::Bundle::setMainBundlePath(std::string(OSTREL_SOURCE_DIR) + "/resources");
        ImKitStrings::reloadForTesting();
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        window->setHidden(true);
        clients.clear();
        foundation::Bundle::setMainBundlePath("");
        ImKitStrings::reloadForTesting();
        foundation::setHomeDirectory("");
    }

    V2TIMManager& client(const std::string& userId)
    {
        std::unique_ptr<V2TIMManager>& slot = clients[userId];
        if (slot)
            return *slot;
        slot = std::make_unique<V2TIMManager>();
        EXPECT_TRUE(slot->initSDK(1400000001, {}));
        std::optional<int> code;
        slot->login(userId, standin::ImService::signatureFor(kPiecesSecret, userId), [&] { code = 0; },
            [&](int failure, const std::string&) { code = failure; });
        EXPECT_TRUE(settlePieces([&] { return code.has_value(); }));
        EXPECT_EQ(code.value_or(-1), 0) << userId;
        return *slot;
    }
    void apply(const std::string& userId, const std::string& groupId, const std::string& text)
    {
        std::optional<int> code;
        client(userId).joinGroup(groupId, text, [&] { code = 0; }, [&](int failure, const std::string&) { code = failure; });
        ASSERT_TRUE(settlePieces([&] { return code.has_value(); }));
        ASSERT_EQ(code, 0);
    }
    static void tapScreen(ui::Point point)
    {
        ui::Application::shared().sendTouch(1, ui::TouchPhase::Began, point, 1);
        ui::Application::shared().sendTouch(1, ui::TouchPhase::Ended, point, 2);
    }
    std::vector<std::string> toastTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& subview : window->subviews()) {
            if (auto hud = std::dynamic_pointer_cast<ui::ProgressHUD>(subview))
                texts.push_back(hud->labelText());
        }
        return texts;
    }

    testsupport::ScopedTempDir home { "im-kit-pieces" };
    imtest::InProcessImServer server { piecesScenario() };
    std::map<std::string, std::unique_ptr<V2TIMManager>> clients;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
};

TEST_F(ImKitChatPiecesTest, TheJoinRequestModelListsTheGroupsOpenRequestsAndAnswersThem)
{
    apply("x", "g-closed", "让我进去");
    apply("y", "g-closed", "");
    apply("z", "g-other", "另一个群");
    apply("n", "g-other", "");

    auto model = GroupPendencyViewModel::create(client("owner"));
    model->setGroupId("g-closed");
    std::vector<int> counts;
    model->unReadCnt().observe([&](const int& count) { counts.push_back(count); });
    model->loadData();
    // A second load while one is on its way is ignored.
    model->loadData();
    ASSERT_TRUE(settlePieces([&] { return !model->isLoading(); }));
    const GroupPendencyViewModel::Records records = model->dataList().value();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->title, "x");
    EXPECT_EQ(records[0]->requestMsg, "让我进去");
    // Without a text the kit says that the applicant asks to join.
    EXPECT_EQ(records[1]->requestMsg, "y 申请加入群聊");
    EXPECT_EQ(counts, (std::vector<int> { 0, 2 }));

    // A row watching the record sees the flag at once.
    std::vector<bool> accepted;
    records[0]->isAccepted.observe([&](const bool& value) { accepted.push_back(value); });
    model->acceptData(records[0]);
    EXPECT_EQ(accepted, (std::vector<bool> { false, true }));
    EXPECT_EQ(model->dataList().value().size(), 1u);
    EXPECT_EQ(model->unReadCnt().value(), 1);
    // A second answer to the same request changes nothing.
    model->removeData(records[0]);
    EXPECT_EQ(model->unReadCnt().value(), 1);
    EXPECT_FALSE(records[0]->isRejected.value());
    ASSERT_TRUE(settlePieces([&] { return !toastTexts().empty(); }));
    EXPECT_EQ(toastTexts(), (std::vector<std::string> { "已发送" }));

    model->removeData(records[1]);
    EXPECT_TRUE(records[1]->isRejected.value());
    EXPECT_EQ(model->unReadCnt().value(), 0);
    ASSERT_TRUE(settlePieces([&] { return toastTexts().size() == 2; }));

    // The service has both answered: a new load lists nothing, and x is in
    // the group while y is not.
    model->loadData();
    ASSERT_TRUE(settlePieces([&] { return !model->isLoading(); }));
    EXPECT_TRUE(model->dataList().value().empty());
    std::optional<std::vector<V2TIMGroupMemberFullInfo>> members;
    client("owner").getGroupMembersInfo("g-closed", { "x", "y" },
        [&](const std::vector<V2TIMGroupMemberFullInfo>& list) { members = list; }, [&](int, const std::string&) {
            members = std::vector<V2TIMGroupMemberFullInfo> {};
        });
    ASSERT_TRUE(settlePieces([&] { return members.has_value(); }));
    ASSERT_EQ(members->size(), 1u);
    EXPECT_EQ(members->front().userID, "x");
}

TEST_F(ImKitChatPiecesTest, AFailedAnswerLoadsTheListAgainAndTheRequestComesBack)
{
    apply("x", "g-closed", "");
    auto model = GroupPendencyViewModel::create(client("owner"));
    model->setGroupId("g-closed");
    model->loadData();
    ASSERT_TRUE(settlePieces([&] { return !model->isLoading(); }));
    ASSERT_EQ(model->dataList().value().size(), 1u);
    ASSERT_EQ(server.control("fail", R"({"op":"answerGroupApplication","code":10007,"desc":"no right"})"), 200u);
    model->acceptData(model->dataList().value()[0]);
    EXPECT_EQ(model->unReadCnt().value(), 0);
    ASSERT_TRUE(settlePieces([&] { return !toastTexts().empty(); }));
    EXPECT_EQ(toastTexts(), (std::vector<std::string> { "没有操作权限" }));
    ASSERT_TRUE(settlePieces([&] { return model->unReadCnt().value() == 1; }));
    ASSERT_EQ(model->dataList().value().size(), 1u);
    EXPECT_EQ(model->dataList().value()[0]->application.fromUser, "x");
}

TEST_F(ImKitChatPiecesTest, TheMentionPickerOffersAllMembersFirstAndHandsOnTheChosenInOrder)
{
    client("m");
    // Hosted as the chat hosts it: in a page of the panel, narrower than
    // the screen the picker is made on.
    auto parent = std::make_shared<ui::ViewController>();
    parent->view()->setFrame({ 0, 0, 310, 375 });
    window->addSubview(parent->view());
    auto picker = std::make_shared<SelectGroupMemberViewController>(client("m"));
    picker->setGroupId("g-closed");
    picker->setName("选择提醒的人");
    picker->setOptionalStyle(SelectMemberOptionalStyle::AtAll);
    std::optional<std::vector<ImKitUserModel>> chosen;
    picker->setSelectedFinished([&](const std::vector<ImKitUserModel>& users) { chosen = users; });
    parent->addChildViewController(picker);
    picker->view()->setFrame(parent->view()->bounds());
    parent->view()->addSubview(picker->view());
    picker->didMoveToParentViewController(parent.get());

    ASSERT_TRUE(settlePieces([&] { return picker->members().size() == 4; }));
    std::vector<std::string> names;
    for (const ImKitUserModel& member : picker->members())
        names.push_back(member.userId + "=" + member.name);
    // The picking user is not offered; the owner is, where the service
    // lists it.
    EXPECT_EQ(names, (std::vector<std::string> { std::string(kImSDK_MesssageAtALL) + "=所有人", "n=昵称N", "p=p",
                         "owner=owner" }));
    EXPECT_FALSE(picker->doneButton()->isEnabled());

    // Rows are chosen by taps; done hands them on in the order chosen and
    // the picker leaves its parent and the screen.
    picker->view()->layoutIfNeeded();
    const auto rowPoint = [](size_t row) {
        return ui::Point { 100, SelectGroupMemberViewController::kBarHeight
                + SelectGroupMemberViewController::kRowHeight * (static_cast<double>(row) + 0.5) };
    };
    tapScreen(rowPoint(1));
    tapScreen(rowPoint(0));
    tapScreen(rowPoint(3));
    tapScreen(rowPoint(3));
    ASSERT_EQ(picker->selected().size(), 2u);
    EXPECT_EQ(picker->doneButton()->title(), "确定(2)");
    EXPECT_EQ(picker->tableView()->cellForRowAtIndexPath({ 0, 1 })->textLabel().text(), "✓ 昵称N");
    const ui::Rect done = picker->doneButton()->convertRect(picker->doneButton()->bounds(), nullptr);
    EXPECT_TRUE(parent->view()->convertRect(parent->view()->bounds(), nullptr).containsRect(done))
        << "the confirm button lies in the page";
    EXPECT_EQ(picker->tableView()->frame().width(), 310);
    tapScreen(done.center());
    ASSERT_TRUE(chosen);
    ASSERT_EQ(chosen->size(), 2u);
    EXPECT_EQ((*chosen)[0].userId, "n");
    EXPECT_EQ((*chosen)[1].userId, kImSDK_MesssageAtALL);
    EXPECT_EQ(picker->parentViewController(), nullptr);
    EXPECT_EQ(picker->view()->superview(), nullptr);
    EXPECT_TRUE(parent->childViewControllers().empty());

    // Cancel closes without an answer; without the mention style there is
    // no all-members row.
    auto plain = std::make_shared<SelectGroupMemberViewController>(client("m"));
    plain->setGroupId("g-closed");
    bool answered = false;
    plain->setSelectedFinished([&](const std::vector<ImKitUserModel>&) { answered = true; });
    parent->addChildViewController(plain);
    parent->view()->addSubview(plain->view());
    ASSERT_TRUE(settlePieces([&] { return plain->members().size() == 3; }));
    EXPECT_EQ(plain->members().front().userId, "n");
    tapScreen(plain->cancelButton()->convertRect(plain->cancelButton()->bounds(), nullptr).center());
    EXPECT_FALSE(answered);
    EXPECT_EQ(plain->parentViewController(), nullptr);
}

// The picker opens while the player's link is held away: its read fails
// and only the all-members row shows. Once the client is back it reads the
// members by itself, with nobody pulling or reopening.
TEST_F(ImKitChatPiecesTest, AMentionPickerOpenedWhileTheLinkIsAwayListsTheMembersOnceItIsBack)
{
    V2TIMManager& member = client("m");
    // The client tries to log in again at once and refuses its calls while
    // the service refuses it.
    ASSERT_TRUE(server.service().setUserOffline("m", true));
    std::optional<int> refused;
    member.getGroupMemberList("g-closed", V2TIM_GROUP_MEMBER_FILTER_ALL, 0,
        [&](uint64_t, const std::vector<V2TIMGroupMemberFullInfo>&) { refused = 0; },
        [&](int code, const std::string&) { refused = code; });
    ASSERT_TRUE(settlePieces([&] { return refused.has_value(); }));
    ASSERT_NE(refused, 0);

    auto parent = std::make_shared<ui::ViewController>();
    parent->view()->setFrame({ 0, 0, 310, 375 });
    window->addSubview(parent->view());
    auto picker = std::make_shared<SelectGroupMemberViewController>(member);
    picker->setGroupId("g-closed");
    picker->setOptionalStyle(SelectMemberOptionalStyle::AtAll);
    parent->addChildViewController(picker);
    parent->view()->addSubview(picker->view());
    EXPECT_TRUE(settlePieces([&] { return !toastTexts().empty(); }));
    ASSERT_EQ(picker->members().size(), 1u);
    EXPECT_EQ(picker->members().front().userId, kImSDK_MesssageAtALL);

    ASSERT_TRUE(server.service().setUserOffline("m", false));
    ASSERT_TRUE(settlePieces([&] { return picker->members().size() == 4; }));
    std::vector<std::string> ids;
    for (const ImKitUserModel& shown : picker->members())
        ids.push_back(shown.userId);
    // Read once: the all-members row and each member a single time.
    EXPECT_EQ(ids, (std::vector<std::string> { kImSDK_MesssageAtALL, "n", "p", "owner" }));
    EXPECT_EQ(picker->tableView()->numberOfRowsInSection(0), 4u);

    // A picker that read its members hears the link come back (before a
    // listener added later does) and starts no read again.
    struct Connections final : V2TIMSDKListener {
        void onConnectSuccess() override { ++heard; }
        int heard = 0;
    } connections;
    member.addSDKListener(&connections);
    ASSERT_TRUE(server.service().dropUser("m"));
    EXPECT_TRUE(settlePieces([&] { return connections.heard > 0; }));
    member.removeSDKListener(&connections);
    EXPECT_EQ(picker->members().size(), 4u);
}

TEST_F(ImKitChatPiecesTest, TheRecordingOverlayShowsEachStatusTheLevelAndTheCountDown)
{
    RecordView overlay({ 0, 0, 375, 667 });
    struct StatusRow {
        RecordStatus status;
        const char* text;
    };
    for (const StatusRow& row : { StatusRow { RecordStatus::Recording, "手指上滑，取消发送" },
             StatusRow { RecordStatus::Cancel, "松开手指，取消发送" }, StatusRow { RecordStatus::TooShort, "说话时间太短" },
             StatusRow { RecordStatus::TooLong, "说话时间超长" } }) {
        overlay.setStatus(row.status);
        EXPECT_EQ(overlay.title().text(), row.text);
    }
    // The level shows only while recording.
    overlay.setPower(-10);
    EXPECT_EQ(overlay.levelSteps(), 0);
    overlay.setStatus(RecordStatus::Recording);
    struct PowerRow {
        int decibels;
        int steps;
    };
    for (const PowerRow& row : { PowerRow { -160, 0 }, PowerRow { -60, 0 }, PowerRow { -30, 4 }, PowerRow { -1, 8 },
             PowerRow { 3, 8 } }) {
        overlay.setPower(row.decibels);
        EXPECT_EQ(overlay.levelSteps(), row.steps) << row.decibels;
    }
    struct CountDownRow {
        double seconds;
        const char* text;
    };
    for (const CountDownRow& row : { CountDownRow { 54.9, "" }, CountDownRow { 55, "还可以说 6 秒" },
             CountDownRow { 55.5, "还可以说 5 秒" }, CountDownRow { 59.9, "还可以说 1 秒" }, CountDownRow { 60, "" } })
        EXPECT_EQ(RecordView::countDownText(row.seconds), row.text) << row.seconds;
}

// The photo is a JPEG as the chat makes it before sending; the viewer
// opens on the row's thumbnail and shows the original once it is there.
TEST_F(ImKitChatPiecesTest, TheImageViewerOpensOnTheThumbnailShowsTheOriginalAndClosesOnATap)
{
    const int width = 900;
    const int height = 300;
    // Opaque grey.
    std::vector<uint8_t> pixels(width * height * 4, 200);
    for (size_t alpha = 3; alpha < pixels.size(); alpha += 4)
        pixels[alpha] = 255;
    const auto picture = ui::Image::imageWithPixels(width, height, std::move(pixels));
    ASSERT_NE(picture, nullptr);
    const std::vector<uint8_t> jpeg = ui::imageJPEGRepresentation(*picture, 0.75);
    const std::string source = home.path() + "/sent_photo";
    std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    client("owner");
    std::optional<V2TIMMessage> stored;
    client("m").sendMessage(client("m").createImageMessage(source), "", "g-closed",
        [&](const V2TIMMessage& message) { stored = message; }, [&](int, const std::string&) { stored = V2TIMMessage {}; });
    ASSERT_TRUE(settlePieces([&] { return stored.has_value(); }));
    ASSERT_TRUE(stored->imageElem);
    const auto thumbnail = ui::Image::imageWithColor(ui::Color::redColor(), { 90, 30 });
    auto presenter = std::make_shared<ui::ViewController>();
    window->addSubview(presenter->view());

    // The sender's own message keeps its file, the original, shown at once.
    V2TIMMessage sent = *stored;
    sent.imageElem->path = source;
    auto own = std::make_shared<ImageViewController>(sent, thumbnail);
    own->view();
    ASSERT_NE(own->imageView()->image(), nullptr);
    EXPECT_EQ(own->imageView()->image()->size().width, 900);
    EXPECT_TRUE(own->progressLabel()->isHidden());

    // Another member's copy carries no local file: the thumbnail shows
    // while the original comes.
    const V2TIMMessage& received = *stored;
    ASSERT_TRUE(received.imageElem->path.empty());
    auto viewer = std::make_shared<ImageViewController>(received, thumbnail);
    ASSERT_TRUE(presenter->presentViewController(viewer, true));
    EXPECT_EQ(viewer->imageView()->image(), thumbnail);
    EXPECT_FALSE(viewer->progressLabel()->isHidden());
    ASSERT_TRUE(settlePieces([&] { return viewer->imageView()->image() != thumbnail; }));
    EXPECT_TRUE(viewer->progressLabel()->isHidden());
    ASSERT_NE(viewer->imageView()->image(), nullptr);
    EXPECT_EQ(viewer->imageView()->image()->size().width, 900);
    // Its middle is the photo's grey, not black.
    const std::vector<uint8_t>& shown = viewer->imageView()->image()->rgba();
    EXPECT_NEAR(shown[(150 * 900 + 450) * 4], 200, 8);

    // A tap anywhere closes it.
    const ui::Point middle = viewer->view()->convertRect(viewer->view()->bounds(), nullptr).center();
    tapScreen(middle);
    EXPECT_EQ(presenter->presentedViewController(), nullptr);

    // Seen again, the original comes from the cache at once, before any
    // fetch could.
    auto again = std::make_shared<ImageViewController>(received, thumbnail);
    again->view();
    ASSERT_NE(again->imageView()->image(), nullptr);
    EXPECT_EQ(again->imageView()->image()->size().width, 900);
}

// The service hands over the original cut short, as a transfer that broke
// off leaves it: the viewer shows the kit's placeholder where it has no
// thumbnail and keeps the thumbnail where it has one, and keeps no file, so
// a later viewing fetches the picture again and shows it.
TEST_F(ImKitChatPiecesTest, AnOriginalThatDoesNotDecodeShowsThePlaceholderAndIsFetchedAgain)
{
    // The assembled bundle holds the kit's pictures.
    foundation::Bundle::setMainBundlePath(OSTREL_BUNDLE_DIR);
    ImKitStrings::reloadForTesting();
    ASSERT_NE(imKitImagePlaceholder(), nullptr);
    const int width = 300;
    const int height = 200;
    std::vector<uint8_t> pixels(width * height * 4, 180);
    const auto picture = ui::Image::imageWithPixels(width, height, std::move(pixels));
    ASSERT_NE(picture, nullptr);
    const std::vector<uint8_t> jpeg = ui::imageJPEGRepresentation(*picture, 0.75);
    const std::string source = home.path() + "/sent_photo";
    std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    std::optional<V2TIMMessage> stored;
    client("m").sendMessage(client("m").createImageMessage(source), "", "g-closed",
        [&](const V2TIMMessage& message) { stored = message; }, [&](int, const std::string&) { stored = V2TIMMessage {}; });
    ASSERT_TRUE(settlePieces([&] { return stored.has_value(); }));
    ASSERT_TRUE(stored->imageElem && !stored->imageElem->imageList.empty());
    const V2TIMMessage& received = *stored;
    ASSERT_TRUE(received.imageElem->path.empty());
    // The upload's id is the first part of its URLs' path after the prefix.
    const std::string url = received.imageElem->imageList.front().url;
    const size_t prefix = url.find(standin::kImMediaPrefix);
    ASSERT_NE(prefix, std::string::npos) << url;
    const std::string rest = url.substr(prefix + standin::kImMediaPrefix.size());
    const std::string upload = rest.substr(0, rest.find('/'));
    auto presenter = std::make_shared<ui::ViewController>();
    window->addSubview(presenter->view());
    const auto viewed = [&](std::shared_ptr<const ui::Image> thumbnail) {
        auto viewer = std::make_shared<ImageViewController>(received, std::move(thumbnail));
        EXPECT_TRUE(presenter->presentViewController(viewer, false));
        EXPECT_TRUE(settlePieces([&] { return viewer->progressLabel()->isHidden(); }));
        return viewer;
    };
    std::string cached;
    for (const V2TIMImage& image : received.imageElem->imageList) {
        if (image.type == V2TIM_IMAGE_TYPE_ORIGIN)
            cached = ImageViewController::cachePathFor(image);
    }
    ASSERT_FALSE(cached.empty());

    ASSERT_TRUE(server.service().media()->cutFetches(upload, jpeg.size() / 2, 1));
    auto blank = viewed(nullptr);
    EXPECT_EQ(blank->imageView()->image(), imKitImagePlaceholder());
    EXPECT_EQ(blank->imageView()->contentMode(), ui::ContentMode::Center);
    EXPECT_FALSE(std::filesystem::exists(cached));
    blank->dismissViewController(false);

    ASSERT_TRUE(server.service().media()->cutFetches(upload, jpeg.size() / 2, 1));
    const auto thumbnail = ui::Image::imageWithColor(ui::Color::redColor(), { 30, 20 });
    auto thumbed = viewed(thumbnail);
    EXPECT_EQ(thumbed->imageView()->image(), thumbnail);
    EXPECT_FALSE(std::filesystem::exists(cached));
    thumbed->dismissViewController(false);

    // Whole now: fetched again, shown and kept.
    auto whole = viewed(nullptr);
    ASSERT_NE(whole->imageView()->image(), nullptr);
    EXPECT_EQ(whole->imageView()->image()->size().width, width);
    EXPECT_EQ(whole->imageView()->contentMode(), ui::ContentMode::ScaleAspectFit);
    EXPECT_TRUE(std::filesystem::exists(cached));
    whole->dismissViewController(false);

    // A kept copy spoiled on the device goes at the next viewing, which
    // fetches it again.
    std::ofstream(cached, std::ios::binary | std::ios::trunc) << "not a picture";
    auto spoiled = viewed(nullptr);
    ASSERT_NE(spoiled->imageView()->image(), nullptr);
    EXPECT_EQ(spoiled->imageView()->image()->size().width, width);
}

} // namespace
} // namespace vendors::im
