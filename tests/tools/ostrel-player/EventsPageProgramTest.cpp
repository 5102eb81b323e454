// Pages in the built ostrel-player on the shipped screen, tapped at the
// centre of the view, with the batch stream off and on; each checks what
// Chromium gives for the same page: a switch toggled on a cancelled
// "touchstart" (or "touchend") and on "click" flips once per tap; listeners
// are kept and called as the DOM keeps them, along the path from the window
// down to the canvas and back up through its ancestors; promise reactions
// run after each animation frame, timer and listener that queued them. One
// more, with the stream off alone and no browser to compare with: a tap
// stays a tap however long its start keeps the page busy.

#include "PageSiteRun.h"

namespace {

using programtest::PixelProbe;

class EventsPageProgramTest : public programtest::PageSiteRun {};

TEST_F(EventsPageProgramTest, ASwitchToggledByACancelledTouchAndByClicksFlipsOncePerTap)
{
    makeSite("events");
    const struct {
        const char* cancel;
        const char* by;
    } rows[] = { { "start", "touchstart" }, { "end", "touchend" }, { "none", "click" } };
    for (const auto& mode : kStreamModes) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.cancel) + (mode.empty() ? " direct" : " batch stream"));
            ASSERT_EQ(runPage(std::string("/events/switch.html?cancel=") + row.cancel, kViewCentre, mode), 0) << log;
            const std::string by = std::string(" by ") + row.by;
            EXPECT_EQ(lines, std::vector<std::string>({ "tap 1 on" + by, "tap 2 off" + by, "tap 3 on" + by, "done" })) << log;
            EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
            // Green: the switch is on after three taps.
            expectSnapshot({ { "switch", 812, 375, 0, 255, 0 }, { "corner", 20, 20, 0, 255, 0 } });
        }
    }
}

// A tap whose "touchstart" listener keeps the page busy for 0.6 s, longer
// than a tap may last, is still a tap: its touches are timed by when they
// were made, not by when the page was done with them, so each one clicks.
TEST_F(EventsPageProgramTest, ATapStillClicksWhenItsTouchStartListenerRunsLong)
{
    makeSite("events");
    ASSERT_EQ(runPage("/events/switch.html?cancel=none&slow=600", kViewCentre), 0) << log;
    EXPECT_EQ(lines, std::vector<std::string>({ "tap 1 on by click", "tap 2 off by click", "tap 3 on by click", "done" }))
        << log;
    EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
}

TEST_F(EventsPageProgramTest, ListenersAreKeptAndCalledInTheDomsOrder)
{
    makeSite("events");
    const std::string first = "window capture, document capture, div capture, canvas capture, canvas twice, canvas once, "
                              "div, body, html, document, window";
    const std::string later = "window capture, document capture, div capture, canvas capture, canvas twice, "
                              "div, body, html, document, window";
    for (const auto& mode : kStreamModes) {
        SCOPED_TRACE(mode.empty() ? "direct" : "batch stream");
        ASSERT_EQ(runPage("/events/listeners.html", kViewCentre, mode), 0) << log;
        EXPECT_EQ(lines,
            std::vector<std::string>({ "ping: " + first, "tap 1 touchstart: " + first, "tap 1 click: " + first,
                "tap 2 touchstart: " + later, "tap 2 click: " + later, "done" }))
            << log;
        EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
        expectSnapshot({ { "canvas", 812, 375, 64, 96, 192 } });
    }
}

TEST_F(EventsPageProgramTest, PromiseReactionsRunAfterEachCallbackThatQueuedThem)
{
    makeSite("events");
    for (const auto& mode : kStreamModes) {
        SCOPED_TRACE(mode.empty() ? "direct" : "batch stream");
        ASSERT_EQ(runPage("/events/order.html", kViewCentre, mode), 0) << log;
        EXPECT_EQ(lines,
            std::vector<std::string>({ "frames raf1, raf1 micro, raf1 async, raf2", "timers timer1, timer1 micro, timer1 async, timer2",
                "listeners canvas, canvas micro, canvas async, document", "done" }))
            << log;
        EXPECT_EQ(log.find("JS:ERROR"), std::string::npos) << log;
    }
}

} // namespace
