/*
 * Puts a group creation page on a host view and drives it as a player would, by typing, switching
 * and tapping. The fixture gives each test a fresh page, and the tests read the outcome from the
 * toasts, the recorded server requests, the pages on the host and the IM service's records. A
 * creation runs in steps that have to be waited for in order: the request with its toast, then
 * about a second later the chat page, the binding request and the group data.
 */
#include "GroupPagesTestSupport.h"

#include "platform/core/HVButtonWebView.h"
#include "platform/core/HVTextView.h"
#include "platform/im_groups/HVCustomGroupDataModel.h"
#include "platform/im_groups/HVGameChatView.h"
#include "platform/im_groups/HVGroupCreateView.h"

#include "os/foundation/Crypto.h"
#include "os/ui/Label.h"
#include "os/ui/Switch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class HVGroupCreateTest : public grouptest::GroupPagesTest {
protected:
    void SetUp() override
    {
        GroupPagesTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the failure is
        // checked here before host is used.
        if (HasFatalFailure())
            return;
        page = std::make_shared<HVGroupCreateView>(host->bounds());
        host->addSubview(page);
        host->layoutIfNeeded();
    }
    void TearDown() override
    {
        page->removeFromSuperview();
        GroupPagesTest::TearDown();
    }

    // Types into the name field as the keyboard does, one piece at a time.
    void typeName(const std::vector<std::string>& pieces)
    {
        // Each piece is its own insertText call, and the length limit acts per call. Eleven single
        // characters therefore stop at ten, while one piece of twelve goes in whole.
        for (const std::string& piece : pieces)
            page->nameTextField()->insertText(piece);
    }
    void fill(const std::string& name, const std::string& introduction)
    {
        // insertText adds to what is there, so the old name is cleared first; the next table row
        // would otherwise be typed behind the last one.
        page->nameTextField()->setText("");
        typeName({ name });
        page->introductionTextView()->setText(introduction);
    }
    template<class Page>
    std::shared_ptr<Page> pageOnHost() const
    {
        // Looks only at the host's direct subviews and returns the first of the wanted type, or
        // null, so it can be polled until a page turns up.
        for (const auto& view : host->subviews()) {
            if (auto found = std::dynamic_pointer_cast<Page>(view))
                return found;
        }
        return nullptr;
    }

    std::shared_ptr<HVGroupCreateView> page;
};

TEST_F(HVGroupCreateTest, CountersAndTheEnablingRuleCountUtf16Units)
{
    EXPECT_FALSE(page->createButton()->isEnabled());
    EXPECT_EQ(page->selectedAvatar(), 0u);
    EXPECT_TRUE(page->bindSwitch()->isOn());
    struct Row {
        const char* name;
        const char* introduction;
        const char* nameCount;
        bool enabled;
    };
    // Both fields need three units before the button is enabled. An emoji outside the basic plane
    // takes two UTF-16 units, so "a😀" counts 1 + 2 = 3 and passes, while "😀" alone counts 2 and
    // fails.
    const std::vector<Row> rows = {
        { "ab", "abc", "2/10", false },
        { "abc", "ab", "3/10", false },
        { "abc", "abc", "3/10", true },
        { "a😀", "abc", "3/10", true },
        { "😀", "简介呀", "2/10", false },
    };
    for (const Row& row : rows) {
        fill(row.name, row.introduction);
        EXPECT_EQ(page->nameCountLabel()->text(), row.nameCount) << row.name;
        EXPECT_EQ(page->createButton()->isEnabled(), row.enabled) << row.name << " / " << row.introduction;
    }

    // Typing stops at ten; a paste into the empty field is taken whole.
    page->nameTextField()->setText("");
    typeName({ "一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "多" });
    EXPECT_EQ(page->nameTextField()->text(), "一二三四五六七八九十");
    EXPECT_EQ(page->nameCountLabel()->text(), "10/10");
    page->nameTextField()->setText("");
    typeName({ "123456789012" });
    EXPECT_EQ(page->nameCountLabel()->text(), "12/10");

    // Set in one go, 31 characters still show as 30/30, unlike the name field, whose counter can
    // pass its limit.
    page->introductionTextView()->setText(std::string(31, 'x'));
    EXPECT_EQ(page->introductionCountLabel()->text(), "30/30");
    // A lone space counts as no introduction. The name still has twelve characters at this point,
    // so it is not too short.
    page->introductionTextView()->setText(" ");
    EXPECT_EQ(page->introductionCountLabel()->text(), "0/30");
    EXPECT_FALSE(page->createButton()->isEnabled());
}

TEST_F(HVGroupCreateTest, ACreationSendsTheJpegBindsWritesTheLocalMarkerAndOpensTheChat)
{
    fill("新的群", "一起玩");
    ASSERT_TRUE(page->createButton()->isEnabled());
    ASSERT_TRUE(ui::Automation::tap(*page->createButton()));
    // The second tap may be accepted or may meet a button that is already disabled. Both are fine
    // here; the request count below decides.
    ASSERT_TRUE(ui::Automation::tap(*page->createButton()) || !page->createButton()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), (std::vector<std::string> { "群聊创建成功!" }));
    const auto sent = requestsTo("v1/ChatTools/customGroup");
    ASSERT_EQ(sent.size(), 1u) << "a double tap sends one request";
    const auto& parameters = sent[0]["parameters"];
    EXPECT_EQ(parameters["userId"], "me");
    EXPECT_EQ(parameters["gameId"], "123");
    EXPECT_EQ(parameters["name"], "新的群");
    EXPECT_EQ(parameters["introduction"], "一起玩");
    const std::string file = parameters["file"];
    ASSERT_TRUE(file.starts_with("data:image/jpeg;base64,"));
    const std::string base64 = file.substr(std::string("data:image/jpeg;base64,").size());
    // The check at offset 64 needs 64 characters and the two of the line end, hence 66; substr
    // would throw if the start lay past the end of the text.
    ASSERT_GE(base64.size(), 66u);
    EXPECT_EQ(base64.substr(64, 2), "\r\n") << "lines of 64 ended by CR LF";
    EXPECT_TRUE(base64.ends_with("\r\n"));
    // The line ends are not Base64 characters, so the decoder has to skip them.
    const auto jpeg = foundation::base64Decode(base64, foundation::Base64Decoding::SkipUnknownCharacters);
    ASSERT_TRUE(jpeg && jpeg->size() > 2);
    // FF D8 is the marker every JPEG stream starts with.
    EXPECT_EQ((*jpeg)[0], 0xFF);
    EXPECT_EQ((*jpeg)[1], 0xD8);
    EXPECT_FALSE(page->createButton()->isEnabled()) << "stays disabled after a creation";

    // A second later: the binding and the marker, then the chat page.
    EXPECT_TRUE(requestsTo("v1/ChatTools/updateGroup").empty());
    settle(std::chrono::milliseconds(1100));
    ASSERT_TRUE(waitFor([&] { return pageOnHost<HVGameChatView>() != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return !requestsTo("v1/ChatTools/updateGroup").empty(); }));
    const auto bind = requestsTo("v1/ChatTools/updateGroup");
    ASSERT_EQ(bind.size(), 1u);
    const std::string groupId = bind[0]["parameters"]["groupId"];
    EXPECT_TRUE(groupId.starts_with("@USER#"));
    EXPECT_EQ(bind[0]["parameters"]["gid"], "123");
    auto chat = pageOnHost<HVGameChatView>();
    EXPECT_EQ(chat->conversationData()->conversationID, "group_" + groupId);
    // The creation page is still under the chat when the chat appears and leaves the host only
    // within the next half second.
    EXPECT_EQ(page->superview(), host.get());
    settle(std::chrono::milliseconds(500));
    EXPECT_EQ(page->superview(), nullptr);

    // The binding request is recorded before the IM group carries its data, so the field is waited
    // for before it is parsed.
    ASSERT_TRUE(waitFor([&] {
        const auto group = im->service().groupRecord(groupId);
        return group && (*group)["customInfo"].contains("groupdata");
    }));
    const auto data = HVCustomGroupDataModel::fromGroupData((*im->service().groupRecord(groupId))["customInfo"]["groupdata"]);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->bindGameId, "123");

    // The marker is in this device's history only.
    std::vector<vendors::im::V2TIMMessage> history;
    // Both callbacks set the flag, so a failed read ends the wait too and then shows up as an
    // empty history.
    bool read = false;
    vendors::im::V2TIMManager::sharedInstance().getGroupHistoryMessageList(groupId, 20, nullptr,
        [&](const std::vector<vendors::im::V2TIMMessage>& page) {
            history = page;
            read = true;
        },
        [&](int, const std::string&) { read = true; });
    ASSERT_TRUE(waitFor([&] { return read; }));
    ASSERT_EQ(history.size(), 1u);
    ASSERT_TRUE(history[0].customElem);
    // Both sides are parsed, so spacing and key order in the message text do not matter.
    EXPECT_EQ(nlohmann::json::parse(history[0].customElem->data),
        nlohmann::json::parse(R"({"customMsg_type":"groupCreate","data":{"groupID":")" + groupId + R"("}})"));
    const nlohmann::json state = im->state();
    // Messages without a groupID yield the empty text, which differs from the new group's ID and
    // passes.
    for (const auto& message : state["messages"])
        EXPECT_NE(message.value("groupID", ""), groupId) << "nothing of it reached the service";
    chat->backEvent();
}

TEST_F(HVGroupCreateTest, WithTheSwitchOffNoBindingIsAskedAndWithoutAPhoneNothingIsSent)
{
    fill("不绑定", "简介三");
    page->bindSwitch()->setOn(false);
    ASSERT_TRUE(ui::Automation::tap(*page->createButton()));
    ASSERT_TRUE(waitFor([&] { return !toasts().empty(); }));
    // Waits past the same second as in the bound case, so a binding request would have had its
    // time to show up.
    settle(std::chrono::milliseconds(1100));
    ASSERT_TRUE(waitFor([&] { return pageOnHost<HVGameChatView>() != nullptr; }));
    EXPECT_TRUE(requestsTo("v1/ChatTools/updateGroup").empty());
    pageOnHost<HVGameChatView>()->backEvent();
    settle(std::chrono::milliseconds(600));

    // The first page cannot be used again because its button stays disabled after a creation.
    auto second = std::make_shared<HVGroupCreateView>(host->bounds());
    host->addSubview(second);
    second->nameTextField()->insertText("没手机");
    second->introductionTextView()->setText("简介三");
    // The phone is blanked only now, since the first creation needed one. Two spaces count as no
    // phone.
    setMobile("  ");
    ASSERT_TRUE(ui::Automation::tap(*second->createButton()));
    settle(std::chrono::milliseconds(300));
    EXPECT_TRUE(ui::Automation::isTextShown("创建群聊需要绑定手机号,您尚未绑定手机号, 是否立即绑定?"));
    // The one request is the first page's; the second tap added none, and its button stays enabled
    // for another try.
    EXPECT_EQ(requestsTo("v1/ChatTools/customGroup").size(), 1u);
    EXPECT_TRUE(second->createButton()->isEnabled());
    second->removeFromSuperview();
}

TEST_F(HVGroupCreateTest, HelpOpensTheCreationRulesOverThePage)
{
    ASSERT_TRUE(ui::Automation::tap(*page->helpButton()));
    std::shared_ptr<HVButtonWebView> help;
    // The help page is laid over the creation page itself, so it is found among the page's
    // subviews and not the host's.
    for (const auto& view : page->subviews()) {
        if (auto web = std::dynamic_pointer_cast<HVButtonWebView>(view))
            help = web;
    }
    ASSERT_TRUE(help);
    EXPECT_TRUE(ui::Automation::isTextShown("群聊创建说明"));
}

} // namespace
