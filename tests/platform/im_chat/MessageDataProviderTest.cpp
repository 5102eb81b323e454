/*
 * Feeds messages shaped like another client's through the message data provider and checks what
 * the chat list would get from them. Most tests build a message from JSON, ask getCellData for its
 * row and getDisplayString for its one-line text, then compare both with expected values. The two
 * helpers at the top reduce a row to its kind and its text, so that tables of cases can be
 * compared in one loop. Later tests cover what a row takes from its sender, the tip of a recalled
 * message, and a group marker that goes through local storage and back.
 */
#include "ChatCellsTestSupport.h"

#include "platform/im_chat/CustomMessageEnvelope.h"
#include "platform/im_chat/HVCustomMessageCellData.h"
#include "platform/im_chat/ImageMessageCellData.h"
#include "platform/im_chat/KitMessageCellData.h"
#include "platform/im_chat/KitMessageCells.h"

#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

#include <functional>
#include <optional>
#include <string>

namespace {

using chatcellstest::ChatCellsTest;
using vendors::im::MessageCellData;

// Which row the provider makes of a message.
enum class ProviderRow { None, Packet, TradeShare, MonmentVideo, GroupShare, GroupCreate, SystemTip, Text };

// Tries one cast after another and returns the first match, so a class derived from a listed one
// must be tested before its base. A tip that names its people can count as SystemTip here; telling
// it from a plain tip takes a cast of its own, as the group tips test does.
ProviderRow rowKindOf(const std::shared_ptr<MessageCellData>& data)
{
    if (!data)
        return ProviderRow::None;
    if (std::dynamic_pointer_cast<HVIMPacketCellData>(data))
        return ProviderRow::Packet;
    if (std::dynamic_pointer_cast<HVIMTradeShareCellData>(data))
        return ProviderRow::TradeShare;
    if (std::dynamic_pointer_cast<HVMonmentVideoShareCellData>(data))
        return ProviderRow::MonmentVideo;
    if (std::dynamic_pointer_cast<HVGroupShareCellData>(data))
        return ProviderRow::GroupShare;
    if (std::dynamic_pointer_cast<HVGroupCreateCellData>(data))
        return ProviderRow::GroupCreate;
    if (std::dynamic_pointer_cast<SystemMessageCellData>(data))
        return ProviderRow::SystemTip;
    if (std::dynamic_pointer_cast<TextMessageCellData>(data))
        return ProviderRow::Text;
    // A row of a type not listed here, such as an image or a voice clip, also ends as None. A None
    // result therefore does not by itself prove that the provider returned null.
    return ProviderRow::None;
}

// The text a tip or text row shows.
std::optional<std::string> rowText(const std::shared_ptr<MessageCellData>& data)
{
    // Casting a null shared_ptr gives null, so a missing row passes through both checks and
    // reaches the final return.
    if (auto tip = std::dynamic_pointer_cast<SystemMessageCellData>(data))
        return tip->content;
    if (auto text = std::dynamic_pointer_cast<TextMessageCellData>(data))
        return text->content;
    // No value means there is no tip or text row, which differs from a row whose content is empty.
    // The call cases below depend on that difference.
    return std::nullopt;
}

// Adds nothing to the base fixture; the class exists to give these tests a suite name of their
// own.
class MessageDataProviderTest : public ChatCellsTest {};

// Sends each body as a custom message from member1 and checks the row's kind, its one-line text
// and one field read from the row. A body that cannot be shown still gets a row with the kit's
// unsupported text: a tip in a group, a text row one-to-one.
TEST_F(MessageDataProviderTest, CustomBodiesFromAnotherClientBecomeTheirRowsAndOneLineTexts)
{
    const std::string unsupported = kitText("unsupportedCustomMessage");
    // With an empty kit string the unsupported cases would expect the same "" as the call cases
    // and no longer tell the two outcomes apart.
    ASSERT_FALSE(unsupported.empty());
    struct Row {
        const char* what;
        std::string data;
        // Chooses between the group chat and the one-to-one chat; the same body can give a
        // different row in each.
        bool inGroup;
        ProviderRow kind;
        // std::nullopt expects no one-line text at all, while "" expects one that is present but
        // empty.
        std::optional<std::string> abstract;
        // A field of the row data and the value it must hold.
        std::function<std::string(const std::shared_ptr<MessageCellData>&)> field;
        std::string fieldValue;
    };
    // A field reader casts to one row class and dereferences the result, so a table entry must
    // pair it with the kind that it expects.
    const auto packetId = [](const std::shared_ptr<MessageCellData>& data) {
        return std::dynamic_pointer_cast<HVIMPacketCellData>(data)->packet_id;
    };
    const auto text = [](const std::shared_ptr<MessageCellData>& data) { return rowText(data).value_or("<none>"); };
    // Type names match by exact case, so "Packet" counts as unknown. A known type keeps its card
    // even when its headline field is missing, and only the one-line text falls back to the
    // unsupported string. Numbers arrive as text: 25 becomes "25" and 12.5 becomes "12.5". The
    // group marker reads its id from groupID, so of "a" under groupId and "b" under groupID it
    // holds "b". "[1,2]" is valid JSON but not an object, and is treated like text that is no
    // JSON.
    const Row rows[] = {
        { "a red packet", R"({"customMsg_type":"packet","data":{"packet_id":"p1","bless_text":"恭喜发财","method":"2","tUser":"小明","tid":7}})",
            true, ProviderRow::Packet, "[福包] 恭喜发财", packetId, "p1" },
        { "fields beside the type are not read", R"({"customMsg_type":"packet","packet_id":"p9","bless_text":"x","data":{}})",
            true, ProviderRow::Packet, unsupported, packetId, "" },
        { "a type in another case", R"({"customMsg_type":"Packet","data":{"bless_text":"x"}})", true,
            ProviderRow::SystemTip, unsupported, text, unsupported },
        { "a member count as a number", R"({"customMsg_type":"groupShare","data":{"groupId":"g9","groupName":"好友群","groupMemberCount":25}})",
            true, ProviderRow::GroupShare, "[群聊分享] 好友群",
            [](const auto& data) { return std::dynamic_pointer_cast<HVGroupShareCellData>(data)->groupMemberCount; }, "25" },
        { "a group marker without data", R"({"customMsg_type":"groupCreate"})", true, ProviderRow::GroupCreate,
            "[群聊创建成功!]", [](const auto& data) { return std::dynamic_pointer_cast<HVGroupCreateCellData>(data)->groupId; },
            "" },
        { "a group marker's id under groupID only", R"({"customMsg_type":"groupCreate","data":{"groupId":"a","groupID":"b"}})",
            true, ProviderRow::GroupCreate, "[群聊创建成功!]",
            [](const auto& data) { return std::dynamic_pointer_cast<HVGroupCreateCellData>(data)->groupId; }, "b" },
        { "a trade without a title", R"({"customMsg_type":"tradeShare","data":{"trade_id":"t1","trade_price":12.5}})",
            true, ProviderRow::TradeShare, unsupported,
            [](const auto& data) { return std::dynamic_pointer_cast<HVIMTradeShareCellData>(data)->trade_price; }, "12.5" },
        { "a moment without content", R"({"customMsg_type":"monmentVideoShare","data":{"monment_id":"m1"}})", true,
            ProviderRow::MonmentVideo, unsupported,
            [](const auto& data) { return std::dynamic_pointer_cast<HVMonmentVideoShareCellData>(data)->monment_id; }, "m1" },
        { "a title notice in a group", R"({"customMsg_type":"rechargeLevel","data":{"name":"王者"}})", true,
            ProviderRow::SystemTip, unsupported, text, unsupported },
        { "a title notice one-to-one", R"({"customMsg_type":"rechargeLevel","data":{"name":"王者"}})", false,
            ProviderRow::Text, unsupported, text, unsupported },
        { "no JSON one-to-one", "not json", false, ProviderRow::Text, unsupported, text, unsupported },
        { "no JSON in a group", "[1,2]", true, ProviderRow::SystemTip, unsupported, text, unsupported },
        { "empty data one-to-one", "", false, ProviderRow::None, std::nullopt, text, "<none>" },
        { "empty data in a group", "", true, ProviderRow::None, std::nullopt, text, "<none>" },
        { "a call one-to-one", R"({"businessID":"av_call"})", false, ProviderRow::None, "", text, "<none>" },
        { "a call in a group", R"({"businessID":"av_call"})", true, ProviderRow::SystemTip, "", text, "" },
    };
    MessageDataProvider& provider = MessageDataProvider::shareInstance();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto message = receiveCustom("member1", row.data, row.inGroup);
        // The message is dereferenced below, so a failed delivery has to stop here; this also ends
        // the test for the remaining entries.
        ASSERT_TRUE(message);
        const auto data = provider.getCellData(message);
        EXPECT_EQ(rowKindOf(data), row.kind);
        EXPECT_EQ(provider.getDisplayString(*message), row.abstract);
        EXPECT_EQ(row.field(data), row.fieldValue);
        if (row.kind == ProviderRow::Packet || row.kind == ProviderRow::GroupShare) {
            // The cards carry the sender: nick name (not the name card),
            // id, the message itself, incoming.
            EXPECT_EQ(data->name, "成员一");
            EXPECT_EQ(data->identifier, "member1");
            EXPECT_TRUE(data->showName);
            EXPECT_EQ(data->innerMessage, message);
            EXPECT_EQ(data->direction, vendors::im::MsgDirectionIncoming);
            EXPECT_EQ(data->avatarUrl(), "http://127.0.0.1:1/face.png");
        }
        // The marker belongs to the group and not to a person: although member1 sent the message,
        // the row holds neither name nor id.
        if (row.kind == ProviderRow::GroupCreate) {
            EXPECT_EQ(data->name, "");
            EXPECT_FALSE(data->showName);
            EXPECT_EQ(data->identifier, "");
        }
    }
}

// The call text depends on the action number and, for action 1, on the fields inside the nested
// data. Row and one-line text must agree, and the chat type changes only the kind of row.
TEST_F(MessageDataProviderTest, CallSignallingReadsAsTheKitsCallTextByActionAndData)
{
    // The call data goes in as a string inside the outer JSON, so a reader has to parse twice.
    // dump() escapes the inner quotes, which lets "not an object" travel as a valid outer record
    // with an unusable inner one.
    const auto record = [](int action, const std::string& data) {
        return nlohmann::json { { "businessID", 1 }, { "inviteID", "c1" }, { "inviter", "member1" },
            { "actionType", action }, { "inviteeList", nlohmann::json::array({ "me" }) }, { "data", data }, { "timeout", 0 },
            { "groupID", "" } }
            .dump();
    };
    struct Row {
        int action;
        const char* data;
        bool inGroup;
        const char* text;
    };
    // A call_end above zero is a length in seconds shown as minutes and seconds: 75 is 1 * 60 +
    // 15, so 01:15, and 3725 is 62 * 60 + 5, so 62:05 with no hours part. A call_end of 0 is no
    // length, and cmd decides instead. Action 1 with unreadable data still reads as a call being
    // started. For action 4 the mere presence of line_busy, even with an empty value, turns a
    // refusal into a busy line.
    const Row rows[] = {
        { 1, R"({"call_type":1})", false, "发起通话" },
        { 1, "not an object", false, "发起通话" },
        { 1, R"({"call_type":2,"call_end":75})", false, "通话时长：01:15" },
        { 1, R"({"call_end":3725})", true, "通话时长：62:05" },
        { 1, R"({"call_end":0,"cmd":"hangup"})", false, "结束通话" },
        { 1, R"({"cmd":"linkMic"})", true, "申请连麦" },
        { 1, R"({"cmd":"pk"})", false, "发起PK" },
        { 2, "", false, "取消通话" },
        { 3, "", true, "已接听" },
        { 4, R"({"line_busy":""})", false, "对方忙线" },
        { 4, R"({"call_type":1})", false, "拒绝通话" },
        { 5, "", false, "无应答" },
    };
    MessageDataProvider& provider = MessageDataProvider::shareInstance();
    for (const Row& row : rows) {
        // The trace needs both parts, since the same data appears under different actions:
        // {"call_type":1} under 1 and 4, the empty string under 2, 3 and 5.
        SCOPED_TRACE(std::to_string(row.action) + " " + row.data);
        const auto message = receiveCustom("member1", record(row.action, row.data), row.inGroup);
        ASSERT_TRUE(message);
        EXPECT_EQ(provider.getDisplayString(*message), row.text);
        const auto data = provider.getCellData(message);
        // Unlike the av_call bodies of the previous test, these records get a row in a one-to-one
        // chat too.
        EXPECT_EQ(rowKindOf(data), row.inGroup ? ProviderRow::SystemTip : ProviderRow::Text);
        EXPECT_EQ(rowText(data), row.text);
    }
}

// Posts one message of each basic kind to the group and checks that the element's fields arrive in
// the matching row class. The pointers are asserted first because the checks after them
// dereference them.
TEST_F(MessageDataProviderTest, EveryKitKindFromAnotherClientBecomesItsKitRow)
{
    // Takes the fields by value, adds the sender, group and badge data that these messages share,
    // and moves the result on, so a call states only what is particular to its kind.
    const auto post = [&](nlohmann::json fields) {
        fields["sender"] = "member1";
        fields["groupID"] = chatcellstest::kChatGroup;
        fields["cloudCustomData"] = R"({"ownerIsVip":1})";
        return receive(std::move(fields));
    };
    MessageDataProvider& provider = MessageDataProvider::shareInstance();

    const auto text = post({ { "elemType", "text" }, { "text", "你好" } });
    ASSERT_TRUE(text);
    const auto textData = std::dynamic_pointer_cast<TextMessageCellData>(provider.getCellData(text));
    ASSERT_TRUE(textData);
    EXPECT_EQ(textData->content, "你好");
    // A text row in the group uses the member's name card, whereas the packet and group share
    // cards above use the nick name 成员一 for the same sender.
    EXPECT_EQ(textData->name, "群名片");
    EXPECT_TRUE(textData->showName);
    EXPECT_EQ(textData->status, vendors::im::MsgStatus_Succ);
    // Read after the row was made: building an ordinary row leaves the message's badge data in
    // place, unlike building the tip of a recalled message.
    EXPECT_EQ(text->cloudCustomData, R"({"ownerIsVip":1})");
    EXPECT_EQ(provider.getDisplayString(*text), "你好");

    const auto face = post({ { "elemType", "face" }, { "faceIndex", 1 }, { "data", "smile" } });
    ASSERT_TRUE(face);
    const auto faceData = std::dynamic_pointer_cast<FaceMessageCellData>(provider.getCellData(face));
    ASSERT_TRUE(faceData);
    // The element's faceIndex becomes the row's groupIndex, and its data string becomes the face
    // name.
    EXPECT_EQ(faceData->groupIndex, 1);
    EXPECT_EQ(faceData->faceName, "smile");
    EXPECT_EQ(provider.getDisplayString(*face), kitText("face"));

    const auto image = post({ { "elemType", "image" },
        { "images",
            { { { "uuid", "o1" }, { "type", 1 }, { "width", 800 }, { "height", 600 } },
                { { "uuid", "t1" }, { "type", 2 }, { "width", 198 }, { "height", 148 } },
                { { "uuid", "l1" }, { "type", 4 }, { "width", 720 }, { "height", 540 } } } } });
    ASSERT_TRUE(image);
    const auto imageData = std::dynamic_pointer_cast<ImageMessageCellData>(provider.getCellData(image));
    ASSERT_TRUE(imageData);
    // The entries are indexed below, so the count must hold first.
    ASSERT_EQ(imageData->items.size(), 3u);
    // The items keep the order of the sent list, and the sent type numbers 1, 2 and 4 become
    // origin, thumbnail and large.
    EXPECT_EQ(imageData->items[0].type, ImKitImageType_Origin);
    EXPECT_EQ(imageData->items[1].type, ImKitImageType_Thumb);
    EXPECT_EQ(imageData->items[2].type, ImKitImageType_Large);
    EXPECT_EQ(imageData->items[2].size, (ui::Size { 720, 540 }));
    // The thumbnail and the large image both come from the IM SDK's large
    // image; the origin from its origin.
    EXPECT_EQ(imageData->getIMImage(ImKitImageType_Thumb)->uuid, "l1");
    EXPECT_EQ(imageData->getIMImage(ImKitImageType_Origin)->uuid, "o1");
    EXPECT_EQ(provider.getDisplayString(*image), kitText("image"));

    const auto voice = post({ { "elemType", "sound" }, { "media", { { "uuid", "v1" }, { "url", "http://x/v1" }, { "duration", 7 } } } });
    const auto video = post({ { "elemType", "video" },
        { "media", { { "uuid", "m1" }, { "snapshotUUID", "s1" }, { "duration", 3 }, { "videoType", "mp4" } } } });
    const auto file = post({ { "elemType", "file" }, { "media", { { "uuid", "f1" }, { "filename", "说明.pdf" } } } });
    ASSERT_TRUE(voice && video && file);
    const auto voiceData = std::dynamic_pointer_cast<VoiceMessageCellData>(provider.getCellData(voice));
    const auto videoData = std::dynamic_pointer_cast<VideoMessageCellData>(provider.getCellData(video));
    const auto fileData = std::dynamic_pointer_cast<FileMessageCellData>(provider.getCellData(file));
    ASSERT_TRUE(voiceData && videoData && fileData);
    EXPECT_EQ(voiceData->duration, 7);
    EXPECT_EQ(voiceData->uuid, "v1");
    EXPECT_EQ(videoData->snapshotUUID, "s1");
    EXPECT_EQ(videoData->videoType, "mp4");
    EXPECT_EQ(fileData->fileName, "说明.pdf");
    // The one-line text of these kinds is a fixed kit string, so the voice's length and the file's
    // name do not appear in it.
    EXPECT_EQ(provider.getDisplayString(*voice), kitText("voice"));
    EXPECT_EQ(provider.getDisplayString(*video), kitText("video"));
    EXPECT_EQ(provider.getDisplayString(*file), kitText("file"));
}

// Checks the sentence made for each group tip and the kind of row that carries it, then the
// people's names and ids in order, and last the card of a forwarded history.
TEST_F(MessageDataProviderTest, GroupTipsNameTheirPeopleAndForwardedHistoriesGetTheirCard)
{
    // The three people cover the order in which a name is chosen: the name card if there is one
    // (群名片), else the nick name (群主), else the bare user id (u9).
    const nlohmann::json owner = { { "userID", "owner" }, { "nickName", "群主" } };
    const nlohmann::json carded = { { "userID", "member1" }, { "nickName", "成员一" }, { "nameCard", "群名片" } };
    const nlohmann::json bare = { { "userID", "u9" } };
    struct Row {
        const char* what;
        nlohmann::json tips;
        std::string text;
        // Whether the row names its people (a member tip), is a plain tip
        // or there is no row.
        enum { Members, Plain, None } row;
    };
    // Several members are joined with "、" and several changes with "，". In the ownership change
    // the new owner comes as the id member1 and is shown by the name card found in memberList. A
    // muteTime of 600 reads as muted and 0 as unmuted; u9 is not in that tip's memberList and so
    // appears by id. The administrator tips name the member concerned and leave out who acted. An
    // unknown type gives an empty sentence and no row.
    const Row rows[] = {
        { "joined alone", { { "type", 1 }, { "opMember", bare } }, "\"u9\"加入群组", Row::Members },
        { "invited two", { { "type", 2 }, { "opMember", owner }, { "memberList", { carded, bare } } },
            "\"群主\"邀请\"群名片、u9\"加入群组", Row::Members },
        { "left", { { "type", 3 }, { "opMember", carded } }, "\"群名片\"退出了群聊", Row::Members },
        { "removed", { { "type", 4 }, { "opMember", owner }, { "memberList", { bare } } }, "\"群主\"将\"u9\"移出群组",
            Row::Members },
        { "administrator", { { "type", 5 }, { "opMember", owner }, { "memberList", { carded } } },
            "\"群名片\"被设置为管理员", Row::Plain },
        { "no longer administrator", { { "type", 6 }, { "opMember", owner }, { "memberList", { carded } } },
            "\"群名片\"被取消管理员", Row::Plain },
        { "name and owner",
            { { "type", 7 }, { "opMember", owner }, { "memberList", { carded } },
                { "groupChangeInfoList", { { { "type", 1 }, { "value", "新群名" } }, { { "type", 5 }, { "value", "member1" } } } } },
            "\"群主\"修改群名称为\"新群名\"，\"群主\"将群主转让给\"群名片\"", Row::Members },
        { "muted and unmuted",
            { { "type", 8 }, { "opMember", owner }, { "memberList", { carded } },
                { "memberChangeInfoList", { { { "userID", "member1" }, { "muteTime", 600 } }, { { "userID", "u9" }, { "muteTime", 0 } } } } },
            "\"群名片\"被禁言，\"u9\"被解除禁言", Row::Plain },
        { "unknown kind", { { "type", 42 }, { "opMember", owner } }, "", Row::None },
    };
    MessageDataProvider& provider = MessageDataProvider::shareInstance();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto message = receive({ { "sender", "owner" }, { "groupID", chatcellstest::kChatGroup },
            { "elemType", "groupTips" }, { "groupTips", row.tips } });
        ASSERT_TRUE(message);
        EXPECT_EQ(provider.getDisplayString(*message), row.text);
        const auto data = provider.getCellData(message);
        switch (row.row) {
        case Row::Members: {
            const auto tip = std::dynamic_pointer_cast<JoinGroupMessageCellData>(data);
            ASSERT_TRUE(tip);
            EXPECT_EQ(tip->content, row.text);
            EXPECT_EQ(tip->opUserID, row.tips["opMember"]["userID"]);
            // A tip without memberList counts as an empty list: "joined alone" expects 0 ids,
            // although its sentence names the operator, and "invited two" expects 2.
            EXPECT_EQ(tip->userIDList.size(), row.tips.value("memberList", nlohmann::json::array()).size());
            break;
        }
        case Row::Plain:
            ASSERT_TRUE(std::dynamic_pointer_cast<SystemMessageCellData>(data));
            // A plain tip must not be the class that carries people, even though its sentence
            // contains a name.
            EXPECT_FALSE(std::dynamic_pointer_cast<JoinGroupMessageCellData>(data));
            EXPECT_EQ(std::static_pointer_cast<SystemMessageCellData>(data)->content, row.text);
            break;
        case Row::None:
            EXPECT_FALSE(data);
            break;
        }
    }
    // The loop compared only the number of ids. The two-person invitation is sent again to check
    // the names and ids themselves, which must stand at matching positions in both lists.
    const auto tipsData = std::dynamic_pointer_cast<JoinGroupMessageCellData>(provider.getCellData(receive(
        { { "sender", "owner" }, { "groupID", chatcellstest::kChatGroup }, { "elemType", "groupTips" },
            { "groupTips", { { "type", 2 }, { "opMember", owner }, { "memberList", { carded, bare } } } } })));
    ASSERT_TRUE(tipsData);
    EXPECT_EQ(tipsData->opUserName, "群主");
    EXPECT_EQ(tipsData->userNameList, (std::vector<std::string> { "群名片", "u9" }));
    EXPECT_EQ(tipsData->userIDList, (std::vector<std::string> { "member1", "u9" }));

    const auto merged = receive({ { "sender", "member1" }, { "groupID", chatcellstest::kChatGroup },
        { "elemType", "merger" }, { "merger", { { "title", "聊天记录" }, { "abstractList", { "a: 1", "b: 2" } } } } });
    ASSERT_TRUE(merged);
    ASSERT_TRUE(merged->mergerElem);
    EXPECT_EQ(merged->mergerElem->abstractList.size(), 2u);
    // The one-line text is the history's title in brackets; the forwarded lines are not part of
    // it.
    EXPECT_EQ(provider.getDisplayString(*merged), "[聊天记录]");
    // The row is the forwarded history's card with its title and lines,
    // named after its sender like any member's message.
    const auto mergedData = std::dynamic_pointer_cast<MergeMessageCellData>(provider.getCellData(merged));
    ASSERT_TRUE(mergedData);
    EXPECT_EQ(mergedData->title, "聊天记录");
    EXPECT_EQ(mergedData->abstractList, (std::vector<std::string> { "a: 1", "b: 2" }));
    EXPECT_EQ(mergedData->direction, vendors::im::MsgDirectionIncoming);
    EXPECT_EQ(mergedData->identifier, "member1");
    EXPECT_EQ(mergedData->innerMessage, merged);
}

// Compares a packet from a sender without a nick name with the same packet sent by the player: the
// name falls back to the id, and direction and insets depend on who sent it.
TEST_F(MessageDataProviderTest, TheCardsSenderIsNamedByIdWithoutNickNameAndOwnMessagesAreOutgoing)
{
    const std::string packet = R"({"customMsg_type":"packet","data":{"packet_id":"p2","bless_text":"好运"}})";
    // The kit's default avatar shows until the sender's own loads.
    ImKitEntry::sharedInstance().config().defaultAvatarImage.emplace(2, 1, std::vector<uint8_t>(8, 255), 1.0);
    const auto fromStranger = receiveCustom("nonick", packet);
    ASSERT_TRUE(fromStranger);
    const auto stranger = MessageDataProvider::shareInstance().getCellData(fromStranger);
    ASSERT_TRUE(stranger);
    EXPECT_EQ(stranger->name, "nonick");
    ASSERT_TRUE(stranger->avatarImage);
    // The width of 2 pixels identifies the image set as the default above, so the row did not get
    // its picture from elsewhere.
    EXPECT_EQ(stranger->avatarImage->pixelWidth(), 2);

    // This packet goes out through the IM SDK instead of being received, which is what makes the
    // row outgoing.
    const auto own = sendOwn(vendors::im::V2TIMManager::sharedInstance().createCustomMessage(packet));
    ASSERT_TRUE(own);
    const auto mine = std::dynamic_pointer_cast<HVIMPacketCellData>(MessageDataProvider::shareInstance().getCellData(own));
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->direction, vendors::im::MsgDirectionOutgoing);
    EXPECT_EQ(mine->customMsg_type, "packet");
    EXPECT_EQ(mine->bless_text, "好运");
    // The two sides mirror each other: the 12 and the 0 swap places between the own and the
    // incoming row, while 6 and 8 stay.
    EXPECT_EQ(mine->cellLayout.messageInsets, (ui::EdgeInsets { 6, 0, 8, 12 }));
    EXPECT_EQ(stranger->cellLayout.messageInsets, (ui::EdgeInsets { 6, 12, 8, 0 }));
}

// The sender's badges must not outlive the message, so the message carries a role, a VIP mark and
// a level, and both the data and the drawn cell are checked for their absence.
TEST_F(MessageDataProviderTest, ARecalledMessagesTipLosesTheSenderBadgesAndShowsNone)
{
    const auto message = receiveCustom("owner", "not json", true,
        R"({"ownerRole":400,"ownerIsVip":1,"RLevel":{"name":"王者","background":"#FF0000"}})");
    ASSERT_TRUE(message);
    const auto tip = MessageDataProvider::shareInstance().getRevokeCellData(message);
    ASSERT_TRUE(tip);
    // Making the tip changes the message passed in: its badge data is emptied through the shared
    // pointer, so a caller that still needs the badges must read them first.
    EXPECT_EQ(message->cloudCustomData, "");
    EXPECT_EQ(rowText(tip), "\"群主\"撤回了一条消息");

    // The cell is filled from the tip alone, without a table, to show that the emptied badge data
    // leaves each badge view hidden.
    auto cell = std::make_shared<SystemMessageCell>("tip");
    cell->fillWithData(tip);
    EXPECT_TRUE(cell->identityImageView().isHidden());
    EXPECT_TRUE(cell->avatarBoxView().isHidden());
    EXPECT_TRUE(cell->levelLabel().isHidden());
    EXPECT_EQ(cell->bubbleStyle(), 0);
}

// Follows the marker from its JSON body through the local insert and the group history to a row,
// so the writer and the reader must agree on the key that holds the group id.
TEST_F(MessageDataProviderTest, TheGroupMarkerIsStoredLocallyInCompactFormAndReadBack)
{
    // The exact string is compared, so added spaces or another key order would fail; the id stands
    // under groupID, the key the row reads.
    EXPECT_EQ(hvGroupCreateMessageBody("@USER#9"), R"({"customMsg_type":"groupCreate","data":{"groupID":"@USER#9"}})");
    // Three states are needed: empty until the callback runs, then true or false. Waiting for a
    // value and checking it afterwards separates a late answer from a failed insert.
    std::optional<bool> stored;
    hvInsertGroupCreateMessage(chatcellstest::kChatGroup, "me", [&](bool done) { stored = done; });
    ASSERT_TRUE(waitFor([&] { return stored.has_value(); }));
    ASSERT_TRUE(*stored);
    std::vector<vendors::im::V2TIMMessage> history;
    bool loaded = false;
    vendors::im::V2TIMManager::sharedInstance().getGroupHistoryMessageList(chatcellstest::kChatGroup, 20, nullptr,
        [&](const std::vector<vendors::im::V2TIMMessage>& list) {
            history = list;
            loaded = true;
        },
        [&](int, const std::string&) { loaded = true; });
    // The error callback sets loaded as well, so a refused request ends the wait at once and then
    // fails on the empty history.
    ASSERT_TRUE(waitFor([&] { return loaded; }));
    ASSERT_FALSE(history.empty());
    // The history holds messages by value while the provider takes a shared pointer, hence the
    // copy. The marker is expected at the front of the list.
    auto marker = std::make_shared<vendors::im::V2TIMMessage>(history.front());
    const auto data = std::dynamic_pointer_cast<HVGroupCreateCellData>(MessageDataProvider::shareInstance().getCellData(marker));
    ASSERT_TRUE(data);
    // The id has survived the whole trip: written into the body, stored, loaded and parsed again.
    EXPECT_EQ(data->groupId, chatcellstest::kChatGroup);
    EXPECT_EQ(data->contentSize(), (ui::Size { 196, 64 }));
}

} // namespace
