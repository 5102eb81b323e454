/*
 * Checks how a seat cell and the room header turn a seat's state and the map of reported mutes
 * into a picture, a mute badge and a speaking ring. The fixture places an avatar in the shared
 * image loader's memory, so a seat with a known user shows it without a fetch. One test asks both
 * views the same mute questions, one drives a single cell through a series of seats, and one fills
 * the header step by step. The cell and header tests end by checking the layout.
 */
#include "VoiceRoomViewsTestSupport.h"

#include "platform/core/HVColor.h"
#include "platform/voice_rooms/HVVoiceAnchorView.h"
#include "platform/voice_rooms/HVVoiceRoomSeatCell.h"
#include "platform/voice_rooms/VoiceRoomInfo.h"

#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

namespace {

using namespace voiceroomtest;

// Whether the view shows the picture of the SDK image of that name.
bool showsResource(const ui::ImageView& view, const char* name)
{
    // Compares size and pixels rather than image objects. A picture missing on either side gives
    // false, so an absent resource cannot pass as a match.
    const auto expected = hv_imagePathForResource(name);
    const auto& shown = view.image();
    return expected && shown && shown->pixelWidth() == expected->pixelWidth() && shown->rgba() == expected->rgba();
}

class HVVoiceSeatViewsTest : public VoiceRoomViewsTest {
protected:
    void SetUp() override
    {
        VoiceRoomViewsTest::SetUp();
        // The user's avatar, in the loader's memory as if it had been fetched.
        avatar = ui::Image::imageWithColor(ui::Color::greenColor(), { 8, 8 });
        ui::ImageLoader::shared().storeImageInMemoryCache(avatar, kAvatarUrl);
    }
    void TearDown() override
    {
        // The loader is shared by the whole process, so an avatar left in it would be visible to
        // later tests.
        ui::ImageLoader::shared().clearMemoryCache();
        VoiceRoomViewsTest::TearDown();
    }

    static constexpr const char* kAvatarUrl = "http://127.0.0.1:9/avatars/u7.png";
    // Kept so that a test can check that the cell shows this very image and not merely a similar
    // one.
    std::shared_ptr<const ui::Image> avatar;
};

// Only an explicit false in the map means unmuted; a missing user counts as muted. The cell and
// the header each have their own function for this, so both go through the same table.
TEST_F(HVVoiceSeatViewsTest, AnUnreportedUserCountsAsMuted)
{
    const struct {
        const char* name;
        HVUserMuteMap map;
        bool muted;
    } cases[] = {
        { "absent", {}, true },
        { "reported muted", { { "u7", true } }, true },
        { "reported speaking", { { "u7", false } }, false },
        { "only others reported", { { "u8", false } }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HVVoiceRoomSeatCell::isMuteWithUserId("u7", c.map), c.muted);
        EXPECT_EQ(HVVoiceAnchorView::isMuteWithUserId("u7", c.map), c.muted);
    }
}

// One cell is configured for row after row, so a picture, badge or ring left over from an earlier
// seat shows up as a failure in a later row.
TEST_F(HVVoiceSeatViewsTest, ASeatCellShowsItsStateBadgeAndRingAndKeepsNothingWhenReused)
{
    using State = HVVoiceRoomSeatCell::SeatState;
    // The badge of a taken seat needs just one reason: the first row has it from the seat's own
    // mute although the map reports false, the fourth from a missing report although the seat is
    // not muted. Being locked overrides everything, so the second row shows neither badge nor
    // ring. A taken seat with an unknown user keeps its ring but gets no badge.
    const struct {
        const char* name;
        bool closed, used, userKnown, seatMuted, talking;
        HVUserMuteMap map;
        State state;
        const char* picture; // nullptr: the user's avatar
        bool badge;
        bool ring;
    } cases[] = {
        // A muted, speaking user first, so that the rows after it show what
        // a reused cell keeps.
        { "taken, muted by the owner, speaking", false, true, true, true, true, { { "u7", false } }, State::Taken,
            nullptr, true, true },
        { "locked, even with a user on record", true, true, true, true, true, {}, State::Locked, "voice_sit_lock",
            false, false },
        { "taken, reported speaking", false, true, true, false, false, { { "u7", false } }, State::Taken, nullptr,
            false, false },
        { "taken, not reported yet", false, true, true, false, true, {}, State::Taken, nullptr, true, true },
        { "taken, user not known yet", false, true, false, false, true, {}, State::TakenUnknown, "voice_sit_lock",
            false, true },
        { "free", false, false, false, false, false, {}, State::Free, "voice_sit_add", false, false },
    };
    auto cell = shown(std::make_shared<HVVoiceRoomSeatCell>(), ui::Rect(70, 100, 52, 52));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The model is new for each row while the cell stays, so anything carried over can only
        // come from the cell.
        HVSeatInfoModel seat;
        seat.isClosed = c.closed;
        seat.isUsed = c.used;
        seat.isTalking = c.talking;
        seat.seatInfo = std::make_shared<vendors::voice_scenario::SeatInfo>();
        seat.seatInfo->mute = c.seatMuted;
        // Without this the seat is used but has no user, which is what gives the TakenUnknown
        // state.
        if (c.userKnown)
            seat.seatUser = member("u7", "七号", kAvatarUrl);
        cell->configureCellWithSeatInfo(seat, c.map);
        window->layoutIfNeeded();
        EXPECT_EQ(cell->seatState(), c.state);
        if (c.picture) {
            EXPECT_TRUE(showsResource(*cell->avatarImageView(), c.picture));
            // Icons keep their size in the middle of the circle, while an avatar is scaled to fill
            // it. A reused cell has to switch the mode along with the picture.
            EXPECT_EQ(cell->avatarImageView()->contentMode(), ui::ContentMode::Center);
        } else {
            EXPECT_EQ(cell->avatarImageView()->image(), avatar);
            EXPECT_EQ(cell->avatarImageView()->contentMode(), ui::ContentMode::ScaleAspectFill);
        }
        EXPECT_EQ(!cell->muteImageView()->isHidden(), c.badge);
        // The ring is turned off by a clear border colour, not by hiding the view; its width is
        // still 2 after the last row, which has no ring.
        EXPECT_EQ(cell->speakingView()->borderColor(),
            c.ring ? ui::Color::systemGreenColor() : ui::Color::clearColor());
    }
    // The circle fills the cell; the badge sits in its bottom-right corner.
    EXPECT_EQ(cell->avatarImageView()->frame(), ui::Rect(0, 0, 52, 52));
    // Half of the 52-point side, which makes the square a circle.
    EXPECT_EQ(cell->avatarImageView()->cornerRadius(), 26);
    EXPECT_EQ(cell->avatarImageView()->backgroundColor(), hv_colorWithColor(hv_themeColor(), 0.4));
    EXPECT_EQ(cell->speakingView()->frame(), cell->avatarImageView()->frame());
    EXPECT_EQ(cell->speakingView()->borderWidth(), 2);
    EXPECT_EQ(cell->muteImageView()->frame().maxX(), 52);
    EXPECT_EQ(cell->muteImageView()->frame().maxY(), 52);
}

TEST_F(HVVoiceSeatViewsTest, TheHeaderShowsTheRoomAndTheOwnersSeat)
{
    auto header = shown(std::make_shared<HVVoiceAnchorView>(), ui::Rect(18, 18, 180, 50));
    // The owner's microphone is not reported yet: muted.
    EXPECT_FALSE(header->muteImageView()->isHidden());
    EXPECT_EQ(header->speakingView()->borderColor(), ui::Color::clearColor());

    // The room's id, 4242, differs from the number to show, 1001, so the label proves which of the
    // two it uses.
    auto room = std::make_shared<VoiceRoomInfo>(4242, "u1", 13);
    room->roomName = "夜谈";
    room->room_id_show = 1001;
    header->setRoomInfo(room);
    window->layoutIfNeeded();
    EXPECT_EQ(header->roomInfo(), room);
    EXPECT_EQ(header->roomNameLabel()->text(), "夜谈");
    EXPECT_EQ(header->roomIdLabel()->text(), "房间号：1001");
    // No cover URL: the placeholder stays.
    EXPECT_TRUE(showsResource(*header->coverImageview(), "hv_suspension_icon"));

    // The seat's seatInfo is still unset here, so the badge depends on the map alone: u1 is
    // reported as not muted and the badge goes.
    HVSeatInfoModel owner;
    owner.isUsed = true;
    owner.isTalking = true;
    owner.seatUser = member("u1", "房主");
    header->setSeatInfo(owner, { { "u1", false } });
    EXPECT_TRUE(header->muteImageView()->isHidden());
    EXPECT_EQ(header->speakingView()->borderColor(), ui::Color::systemGreenColor());
    // The map still reports u1 as not muted in the second update, so the returning badge comes
    // from the seat's own mute.
    owner.isTalking = false;
    owner.seatInfo = std::make_shared<vendors::voice_scenario::SeatInfo>();
    owner.seatInfo->mute = true;
    header->setSeatInfo(owner, { { "u1", false } });
    EXPECT_FALSE(header->muteImageView()->isHidden());
    EXPECT_EQ(header->speakingView()->borderColor(), ui::Color::clearColor());

    // The cover circle on the left, the badge on its bottom-right corner and
    // the two lines beside it, the name at its top, the number at its bottom.
    const ui::Rect cover = header->coverImageview()->frame();
    // The 36-point circle is centred in the header's height of 50: (50 - 36) / 2 = 7.
    EXPECT_EQ(cover, ui::Rect(10, 7, 36, 36));
    EXPECT_EQ(header->coverImageview()->cornerRadius(), 18);
    EXPECT_EQ(header->speakingView()->frame(), cover);
    EXPECT_EQ(header->muteImageView()->frame().maxX(), cover.maxX());
    EXPECT_EQ(header->muteImageView()->frame().maxY(), cover.maxY());
    // The text starts 8 points right of the cover: 10 + 36 + 8 = 54.
    EXPECT_EQ(header->roomNameLabel()->frame().origin, ui::Point(54, 7));
    EXPECT_EQ(header->roomIdLabel()->frame().minX(), 54);
    EXPECT_EQ(header->roomIdLabel()->frame().maxY(), cover.maxY());
}

} // namespace
