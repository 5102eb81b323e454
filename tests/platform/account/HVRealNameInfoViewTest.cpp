/*
 * Checks the page that shows a user's real-name status: what each status value puts on show, how
 * names and ID numbers are masked, and how the page reloads on return from the form. start()
 * queues the service's replies and logs in, then pushStatusPage() brings up the page, which asks
 * for its record by itself; model() turns non-null once a good answer is in. One test also reads
 * the transcript and the system log, to see that the ID number appears in neither.
 */
#include "PostLoginTestSupport.h"

#include "platform/account/HVRealNameInfoView.h"
#include "platform/account/HVRealNameView.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVLogManager.h"
#include "platform/core/HVPageRoute.h"

#include "os/foundation/SystemLog.h"
#include "os/foundation/Transcript.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "support/ScopedTempDir.h"

#include <fstream>
#include <optional>
#include <sstream>

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

// Serves both as the number in the replies and as the text searched for in the records, so the two
// cannot drift apart.
constexpr const char* kIdNumber = "110101199003071234";

nlohmann::json realNameReply(const nlohmann::json& data)
{
    // Wraps the data in a success envelope; the outer "json" key marks the body of one scripted
    // reply.
    return { { "json", { { "code", 200 }, { "msg", "成功" }, { "data", data } } } };
}

class HVRealNameInfoViewTest : public PostLoginTest {
protected:
    void SetUp() override
    {
        PostLoginTest::SetUp();
        HVPageRoute::install(HVPageName::RealNameStatus, [] { return std::make_shared<HVRealNameInfoView>(); });
    }
    void TearDown() override
    {
        HVPageRoute::reset();
        // Only one test turns logging on, but switching it off here also covers the case where
        // that test stops early at a failed ASSERT.
        HVLogManager::setLogEnable(false);
        PostLoginTest::TearDown();
    }

    // Logs "u1" in with the status replies given, in turn.
    void start(const nlohmann::json& replies)
    {
        // The replies must be loaded before a page is pushed, since the page sends its request on
        // its own. Each request takes the next entry of the array.
        service->loadScenario(scenario({ { "v1/RealName/getRealName", replies } }));
        login(postLoginUser());
    }

    // Pushes the status page as the user page does; null when none came.
    std::shared_ptr<HVRealNameInfoView> pushStatusPage()
    {
        auto page = std::dynamic_pointer_cast<HVRealNameInfoView>(HVPageRoute::makePage(HVPageName::RealNameStatus));
        if (page)
            controller->pushView(page, false);
        return page;
    }
};

TEST_F(HVRealNameInfoViewTest, EachStatusShowsItsTextColourIconAndRetryButton)
{
    BuiltBundle bundle;
    struct Row {
        nlohmann::json status; // null: no status in the reply
        const char* text;
        std::optional<const char*> colour; // none: the label's default colour
        bool retry;
    };
    // Text that is no number, such as "abc", shows the same as 0, while the unlisted number 5 and
    // an absent status both show "未知". Only status 3 offers the retry button.
    const std::vector<Row> rows = {
        { 1, "已认证", "#20BF6B", false },
        { 2, "认证中", "#168FFF", false },
        { 3, "认证失败", "#EB3937", true },
        { 0, "未认证", std::nullopt, false },
        { "abc", "未认证", std::nullopt, false },
        { 5, "未知", std::nullopt, false },
        { nullptr, "未知", std::nullopt, false },
    };
    nlohmann::json replies = nlohmann::json::array();
    for (const Row& row : rows) {
        nlohmann::json data = { { "realname", "张三丰" }, { "id_card", kIdNumber } };
        // A null row leaves the key out altogether instead of sending a JSON null.
        if (!row.status.is_null())
            data["status"] = row.status;
        replies.push_back(realNameReply(data));
    }
    start(replies);
    // Taken from a fresh label, so the expectation follows the library's default instead of
    // repeating a colour.
    const ui::Color defaultColour = ui::Label().textColor();
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE("status " + row.status.dump());
        auto page = pushStatusPage();
        ASSERT_TRUE(page);
        EXPECT_FALSE(page->loadingImageView()->isHidden());
        ASSERT_TRUE(settleUntil([&] { return page->model() != nullptr; }));
        // The count covers all rounds so far, so i + 1 means that each push asked exactly once and
        // the pops in between asked nothing.
        EXPECT_EQ(parametersTo("v1/RealName/getRealName").size(), i + 1);
        EXPECT_TRUE(page->loadingImageView()->isHidden());
        EXPECT_FALSE(page->loadingImageView()->isAnimating());
        EXPECT_FALSE(page->statusLabel()->isHidden());
        EXPECT_EQ(page->statusLabel()->text(), row.text);
        EXPECT_EQ(page->statusLabel()->textColor(), row.colour ? hv_colorWithHexString(*row.colour) : defaultColour);
        // An icon is expected exactly where a colour is: statuses 1, 2 and 3 have both, the others
        // neither.
        EXPECT_EQ(page->imageView()->image() != nullptr, row.colour.has_value());
        EXPECT_EQ(!page->auditButton()->isHidden(), row.retry);
        EXPECT_EQ(page->nameLabel()->text(), "张**");
        EXPECT_EQ(page->idCardLabel()->text(), "1101**********1234");
        controller->popViewAnimated(false);
        settle(100ms);
    }
    EXPECT_EQ(parametersTo("v1/RealName/getRealName")[0],
        (nlohmann::ordered_json { { "userId", "u1" }, { "gameId", "123" } }));
}

TEST_F(HVRealNameInfoViewTest, NamesKeepTheirFirstCharacterAndIdNumbersTheirEnds)
{
    // Stars stand for characters and not bytes: "张三丰" is nine bytes in UTF-8 but shows two stars.
    // A single character has nothing after it to hide, and an empty name stays empty.
    const std::vector<std::pair<std::string, std::string>> names = {
        { "张三丰", "张**" }, { "李", "李" }, { "", "" }, { "Ann", "A**" } };
    for (const auto& [name, shown] : names)
        EXPECT_EQ(HVRealNameInfoView::maskedName(name), shown) << name;
    // The first four and last four characters stay and each one between becomes a star. Eighteen
    // characters give ten stars, "1234567X9" gives one, and with eight or fewer nothing lies
    // between, so the number is shown whole.
    const std::vector<std::pair<std::string, std::string>> numbers = {
        { kIdNumber, "1101**********1234" },
        { "12345678", "12345678" },
        { "12345", "12345" },
        { "123", "123" },
        { "1234567X9", "1234*67X9" },
    };
    for (const auto& [number, shown] : numbers)
        EXPECT_EQ(HVRealNameInfoView::maskedIdCard(number), shown) << number;
}

TEST_F(HVRealNameInfoViewTest, ReturningFromTheFormAsksAgainUnseenAndTheIdNumberStaysOutOfTheRecords)
{
    testsupport::ScopedTempDir folder("realname-transcript");
    const std::string path = folder.path() + "/transcript.jsonl";
    // The transcript and the log capture start before the login, so everything sent and received
    // from then on falls under the search at the end.
    ASSERT_TRUE(foundation::Transcript::shared().open(path));
    HVLogManager::setLogEnable(true);
    foundation::SystemLogCapture log;
    // Status 3 comes first because only it shows the button that opens the form; status 2 answers
    // the second request, so the changed text proves that the page asked again.
    start(nlohmann::json::array({ realNameReply({ { "realname", "张三丰" }, { "id_card", kIdNumber }, { "status", 3 } }),
        realNameReply({ { "realname", "张三丰" }, { "id_card", kIdNumber }, { "status", 2 } }) }));
    auto page = pushStatusPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(settleUntil([&] { return page->model() != nullptr; }));

    ASSERT_TRUE(tapText("重新实名"));
    settle(500ms);
    auto form = topAs<HVRealNameView>();
    ASSERT_TRUE(form);
    EXPECT_FALSE(page->loadingImageView()->isAnimating());
    form->backEvent();
    settle(500ms);
    ASSERT_EQ(controller->topView(), page);
    // The record on show stays (or the second answer already replaced it;
    // the page is never blank) and the loading view stays hidden.
    EXPECT_TRUE(page->loadingImageView()->isHidden());
    EXPECT_TRUE(page->statusLabel()->text() == "认证失败" || page->statusLabel()->text() == "认证中")
        << page->statusLabel()->text();
    ASSERT_TRUE(settleUntil([&] { return page->statusLabel()->text() == "认证中"; }));
    EXPECT_EQ(parametersTo("v1/RealName/getRealName").size(), 2u);
    EXPECT_TRUE(page->loadingImageView()->isHidden());
    EXPECT_TRUE(page->auditButton()->isHidden());
    // Closed before the file is read, so the records are complete on disk.
    foundation::Transcript::shared().close();

    std::ifstream in(path);
    std::stringstream written;
    written << in.rdbuf();
    // Proves that the request was recorded at all; otherwise an empty transcript would pass the
    // search for the ID number. replyLogged does the same for the system log, where some line must
    // mention "id_card".
    EXPECT_NE(written.str().find("v1/RealName/getRealName"), std::string::npos);
    EXPECT_EQ(written.str().find(kIdNumber), std::string::npos);
    bool replyLogged = false;
    for (const std::string& line : log.lines()) {
        replyLogged = replyLogged || line.find("id_card") != std::string::npos;
        EXPECT_EQ(line.find(kIdNumber), std::string::npos) << line;
    }
    EXPECT_TRUE(replyLogged);
}

TEST_F(HVRealNameInfoViewTest, ARefusedFirstLoadLeavesThePageEmpty)
{
    start(nlohmann::json::array({ { { "json", { { "code", 500 }, { "msg", "忙" } } } } }));
    auto page = pushStatusPage();
    ASSERT_TRUE(page);
    // Waits for the loading view to go, since model() stays null after a refusal and would never
    // end the wait.
    ASSERT_TRUE(settleUntil([&] { return page->loadingImageView()->isHidden(); }));
    EXPECT_FALSE(page->model());
    EXPECT_FALSE(page->loadingImageView()->isAnimating());
    for (const auto& view : { page->statusLabel(), page->nameLabel(), page->idCardLabel() })
        EXPECT_TRUE(view->isHidden());
    EXPECT_TRUE(page->auditButton()->isHidden());
}

} // namespace
