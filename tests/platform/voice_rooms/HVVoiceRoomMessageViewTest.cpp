/*
 * Checks the colouring of names in message rows and the scrolling of the message list. The first
 * test hands entities straight to a cell with chosen row numbers, so no list is needed. The second
 * goes the whole way: messages are added to the model, refreshList() shows them, and the main
 * queue must then run before the scroll position can be checked.
 */
#include "VoiceRoomViewsTestSupport.h"

#include "platform/core/HVColor.h"
#include "platform/voice_rooms/HVVoiceRoomMessageCell.h"
#include "platform/voice_rooms/HVVoiceRoomMessageView.h"

#include "os/ui/AttributedString.h"
#include "os/ui/Label.h"

#include <optional>

namespace {

using namespace voiceroomtest;
using namespace std::chrono_literals;

class HVVoiceRoomMessageViewTest : public VoiceRoomViewsTest {
protected:
    std::shared_ptr<HVVoiceRoomMessageView> messageView()
    {
        return shown(std::make_shared<HVVoiceRoomMessageView>(), ui::Rect(0, 400, 325, 300));
    }
    // The colours of the row's text runs, as "text=colour or white".
    static std::vector<std::pair<std::string, std::optional<ui::Color>>> runs(const HVVoiceRoomMessageCell& cell)
    {
        std::vector<std::pair<std::string, std::optional<ui::Color>>> found;
        // A run without a colour of its own gives an empty optional, which does not equal white,
        // so plain text has to be coloured explicitly to pass.
        for (const auto& run : cell.contentLabel()->attributedText().runs())
            found.emplace_back(run.text, run.color);
        return found;
    }
};

TEST_F(HVVoiceRoomMessageViewTest, TheNameTakesTheColourOfItsRowOnItsFirstOccurrence)
{
    // Rows 0 and 7 share a colour while 2 and 13 have others, so the colour follows the row and
    // repeats. Only the first match is coloured: in "阿七说阿七" the second name stays white. A name
    // that is empty or not in the text leaves a single white run.
    const struct {
        size_t row;
        const char* content;
        const char* name;
        std::vector<std::pair<std::string, std::optional<ui::Color>>> runs;
    } cases[] = {
        { 0, "阿七进入房间", "阿七",
            { { "阿七", hv_colorWithHexString("#3074FD") }, { "进入房间", hv_LightWhiteColor() } } },
        { 7, "阿七上了3号麦", "阿七",
            { { "阿七", hv_colorWithHexString("#3074FD") }, { "上了3号麦", hv_LightWhiteColor() } } },
        { 13, "房主阿七上麦成功", "阿七",
            { { "房主", hv_LightWhiteColor() }, { "阿七", hv_colorWithHexString("#FCAF41") },
                { "上麦成功", hv_LightWhiteColor() } } },
        { 2, "阿七说阿七", "阿七",
            { { "阿七", hv_colorWithHexString("#FF8607") }, { "说阿七", hv_LightWhiteColor() } } },
        { 3, "晚上好", "阿七", { { "晚上好", hv_LightWhiteColor() } } },
        { 4, "3号位被禁言", "", { { "3号位被禁言", hv_LightWhiteColor() } } },
    };
    // One cell serves all the cases, so each also shows that nothing of the previous text or
    // colours remains.
    HVVoiceRoomMessageCell cell;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        auto entity = std::make_shared<HVVoiceRoomMsgEntity>();
        entity->content = c.content;
        entity->userName = c.name;
        cell.msgEntity(entity, { 0, c.row });
        EXPECT_EQ(cell.contentLabel()->text(), c.content);
        EXPECT_EQ(runs(cell), c.runs);
    }
}

TEST_F(HVVoiceRoomMessageViewTest, EachRefreshShowsTheListAndScrollsToTheNewestRow)
{
    auto view = messageView();
    view->setViewModel(model);
    // With no rows there is nothing to scroll to, and the offset must still be 0 after the queue
    // has run.
    runFor(500ms);
    EXPECT_EQ(view->tableView()->numberOfRowsInSection(0), 0u);
    EXPECT_EQ(view->tableView()->contentOffset().y, 0);

    // The rows must be taller together than the 300-high view, or there would be no distance to
    // scroll.
    for (int i = 0; i < 14; ++i)
        model->addMessage("成员" + std::to_string(i) + "进入房间", "成员" + std::to_string(i));
    view->refreshList();
    ASSERT_EQ(view->tableView()->numberOfRowsInSection(0), 14u);
    // The scroll waits for a later turn of the main queue and glides.
    EXPECT_EQ(view->tableView()->contentOffset().y, 0);
    runFor(500ms);
    const auto& table = *view->tableView();
    // Content height less visible height is the offset at which the last row ends at the bottom
    // edge.
    EXPECT_EQ(table.contentOffset().y, table.contentSize().height - table.bounds().height());
    window->layoutIfNeeded();
    auto last = std::dynamic_pointer_cast<HVVoiceRoomMessageCell>(table.cellForRowAtIndexPath({ 0, 13 }));
    ASSERT_TRUE(last);
    // The message begins with the name, so the first run carries the colour of row 13.
    EXPECT_EQ(last->contentLabel()->attributedText().runs().front().color, hv_colorWithHexString("#FCAF41"));
    // Rows are one line high with 4 above and below; the label is inset 16
    // on both sides.
    EXPECT_EQ(last->frame().height(), HVVoiceRoomMessageCell::rowHeight());
    EXPECT_EQ(last->contentLabel()->frame().minX(), 16);
    EXPECT_EQ(last->contentLabel()->frame().width(), 325 - 32);

    // The player scrolls up to read; the next message brings the list back.
    view->tableView()->setContentOffset({ 0, 0 });
    model->addMessage("成员14退出房间", "成员14");
    view->refreshList();
    runFor(500ms);
    // The content height is read anew and includes the fifteenth row, so the old end position
    // would not pass.
    EXPECT_EQ(table.contentOffset().y, table.contentSize().height - table.bounds().height());
}

} // namespace
