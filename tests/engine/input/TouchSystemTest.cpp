#include "engine/input/TouchSystem.h"

#include "os/foundation/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <vector>

namespace ostrel {
namespace {

// One callback of the system. Entry i of ids, xs and ys describes one touch; the tests show the
// types as 0 began, 1 ended, 2 moved, 3 cancelled and 4 tap.
struct Sent {
    int type = 0;
    std::vector<int64_t> ids;
    std::vector<float> xs;
    std::vector<float> ys;
    friend bool operator==(const Sent&, const Sent&) = default;
    // Lets gtest print a failed comparison as readable batches instead of raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const Sent& sent)
    {
        out << "{type " << sent.type;
        for (size_t i = 0; i < sent.ids.size(); ++i)
            out << ", #" << sent.ids[i] << " (" << sent.xs[i] << ", " << sent.ys[i] << ")";
        return out << "}";
    }
};

// Stands for platform touches: only their addresses matter.
struct Finger {
    int unused = 0;
};

struct At {
    const Finger* finger;
    float x;
    float y;
    double time = 0;
};

class TouchSystemTest : public ::testing::Test {
protected:
    TouchSystemTest()
        : m_system(
              [this](int type, int count, const int64_t* ids, const float* xs, const float* ys) {
                  m_sent.push_back({ type, { ids, ids + count }, { xs, xs + count }, { ys, ys + count } });
                  // Makes the callback seem to take m_handlerCost without a real wait, which is
                  // how a test uses up the move budget.
                  m_clock.advance(m_handlerCost);
              },
              [this] { return m_scale; })
    {
        foundation::setClock(&m_clock);
        m_system.start();
    }
    // The clock is a member, so the global pointer to it must go before the members are destroyed.
    ~TouchSystemTest() override { foundation::setClock(nullptr); }

    // Positions in the tests are in points; the list carries pixels.
    void call(void (TouchSystem::*operation)(const TouchEventList&), std::initializer_list<At> touches)
    {
        // All touches of one call travel in one list, so they count as a single platform event.
        TouchEventList list;
        list.allocate(static_cast<int>(touches.size()));
        int i = 0;
        for (const At& at : touches) {
            list.touches[i] = at.finger;
            // The same m_scale answers the system's scale callback, so a position comes back in
            // points: 10.5 at scale 3 goes in as 31.5 pixels and is sent as 10.5.
            list.xs[i] = at.x * m_scale;
            list.ys[i] = at.y * m_scale;
            list.timestamps[i] = at.time;
            ++i;
        }
        (m_system.*operation)(list);
    }
    void began(std::initializer_list<At> touches) { call(&TouchSystem::touchesBegan, touches); }
    void moved(std::initializer_list<At> touches) { call(&TouchSystem::touchesMoved, touches); }
    void ended(std::initializer_list<At> touches) { call(&TouchSystem::touchesEnded, touches); }
    void cancelled(std::initializer_list<At> touches) { call(&TouchSystem::touchesCancelled, touches); }

    // Hands over the batches since the last call and leaves m_sent empty. Tests also call it and
    // drop the result, to keep setup events out of the next comparison.
    std::vector<Sent> take()
    {
        std::vector<Sent> sent;
        sent.swap(m_sent);
        return sent;
    }

    foundation::ManualClock m_clock;
    std::chrono::nanoseconds m_handlerCost {};
    float m_scale = 2;
    std::vector<Sent> m_sent;
    // Keep this after the members its callbacks use: members are built in this order and destroyed
    // in reverse, so those outlive the system.
    TouchSystem m_system;
    Finger a, b, c;
};

// a takes slot 0 and b slot 1; the end of a frees 0, which c then gets while b keeps 1. The two
// moves arrive as one batch in the order of the list, hence ids 1, 0.
TEST_F(TouchSystemTest, IdsAreLowestFreeSlotsAndSurviveOtherReleases)
{
    began({ { &a, 1, 1 } });
    began({ { &b, 2, 2 } });
    ended({ { &a, 1, 1, 1 } });
    began({ { &c, 3, 3 } });
    moved({ { &b, 5, 6 }, { &c, 7, 8 } });
    const std::vector<Sent> expected = {
        { 0, { 0 }, { 1 }, { 1 } },
        { 0, { 1 }, { 2 }, { 2 } },
        { 1, { 0 }, { 1 }, { 1 } },
        { 0, { 0 }, { 3 }, { 3 } },
        { 2, { 1, 0 }, { 5, 7 }, { 6, 8 } },
    };
    EXPECT_EQ(take(), expected);
    EXPECT_EQ(m_system.activeCount(), 2);
}

TEST_F(TouchSystemTest, PositionsArePixelsDividedByTheRecordedScale)
{
    m_scale = 3;
    began({ { &a, 10.5f, 20 } });
    cancelled({ { &a, 4, 5 } });
    const std::vector<Sent> expected = { { 0, { 0 }, { 10.5f }, { 20 } }, { 3, { 0 }, { 4 }, { 5 } } };
    EXPECT_EQ(take(), expected);
}

TEST_F(TouchSystemTest, MovesBelowAHundredthOfAPointAreNeitherSentNorRecorded)
{
    began({ { &a, 10, 10 } });
    take();
    moved({ { &a, 10.004f, 10 } });
    moved({ { &a, 10.008f, 10 } });
    EXPECT_TRUE(take().empty());
    // Measured from the last recorded position (10), not the last call.
    moved({ { &a, 10.02f, 10 } });
    // An assertion that stops the test, since the next line reads the first element.
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].type, TouchSystem::kMove);
}

// b gets the next free slot, 1, and is sent as type 0 instead of 2, so a touch whose start was
// missed still has a beginning.
TEST_F(TouchSystemTest, AMoveOfAnUnknownTouchBeginsIt)
{
    began({ { &a, 1, 1 } });
    take();
    moved({ { &b, 4, 4 } });
    const std::vector<Sent> expected = { { 0, { 1 }, { 4 }, { 4 } } };
    EXPECT_EQ(take(), expected);
    EXPECT_EQ(m_system.activeCount(), 2);
}

TEST_F(TouchSystemTest, EndsAndCancelsOfUnknownTouchesAreSkipped)
{
    ended({ { &a, 1, 1 } });
    cancelled({ { &b, 1, 1 } });
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(m_system.activeCount(), 0);
}

// Both limits are exclusive: 0.49 passes and 0.5 fails, 9.9 passes and 10 fails. Each axis is
// judged alone, as 9.9 by 9.9 is about 14 points on the diagonal and still a tap.
TEST_F(TouchSystemTest, TapNeedsAQuickStillSingleTouch)
{
    struct Row {
        const char* name;
        double duration;
        float travelX;
        float travelY;
        bool secondFinger;
        bool tap;
    };
    const Row rows[] = {
        { "quick and still", 0.2, 0, 0, false, true },
        { "just under the limits", 0.49, 9.9f, 9.9f, false, true },
        { "too slow", 0.5, 0, 0, false, false },
        { "moved 10 points across", 0.1, 10, 0, false, false },
        { "moved 10 points down", 0.1, 0, 10, false, false },
        { "two fingers down", 0.1, 0, 0, true, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_system.start();
        began({ { &a, 50, 50, 1.0 } });
        if (row.secondFinger)
            began({ { &b, 90, 90, 1.0 } });
        moved({ { &a, 50 + row.travelX, 50 + row.travelY, 1.0 } });
        // Drops the begin and any move, so that the comparison covers just what the end causes.
        take();
        // The end position is back at the start: the box, not the distance
        // between start and end, decides.
        ended({ { &a, 50, 50, 1.0 + row.duration } });
        // The end is sent in each row; a tap follows it as a second batch with the same id and
        // position.
        std::vector<Sent> expected = { { 1, { 0 }, { 50 }, { 50 } } };
        if (row.tap)
            expected.push_back({ 4, { 0 }, { 50 }, { 50 } });
        EXPECT_EQ(take(), expected);
    }
}

// Each touch gets its own cancel, in slot order. b is reported at 5, 6, where it moved, not at 3,
// 4, where it began.
TEST_F(TouchSystemTest, CancelAllSendsEachActiveTouchAtItsLastPosition)
{
    began({ { &a, 1, 2 }, { &b, 3, 4 } });
    moved({ { &b, 5, 6 } });
    take();
    m_system.cancelAllTouches();
    const std::vector<Sent> expected = { { 3, { 0 }, { 1 }, { 2 } }, { 3, { 1 }, { 5 }, { 6 } } };
    EXPECT_EQ(take(), expected);
    EXPECT_EQ(m_system.activeCount(), 0);
    // The slots are free again.
    began({ { &c, 0, 0 } });
    EXPECT_EQ(take().at(0).ids, std::vector<int64_t>({ 0 }));
}

// The first move is sent at once, but its callback uses 12 ms and spends the budget. The next
// three are held, and flushMoves() sends one batch with the newest position of each touch: a skips
// 2 and arrives at 4, b at 3.
TEST_F(TouchSystemTest, MovesAfterTheBudgetIsSpentArriveCoalescedNextFrame)
{
    began({ { &a, 0, 0 }, { &b, 0, 0 } });
    take();
    m_handlerCost = std::chrono::milliseconds(12);
    moved({ { &a, 1, 1 } });
    // Back to no cost, so the callback made by the flush does not eat into the new frame's budget.
    m_handlerCost = {};
    moved({ { &a, 2, 2 } });
    moved({ { &b, 3, 3 } });
    moved({ { &a, 4, 4 } });
    const std::vector<Sent> first = { { 2, { 0 }, { 1 }, { 1 } } };
    EXPECT_EQ(take(), first);

    m_system.flushMoves();
    const std::vector<Sent> coalesced = { { 2, { 0, 1 }, { 4, 3 }, { 4, 3 } } };
    EXPECT_EQ(take(), coalesced);
    // The new frame's budget sends moves at once again.
    moved({ { &b, 7, 7 } });
    const std::vector<Sent> direct = { { 2, { 1 }, { 7 }, { 7 } } };
    EXPECT_EQ(take(), direct);
    // Moves that were sent directly are not kept for the flush as well.
    m_system.flushMoves();
    EXPECT_TRUE(take().empty());
}

// The move matters here: in a running system it would begin the unknown touch, but after stop() it
// must not.
TEST_F(TouchSystemTest, ADisabledSystemIgnoresTouches)
{
    m_system.stop();
    began({ { &a, 1, 1 } });
    moved({ { &a, 2, 2 } });
    m_system.flushMoves();
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(m_system.activeCount(), 0);
}

TEST(TouchEventListTest, UsesInlineStorageUpToTenTouches)
{
    TouchEventList list;
    list.allocate(TouchEventList::kInlineCapacity);
    EXPECT_FALSE(list.usesHeap());
    list.allocate(12);
    EXPECT_TRUE(list.usesHeap());
    EXPECT_EQ(list.count(), 12);
    // Writes the last entry, which a list of 12 must have room for.
    list.xs[11] = 5;
    // A negative count gives an empty list and also returns it from the heap to inline storage.
    list.allocate(-1);
    EXPECT_EQ(list.count(), 0);
    EXPECT_FALSE(list.usesHeap());
}

// Unlike moves, begins in one list are sent one by one: 12 touches give 12 batches, and the last
// has id 11.
TEST_F(TouchSystemTest, ManyFingersGetTheirOwnSlots)
{
    std::vector<Finger> fingers(12);
    TouchEventList list;
    list.allocate(12);
    for (int i = 0; i < 12; ++i) {
        // Touches are told apart by address, so the vector has its full size beforehand and does
        // not grow.
        list.touches[i] = &fingers[static_cast<size_t>(i)];
        list.xs[i] = list.ys[i] = static_cast<float>(i) * m_scale;
        list.timestamps[i] = 0;
    }
    m_system.touchesBegan(list);
    const std::vector<Sent> sent = take();
    ASSERT_EQ(sent.size(), 12u);
    EXPECT_EQ(sent[11], (Sent { 0, { 11 }, { 11 }, { 11 } }));
    EXPECT_EQ(m_system.activeCount(), 12);
}

} // namespace
} // namespace ostrel
