/*
 * Checks the chat's card and picture rows from received message to laid-out cell. Most tests
 * receive a message through the fixture, turn it into cell data with MessageDataProvider, then
 * read the data's size or fill a cell and inspect its views. The picture tests also follow the
 * download: requests are counted or cut short, and the image folder is checked for what was kept.
 * Because downloads finish later, those tests wait on a condition, or settle for a moment when
 * nothing should happen.
 */
#include "ChatCellsTestSupport.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/im_chat/HVCustomMessageCellData.h"
#include "platform/im_chat/HVIMPacketCell.h"
#include "platform/im_chat/HVSafeBaseName.h"
#include "platform/im_chat/HVShareMessageCells.h"
#include "platform/im_chat/ImageMessageCell.h"
#include "platform/im_chat/ImageMessageCellData.h"

#include "vendors/im/kit/ImKitPlaceholder.h"

#include "os/foundation/Crypto.h"
#include "os/ui/Image.h"
#include "os/ui/PhotoAlbum.h"


#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

#include <atomic>
#include <filesystem>
#include <fstream>

namespace {

using chatcellstest::ChatCellsTest;

// Adds a shortcut from a custom message body to its cell data, so that a test can state a card as
// JSON.
class ChatCardsTest : public ChatCellsTest {
protected:
    // Returns null when no message arrives. Callers assert on the result, and a dynamic cast of
    // null stays null, so a lost message fails the test rather than crashing it.
    std::shared_ptr<vendors::im::MessageCellData> cardOf(const nlohmann::json& body, bool inGroup = true)
    {
        const auto message = receiveCustom("member1", body.dump(), inGroup);
        return message ? MessageDataProvider::shareInstance().getCellData(message) : nullptr;
    }
};

// Compares channel by channel with a tolerance of 1e-6, since the channels are fractions and may
// differ by rounding.
bool sameCardColour(const ui::Color& a, const ui::Color& b)
{
    return std::abs(a.red - b.red) < 1e-6 && std::abs(a.green - b.green) < 1e-6 && std::abs(a.blue - b.blue) < 1e-6
        && std::abs(a.alpha - b.alpha) < 1e-6;
}

TEST_F(ChatCardsTest, PacketCardsByMethodAndHandledState)
{
    // One packet as sent, with its local handled state, and the look expected of it. The
    // receiver's text is compared only where receiverShown is true.
    struct Row {
        const char* method;
        int32_t localCustomInt;
        const char* tUser;
        const char* kind;
        const char* band;
        bool receiverShown;
        const char* receiver;
    };
    // Any non-zero state counts as handled and gives the paler band: method 1 goes from #F19D47 to
    // #f2cba5 at state 1, and method 2 goes from #E8264D to #EF667E at state 7. Method 3 covers an
    // unknown kind, which falls back to the orange band and shows no receiver although a name was
    // sent. Method 2 with an empty name still shows the label, but with no text.
    const Row rows[] = {
        { "0", 0, "", "拼手气福包", "#F19D47", false, "" },
        { "1", 0, "", "普通福包", "#F19D47", false, "" },
        { "1", 1, "", "普通福包", "#f2cba5", false, "" },
        { "2", 0, "小明", "专属福包", "#E8264D", true, "小明 可领取" },
        { "2", 7, "小明", "专属福包", "#EF667E", true, "小明 可领取" },
        { "2", 0, "", "专属福包", "#E8264D", true, "" },
        { "3", 0, "小明", "未知福包", "#F19D47", false, "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.method) + "/" + std::to_string(row.localCustomInt));
        auto data = std::dynamic_pointer_cast<HVIMPacketCellData>(cardOf({ { "customMsg_type", "packet" },
            { "data", { { "packet_id", "p" }, { "bless_text", "大吉" }, { "method", row.method }, { "tUser", row.tUser } } } }));
        ASSERT_TRUE(data);
        // The state lives on the message, not in the JSON body, and is set after the data was
        // built but before the cell is filled. The band must therefore follow the message's
        // current value.
        data->innerMessage->localCustomInt = row.localCustomInt;
        auto cell = std::make_shared<HVIMPacketCell>("PacketCell");
        cell->setFrame(ui::Rect(0, 0, 390, 110));
        cell->fillWithData(data);
        cell->layoutIfNeeded();
        EXPECT_EQ(cell->typeLabel().text(), row.kind);
        EXPECT_EQ(cell->blessLabel().text(), "大吉");
        EXPECT_TRUE(sameCardColour(cell->topOrangeView().backgroundColor(), hv_colorWithHexString(row.band)));
        EXPECT_EQ(cell->receiverLabel().isHidden(), !row.receiverShown);
        if (row.receiverShown) {
            EXPECT_EQ(cell->receiverLabel().text(), row.receiver);
            // An empty name leaves no text run to look at, and front() on an empty list is
            // undefined. With a name, the first run is the red one.
            if (!std::string(row.tUser).empty()) {
                EXPECT_EQ(cell->receiverLabel().attributedText().runs().front().color, ui::Color::redColor());
            }
        }
        // The card keeps its own size inside the wider and taller 390 × 110 cell. The band takes
        // what is left above a strip of 25, so 72 - 25 = 47.
        EXPECT_EQ(cell->container().frame().size, (ui::Size { 196, 72 }));
        EXPECT_EQ(cell->topOrangeView().frame().height(), 72 - 25);
    }
}

TEST_F(ChatCardsTest, CardSizesAndInsets)
{
    // The pairs below differ only in their text, so a taller card can come only from the added
    // description or content.
    const auto trade = cardOf({ { "customMsg_type", "tradeShare" }, { "data", { { "trade_title", "账号" } } } });
    const auto described = cardOf({ { "customMsg_type", "tradeShare" },
        { "data", { { "trade_title", "账号" }, { "share_desc", "满级账号，带全套皮肤，欢迎来看看" } } } });
    const auto moment = cardOf({ { "customMsg_type", "monmentVideoShare" }, { "data", { { "content", "" } } } });
    const auto longMoment = cardOf({ { "customMsg_type", "monmentVideoShare" },
        { "data", { { "content", std::string(200, 'x') } } } });
    // Received outside a group, unlike the other cards here.
    const auto share = cardOf({ { "customMsg_type", "groupShare" }, { "data", { { "groupName", "群" } } } }, false);
    const auto marker = cardOf({ { "customMsg_type", "groupCreate" }, { "data", { { "groupID", "g" } } } });
    ASSERT_TRUE(trade && described && moment && longMoment && share && marker);
    EXPECT_EQ(trade->contentSize(), (ui::Size { 196, 100 }));
    // A lower bound rather than an exact height, because the wrapped text's height depends on the
    // font. The card must grow by more than the fixed room set aside for a description.
    EXPECT_GT(described->contentSize().height, 100 + HVIMTradeShareCellData::kDescriptionRoom);
    EXPECT_EQ(moment->contentSize(), (ui::Size { 196, 170 }));
    EXPECT_GT(longMoment->contentSize().height, 170);
    EXPECT_EQ(share->contentSize(), (ui::Size { 196, 94 }));
    EXPECT_EQ(marker->contentSize(), (ui::Size { 196, 64 }));
    // The 12 sits in the second inset for the incoming card and in the fourth for an outgoing one;
    // the other values stay the same.
    EXPECT_EQ(share->cellLayout.messageInsets, (ui::EdgeInsets { 6, 12, 8, 0 }));
    EXPECT_EQ(HVGroupShareCellData(vendors::im::MsgDirectionOutgoing).cellLayout.messageInsets,
        (ui::EdgeInsets { 6, 0, 8, 12 }));

    // Without a description the trade card hides the line and the text; with
    // one both show inside the card.
    auto tradeCell = std::make_shared<HVIMTradeShareCell>("HVIMTradeShareCell");
    tradeCell->setFrame(ui::Rect(0, 0, 390, 200));
    tradeCell->fillWithData(trade);
    tradeCell->layoutIfNeeded();
    EXPECT_TRUE(tradeCell->line().isHidden());
    EXPECT_TRUE(tradeCell->descLabel().isHidden());
    // Fills the same cell again, as a reused row would be, so what the first filling hid has to be
    // shown again.
    tradeCell->fillWithData(described);
    tradeCell->layoutIfNeeded();
    EXPECT_FALSE(tradeCell->descLabel().isHidden());
    const ui::Rect desc = tradeCell->descLabel().frame();
    // A margin of 10 on both sides leaves the text 176 wide in the 196 card.
    EXPECT_EQ(desc.minX(), 10);
    EXPECT_EQ(desc.maxX(), 196 - 10);
    EXPECT_LE(desc.maxY(), tradeCell->container().bounds().height());
    EXPECT_EQ(tradeCell->line().frame().minY(), tradeCell->gameIconImageView().frame().maxY() + 10);

    // The moment card keeps its cover 90 high; the marker shows no sender.
    auto momentCell = std::make_shared<HVMonmentVideoShareCell>("HVMonmentVideoShareCell");
    momentCell->setFrame(ui::Rect(0, 0, 390, 300));
    momentCell->fillWithData(longMoment);
    momentCell->layoutIfNeeded();
    EXPECT_EQ(momentCell->videoCoverImageView().frame().height(), 90);
    auto markerCell = std::make_shared<HVGroupCreateCell>("HVGroupShareCell");
    // No layout pass follows for this cell or the share cell below, so the values checked must be
    // set by the filling itself.
    markerCell->fillWithData(marker);
    EXPECT_TRUE(markerCell->avatarView().isHidden());
    EXPECT_EQ(markerCell->titleLabel().text(), "群聊创建成功!");

    auto shareCell = std::make_shared<HVGroupShareCell>("HVGroupShareCell");
    shareCell->fillWithData(share);
    // The body gave only a group name. The count label is left with its attachment character and a
    // space, the owner label with its prefix, and the face with no image.
    EXPECT_EQ(shareCell->memberCountLabel().text(), std::string(ui::AttributedString::kAttachmentCharacter) + " ");
    EXPECT_EQ(shareCell->shareGroupOwnerLabel().text(), "群主：");
    EXPECT_FALSE(shareCell->shareGroupFaceImageView().image());
}

// The longer side of a picture takes 40% of the available width and the other side keeps the
// proportion. With mask 24, dp(50) is taken off the width first. For an interface width of 390 and
// mask 2, the side would be 156, so 1000 × 500 becomes 156 × 78 and 500 × 1000 becomes 78 × 156.
TEST_F(ChatCardsTest, ImageSizesFollowThePanelWidthInBothOrientations)
{
    struct Row {
        uint64_t orientationMask;
        ui::Size reported;
    };
    const Row rows[] = { { 2, { 1000, 500 } }, { 2, { 500, 1000 } }, { 24, { 1000, 500 } }, { 24, { 500, 1000 } } };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.orientationMask) + " " + std::to_string(row.reported.width));
        HVConfigure::setOrientationMask(row.orientationMask);
        // Built afresh for each row, after the mask is set, so no size worked out under the
        // previous mask can carry over.
        ImageMessageCellData data(vendors::im::MsgDirectionIncoming);
        data.items.push_back({ "u1", "", ImKitImageType_Thumb, row.reported });
        const double margin = row.orientationMask == 24 ? dp(50) : 0;
        const double side = (HVInterfaceHelper::hv_interfaceWidth() - margin) * 0.4;
        const ui::Size expected = row.reported.width > row.reported.height ? ui::Size { side, side / 2 }
                                                                           : ui::Size { side / 2, side };
        EXPECT_NEAR(data.contentSize().width, expected.width, 1e-9);
        EXPECT_NEAR(data.contentSize().height, expected.height, 1e-9);
    }
    // Data without any items has no reported size to scale, and gives an empty size instead of
    // failing.
    EXPECT_EQ(ImageMessageCellData(vendors::im::MsgDirectionIncoming).contentSize(), (ui::Size { 0, 0 }));
}

TEST_F(ChatCardsTest, SafeBaseNames)
{
    // Dots are fine as long as they are not the whole name: "..x" holds no separator, so it is an
    // ordinary file name. Non-ASCII bytes and a leading dot pass too.
    for (const char* name : { "abc", "a.png", "..x", "x..", "图片", ".hidden" })
        EXPECT_TRUE(hvIsSafeBaseName(name)) << name;
    // Refused are the empty name, the two directory entries, both kinds of slash, and the control
    // characters newline and 0x7f.
    for (const char* name : { "", ".", "..", "../x", "a/b", "a\\b", "a\nb", "a\x7f" })
        EXPECT_FALSE(hvIsSafeBaseName(name)) << name;
}

TEST_F(ChatCardsTest, ImagesDownloadOnceIntoTheImageFolderAndNeverOutsideIt)
{
    chatcellstest::CountingPictures pictures;
    ASSERT_TRUE(pictures.ready());
    // The uuid goes into both the message and the picture's address, and the download is later
    // stored under it, so it decides the file name.
    const auto imageMessage = [&](const std::string& uuid) {
        return receive({ { "sender", "member1" }, { "groupID", chatcellstest::kChatGroup }, { "elemType", "image" },
            { "images",
                { { { "uuid", uuid }, { "type", 4 }, { "width", 40 }, { "height", 40 }, { "url", pictures.url(uuid) } } } } });
    };
    const auto message = imageMessage("large-1");
    ASSERT_TRUE(message);
    auto data = std::dynamic_pointer_cast<ImageMessageCellData>(MessageDataProvider::shareInstance().getCellData(message));
    ASSERT_TRUE(data);
    data->downloadImage(ImKitImageType_Large);
    EXPECT_TRUE(data->isDownloading);
    // Asked again while the first download is still running. This must join or be ignored, as the
    // count of 1 below shows.
    data->downloadImage(ImKitImageType_Large);
    ASSERT_TRUE(waitFor([&] { return data->largeImage != nullptr; }));
    EXPECT_EQ(pictures.requests(), 1);
    EXPECT_EQ(data->largeProgress, 100u);
    EXPECT_TRUE(std::filesystem::is_regular_file(ImageMessageCellData::imageFolder() + "large-1"));
    // Decoded again from the memory cache, without another request.
    data->largeImage = nullptr;
    // No wait follows, so the picture has to be back by the time this call returns.
    data->downloadImage(ImKitImageType_Large);
    EXPECT_TRUE(data->largeImage);
    EXPECT_EQ(pictures.requests(), 1);

    // The slash makes this uuid an unsafe base name; joined to the image folder it would point at
    // a file next to that folder.
    const auto hostile = imageMessage("../x");
    ASSERT_TRUE(hostile);
    auto escaping = std::dynamic_pointer_cast<ImageMessageCellData>(MessageDataProvider::shareInstance().getCellData(hostile));
    ASSERT_TRUE(escaping);
    // Starts as true so that the check below proves the call wrote false, and did not merely leave
    // the variable alone.
    bool exists = true;
    EXPECT_EQ(escaping->getImagePath(ImKitImageType_Large, exists), "");
    EXPECT_FALSE(exists);
    escaping->downloadImage(ImKitImageType_Large);
    EXPECT_FALSE(escaping->isDownloading);
    // Gives a request started by mistake time to reach the server before the count is read.
    settle(std::chrono::milliseconds(100));
    EXPECT_EQ(pictures.requests(), 1);
    EXPECT_FALSE(std::filesystem::exists(ImageMessageCellData::imageFolder() + "../x"));
}

// The service hands over the row's picture cut short, as a transfer that
// broke off leaves it: the row shows the kit's placeholder instead of a
// blank gap, keeps no file and asks no more while the chat stays open; the
// next opening's data fetches the picture again and shows it. The sender's
// own file, read badly, shows the placeholder too but is never removed.
TEST_F(ChatCardsTest, AnImageRowThatCannotReadItsPictureShowsThePlaceholderAndTheNextOpeningFetchesIt)
{
    const int width = 300;
    const int height = 200;
    // Four bytes per pixel, so 300 × 200 needs 240,000 bytes.
    const auto picture = ui::Image::imageWithPixels(width, height, std::vector<uint8_t>(width * height * 4, 180));
    ASSERT_NE(picture, nullptr);
    const std::vector<uint8_t> jpeg = ui::imageJPEGRepresentation(*picture, 0.75);
    const auto message = receive({ { "sender", "member1" }, { "groupID", chatcellstest::kChatGroup },
        { "elemType", "image" }, { "picture", foundation::base64Encode(jpeg.data(), jpeg.size()) } });
    ASSERT_TRUE(message && message->imageElem && !message->imageElem->imageList.empty());
    const std::string url = message->imageElem->imageList.front().url;
    // Cuts the media id out of the address: it is the text after the prefix up to the next slash,
    // or all the rest if no slash follows.
    const size_t prefix = url.find(standin::kImMediaPrefix);
    ASSERT_NE(prefix, std::string::npos) << url;
    const std::string rest = url.substr(prefix + standin::kImMediaPrefix.size());
    // Must be arranged before a row is filled, since filling starts the fetch. One fetch is cut to
    // half the bytes; the one after it gets the whole picture.
    ASSERT_TRUE(im->service().media()->cutFetches(rest.substr(0, rest.find('/')), jpeg.size() / 2, 1));
    const auto placeholder = vendors::im::imKitImagePlaceholder();
    ASSERT_NE(placeholder, nullptr);
    // Makes a new row and fills it, which sets the thumbnail's loading going, then lays it out
    // once. The picture or the failure arrives later, so callers wait on the data.
    const auto rowOf = [&](const std::shared_ptr<vendors::im::MessageCellData>& data) {
        auto cell = std::make_shared<ImageMessageCell>("image");
        cell->setFrame(ui::Rect(0, 0, 390, 200));
        cell->fillWithData(data);
        cell->layoutIfNeeded();
        return cell;
    };

    auto first = std::dynamic_pointer_cast<ImageMessageCellData>(MessageDataProvider::shareInstance().getCellData(message));
    ASSERT_TRUE(first);
    auto row = rowOf(first);
    // Waits for the failure to be recorded on the data, not on the view; the layout that follows
    // lets the row settle before it is checked.
    ASSERT_TRUE(waitFor([&] { return first->isUnreadable(ImKitImageType_Thumb); }));
    row->layoutIfNeeded();
    EXPECT_EQ(row->thumb().image(), placeholder);
    // The placeholder is centred on a visible background, whereas a real picture fills the view,
    // as the reopened row shows below.
    EXPECT_EQ(row->thumb().contentMode(), ui::ContentMode::Center);
    EXPECT_GT(row->thumb().backgroundColor().alpha, 0);
    // Starts as true, so the false below shows that the broken transfer left no file to be taken
    // for a finished one.
    bool exists = true;
    const std::string kept = first->getImagePath(ImKitImageType_Thumb, exists);
    EXPECT_FALSE(exists) << kept;
    // Filled again while the chat stays open (the list reloads), the row
    // asks for nothing: the whole picture the service would now give does
    // not come.
    row->prepareForReuse();
    row->fillWithData(first);
    settle(std::chrono::milliseconds(300));
    EXPECT_EQ(row->thumb().image(), placeholder);
    EXPECT_FALSE(first->isDownloading);

    // Asking the provider again for the same message stands for the next opening. This data does
    // not carry the unreadable mark that first holds, which is what allows a new fetch.
    auto next = std::dynamic_pointer_cast<ImageMessageCellData>(MessageDataProvider::shareInstance().getCellData(message));
    auto reopened = rowOf(next);
    ASSERT_TRUE(waitFor([&] { return next->thumbImage != nullptr; }));
    reopened->layoutIfNeeded();
    EXPECT_EQ(reopened->thumb().image(), next->thumbImage);
    // The full width of 300 shows that the picture was decoded from the complete bytes.
    EXPECT_EQ(next->thumbImage->pixelWidth(), width);
    EXPECT_EQ(reopened->thumb().contentMode(), ui::ContentMode::ScaleAspectFill);
    next->getImagePath(ImKitImageType_Thumb, exists);
    EXPECT_TRUE(exists);

    // The sender's own copy, unreadable, stays where a re-send finds it.
    const std::string own = ImageMessageCellData::imageFolder() + "own_photo";
    // Closed at the end of the statement, so the unreadable bytes are in place before the row
    // reads them.
    std::ofstream(own, std::ios::binary) << "not a picture";
    auto sent = std::make_shared<ImageMessageCellData>(vendors::im::MsgDirectionOutgoing);
    // The data is built by hand with a local path, so the row reads the sender's file and not a
    // downloaded copy.
    sent->path = own;
    sent->items.push_back({ "own-large", "", ImKitImageType_Thumb, { 40, 40 } });
    auto ownRow = rowOf(sent);
    ASSERT_TRUE(waitFor([&] { return sent->isUnreadable(ImKitImageType_Thumb); }));
    EXPECT_EQ(ownRow->thumb().image(), placeholder);
    // The difference from the received picture: there the unreadable download was not kept, while
    // here the file must survive the same failure.
    EXPECT_TRUE(std::filesystem::is_regular_file(own));
}

} // namespace
