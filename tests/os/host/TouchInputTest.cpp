/*
 * Checks how TouchInput hands touches and typed text to its handlers. The fixture replaces the
 * process clock with a ManualClock, and its touch handler flattens the delivered lists into
 * m_seen, with their timestamps in m_stamps. Tests feed touches through injectTouch, deliver or
 * cancelAll and compare the whole record, so order, grouping into lists and dropped touches show
 * up in one comparison. Text takes a separate path, through a handler that writes a log.
 */
#include "os/host/TouchInput.h"

#include "os/foundation/Clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

// A touch as the handler saw it, in a form that prints and compares.
struct Seen {
    int64_t id;
    TouchPhase phase;
    double x;
    double y;
    size_t list; // which delivered list it was in
    // Compares coordinates exactly, which holds for the tests' values because halves and quarters
    // such as 100.5 and 42.25 have exact binary forms.
    bool operator==(const Seen&) const = default;
};

// GoogleTest prints a failed comparison through this operator; the phase is shown as its integer
// value.
std::ostream& operator<<(std::ostream& out, const Seen& seen)
{
    return out << "{id " << seen.id << " phase " << int(seen.phase) << " at " << seen.x << "," << seen.y << " list " << seen.list << "}";
}

class TouchInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        foundation::setClock(&m_clock);
        m_input.setTouchHandler([this](const TouchList& touches) {
            for (const Touch& touch : touches) {
                m_seen.push_back({ touch.id, touch.phase, touch.x, touch.y, m_lists });
                m_stamps.push_back(touch.timestamp);
            }
            // Counted after the loop, so touches delivered together share one number.
            ++m_lists;
        });
    }
    // The clock is a member of the fixture, so it must be uninstalled before the fixture is
    // destroyed.
    void TearDown() override { foundation::setClock(nullptr); }

    foundation::ManualClock m_clock;
    TouchInput m_input;
    std::vector<Seen> m_seen;
    std::vector<std::chrono::steady_clock::time_point> m_stamps;
    size_t m_lists = 0;
};

TEST_F(TouchInputTest, InjectedTouchesReachTheHandlerInPointsWithTheClock)
{
    EXPECT_EQ(m_input.injectTouch(7, TouchPhase::Began, 100.5, 40), 1u);
    m_clock.advance(std::chrono::milliseconds(16));
    m_input.injectTouch(7, TouchPhase::Moved, 120, 42.25);
    m_input.injectTouch(7, TouchPhase::Ended, 121, 43);
    EXPECT_EQ(m_seen, (std::vector<Seen> { { 7, TouchPhase::Began, 100.5, 40, 0 }, { 7, TouchPhase::Moved, 120, 42.25, 1 },
                          { 7, TouchPhase::Ended, 121, 43, 2 } }));
    ASSERT_EQ(m_stamps.size(), 3u);
    EXPECT_EQ(m_stamps[1] - m_stamps[0], std::chrono::milliseconds(16));
    EXPECT_FALSE(m_input.hasActiveTouches());
}

TEST_F(TouchInputTest, TouchesOutOfSequenceAreDropped)
{
    auto at = m_clock.now();
    TouchList touches = {
        { 1, TouchPhase::Moved, 0, 0, at }, // never began
        { 1, TouchPhase::Began, 1, 1, at },
        { 2, TouchPhase::Began, 2, 2, at },
        { 1, TouchPhase::Began, 3, 3, at }, // began twice
        { 2, TouchPhase::Ended, 4, 4, at },
        { 2, TouchPhase::Cancelled, 5, 5, at }, // already ended
        { 3, TouchPhase::Ended, 6, 6, at }, // never began
    };
    // The return value counts the touches that got through: three of the seven here.
    EXPECT_EQ(m_input.deliver(touches), 3u);
    // Touches of one phase in a row go together; a new phase starts a new list.
    EXPECT_EQ(m_seen, (std::vector<Seen> { { 1, TouchPhase::Began, 1, 1, 0 }, { 2, TouchPhase::Began, 2, 2, 0 },
                          { 2, TouchPhase::Ended, 4, 4, 1 } }));
    // Touch 1 began and nothing ended it, so it is still in progress.
    EXPECT_TRUE(m_input.hasActiveTouches());
}

TEST_F(TouchInputTest, CancelAllEndsEveryTouchInProgressAtItsLastPlace)
{
    m_input.injectTouch(1, TouchPhase::Began, 10, 10);
    m_input.injectTouch(2, TouchPhase::Began, 20, 20);
    m_input.injectTouch(1, TouchPhase::Moved, 15, 16);
    m_seen.clear();
    m_input.cancelAll();
    // The list number is 3 because the three injected touches used 0 to 2, and clearing m_seen
    // does not reset m_lists.
    EXPECT_EQ(m_seen, (std::vector<Seen> { { 1, TouchPhase::Cancelled, 15, 16, 3 }, { 2, TouchPhase::Cancelled, 20, 20, 3 } }));
    EXPECT_FALSE(m_input.hasActiveTouches());
    m_seen.clear();
    // With nothing in progress a second cancel delivers nothing, and a late end for a cancelled id
    // is dropped.
    m_input.cancelAll();
    m_input.injectTouch(1, TouchPhase::Ended, 0, 0);
    EXPECT_TRUE(m_seen.empty());
}

class RecordingTextInput : public TextInputHandler {
public:
    void insertText(const std::string& utf8) override { log += "+" + utf8; }
    void deleteBackward() override { log += "<"; }
    std::string log;
};

TEST_F(TouchInputTest, TextGoesToTheTextHandlerWhenOneIsSet)
{
    m_input.insertText("lost"); // no handler yet: dropped
    RecordingTextInput text;
    m_input.setTextInputHandler(&text);
    m_input.insertText("你好");
    m_input.insertText("");
    m_input.deleteBackward();
    m_input.insertText("\n");
    // Each insertion logs a plus sign even for empty text, so the log also shows that the empty
    // string never reached the handler.
    EXPECT_EQ(text.log, "+你好<+\n");
}

} // namespace
} // namespace host
