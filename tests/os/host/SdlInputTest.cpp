#include "os/host/SdlInput.h"

#include "os/foundation/Clock.h"
#include "os/host/TouchInput.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// The translation is tested with hand-made SDL events; SDL's video is never
// initialised (one test brings up its event queue alone), so these tests
// need no display.

namespace host {
namespace {

class SdlInputTest : public ::testing::Test, public TextInputHandler {
protected:
    SdlInputTest()
        : m_sdl(m_input, handlers())
    {
        m_sdl.setScreenSize(812, 375);
        m_input.setTouchHandler([this](const TouchList& touches) {
            for (const Touch& touch : touches)
                m_touches.push_back(touch);
        });
        m_input.setTextInputHandler(this);
    }

    HostEventHandlers handlers()
    {
        HostEventHandlers handlers;
        handlers.quit = [this] { m_events.push_back("quit"); };
        handlers.rotate = [this] { m_events.push_back("rotate"); };
        handlers.lifecycle = [this](LifecycleEvent event) { m_events.push_back("lifecycle " + std::to_string(int(event))); };
        handlers.redraw = [this] { m_events.push_back("redraw"); };
        return handlers;
    }

    void insertText(const std::string& utf8) override { m_text += utf8; }
    void deleteBackward() override { m_text += "<"; }

    static SDL_Event mouseButton(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0)
    {
        SDL_Event event {};
        event.type = type;
        event.button.button = button;
        event.button.x = x;
        event.button.y = y;
        event.button.which = which;
        return event;
    }
    static SDL_Event mouseMotion(int x, int y)
    {
        SDL_Event event {};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        return event;
    }
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y)
    {
        SDL_Event event {};
        event.type = type;
        event.tfinger.touchId = 5;
        event.tfinger.fingerId = id;
        event.tfinger.x = x;
        event.tfinger.y = y;
        return event;
    }
    static SDL_Event key(SDL_Keycode sym, Uint16 mod = KMOD_NONE)
    {
        SDL_Event event {};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = sym;
        event.key.keysym.mod = mod;
        return event;
    }
    static SDL_Event window(Uint8 what)
    {
        SDL_Event event {};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        return event;
    }

    TouchInput m_input;
    SdlInput m_sdl;
    std::vector<Touch> m_touches;
    std::vector<std::string> m_events;
    std::string m_text;
};

TEST_F(SdlInputTest, LeftMouseDragBecomesATouchInPoints)
{
    // The window was stretched to twice the screen's size in points.
    const int width = 1624;
    const int height = 750;
    m_sdl.handleEvent(mouseMotion(10, 10), width, height); // hovering: no touch
    m_sdl.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 200, 100), width, height);
    m_sdl.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 300, 100), width, height);
    m_sdl.handleEvent(mouseMotion(220, 110), width, height);
    m_sdl.handleEvent(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 240, 120), width, height);
    m_sdl.handleEvent(mouseMotion(250, 130), width, height);
    ASSERT_EQ(m_touches.size(), 3u);
    const TouchPhase phases[] = { TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended };
    const double xs[] = { 100, 110, 120 };
    const double ys[] = { 50, 55, 60 };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(m_touches[i].id, SdlInput::kMouseTouchId) << i;
        EXPECT_EQ(m_touches[i].phase, phases[i]) << i;
        EXPECT_DOUBLE_EQ(m_touches[i].x, xs[i]) << i;
        EXPECT_DOUBLE_EQ(m_touches[i].y, ys[i]) << i;
    }
}

// The window sink shows the game as large as fits with its shape kept,
// centred between bars; touches map through the same fit, and a press on a
// bar is no touch.
TEST_F(SdlInputTest, InAWindowOfAnotherShapeTouchesMapThroughTheGamesFitAndBarsTakeNone)
{
    // 812 x 700 around a screen of 812 x 375: the game at 1:1, 162 down.
    const int width = 812;
    const int height = 700;
    m_sdl.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 300, 100), width, height);
    m_sdl.handleEvent(mouseMotion(300, 300), width, height);
    m_sdl.handleEvent(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 300, 300), width, height);
    EXPECT_TRUE(m_touches.empty()) << "a press on the bar above the game reached it";
    // One that starts on the game and is dragged onto the bar below stays at
    // the game's edge.
    m_sdl.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 406, 262), width, height);
    m_sdl.handleEvent(mouseMotion(406, 690), width, height);
    m_sdl.handleEvent(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 406, 690), width, height);
    // Fingers alike: 1624 x 1500 around it, the game at 2:1, 325 down.
    m_sdl.handleEvent(finger(SDL_FINGERDOWN, 11, 0.5f, 0.1f), 1624, 1500);
    m_sdl.handleEvent(finger(SDL_FINGERDOWN, 12, 0.5f, 0.5f), 1624, 1500);
    ASSERT_EQ(m_touches.size(), 4u);
    const double expected[][2] = { { 406, 100 }, { 406, 375 }, { 406, 375 }, { 406, 187.5 } };
    for (size_t i = 0; i < m_touches.size(); ++i) {
        EXPECT_DOUBLE_EQ(m_touches[i].x, expected[i][0]) << i;
        EXPECT_DOUBLE_EQ(m_touches[i].y, expected[i][1]) << i;
    }
    EXPECT_EQ(m_touches[2].phase, TouchPhase::Ended);
    EXPECT_NE(m_touches[3].id, SdlInput::kMouseTouchId);
}

TEST_F(SdlInputTest, MouseEventsMadeFromFingersAreIgnored)
{
    m_sdl.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 200, 100, SDL_TOUCH_MOUSEID), 812, 375);
    EXPECT_TRUE(m_touches.empty());
}

TEST_F(SdlInputTest, FingersGetTheirOwnIdsAndPointLocations)
{
    m_sdl.handleEvent(finger(SDL_FINGERDOWN, 11, 0.5f, 0.5f), 0, 0);
    m_sdl.handleEvent(finger(SDL_FINGERDOWN, 12, 0.25f, 1.0f), 0, 0);
    m_sdl.handleEvent(finger(SDL_FINGERMOTION, 11, 0.75f, 0.5f), 0, 0);
    m_sdl.handleEvent(finger(SDL_FINGERUP, 12, 0.25f, 1.0f), 0, 0);
    m_sdl.handleEvent(finger(SDL_FINGERMOTION, 99, 0.1f, 0.1f), 0, 0); // unknown finger
    ASSERT_EQ(m_touches.size(), 4u);
    int64_t first = m_touches[0].id;
    int64_t second = m_touches[1].id;
    EXPECT_NE(first, second);
    EXPECT_NE(first, SdlInput::kMouseTouchId);
    EXPECT_DOUBLE_EQ(m_touches[0].x, 406);
    EXPECT_DOUBLE_EQ(m_touches[0].y, 187.5);
    EXPECT_DOUBLE_EQ(m_touches[1].x, 203);
    EXPECT_DOUBLE_EQ(m_touches[1].y, 375);
    EXPECT_EQ(m_touches[2].id, first);
    EXPECT_EQ(m_touches[2].phase, TouchPhase::Moved);
    EXPECT_DOUBLE_EQ(m_touches[2].x, 609);
    EXPECT_EQ(m_touches[3].id, second);
    EXPECT_EQ(m_touches[3].phase, TouchPhase::Ended);
}

TEST_F(SdlInputTest, KeysBecomeTextRotationAndQuit)
{
    SDL_Event text {};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "é");
    m_sdl.handleEvent(text, 0, 0);
    m_sdl.handleEvent(key(SDLK_BACKSPACE), 0, 0);
    m_sdl.handleEvent(key(SDLK_RETURN), 0, 0);
    m_sdl.handleEvent(key(SDLK_r), 0, 0); // a plain r arrives as text, not as a rotation
    m_sdl.handleEvent(key(SDLK_r, KMOD_LCTRL), 0, 0);
    SDL_Event quit {};
    quit.type = SDL_QUIT;
    m_sdl.handleEvent(quit, 0, 0);
    EXPECT_EQ(m_text, "é<\n");
    EXPECT_EQ(m_events, (std::vector<std::string> { "rotate", "quit" }));
}

TEST_F(SdlInputTest, WindowFocusAndMinimisingBecomeLifecycleEvents)
{
    const std::vector<std::pair<Uint8, LifecycleEvent>> cases = {
        { SDL_WINDOWEVENT_FOCUS_LOST, LifecycleEvent::ResignActive },
        { SDL_WINDOWEVENT_MINIMIZED, LifecycleEvent::EnterBackground },
        { SDL_WINDOWEVENT_HIDDEN, LifecycleEvent::EnterBackground },
        { SDL_WINDOWEVENT_RESTORED, LifecycleEvent::EnterForeground },
        { SDL_WINDOWEVENT_SHOWN, LifecycleEvent::EnterForeground },
        { SDL_WINDOWEVENT_FOCUS_GAINED, LifecycleEvent::BecomeActive },
    };
    for (auto [what, expected] : cases) {
        m_events.clear();
        m_sdl.handleEvent(window(what), 0, 0);
        EXPECT_EQ(m_events, (std::vector<std::string> { "lifecycle " + std::to_string(int(expected)) })) << int(what);
    }
    m_events.clear();
    m_sdl.handleEvent(window(SDL_WINDOWEVENT_MOVED), 0, 0);
    EXPECT_TRUE(m_events.empty());
    // A new size or an uncovered window is drawn again.
    m_sdl.handleEvent(window(SDL_WINDOWEVENT_SIZE_CHANGED), 0, 0);
    m_sdl.handleEvent(window(SDL_WINDOWEVENT_EXPOSED), 0, 0);
    EXPECT_EQ(m_events, (std::vector<std::string> { "redraw", "redraw" }));
}

// The events of one pass were read together, when the pass asked for the
// first: a slow handler of a press (a game busy over its touch's start) does
// not push back the release read with it, which would turn a quick tap into
// a long press. SDL's event queue is up for this test alone; it needs no
// display.
TEST_F(SdlInputTest, TouchesReadInOnePassKeepTheTimeTheyWereReadAt)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    foundation::ManualClock clock;
    foundation::setClock(&clock);
    m_input.setTouchHandler([&](const TouchList& touches) {
        for (const Touch& touch : touches) {
            m_touches.push_back(touch);
            if (touch.phase == TouchPhase::Began)
                clock.advance(std::chrono::milliseconds(600));
        }
    });
    SDL_Event events[] = { mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 200, 100),
        mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 200, 100), finger(SDL_FINGERDOWN, 11, 0.5f, 0.5f),
        finger(SDL_FINGERUP, 11, 0.5f, 0.5f) };
    for (SDL_Event& event : events)
        EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    const auto readAt = clock.now();
    m_sdl.pumpEvents();
    foundation::setClock(nullptr);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    ASSERT_EQ(m_touches.size(), 4u);
    for (size_t i = 0; i < m_touches.size(); ++i)
        EXPECT_EQ((std::chrono::duration<double, std::milli>(m_touches[i].timestamp - readAt).count()), 0) << "touch " << i;
}

// The X server stamps each event on its own clock; the host maps the stamp
// onto the process clock by the quickest read it has seen, so an event that
// waited in the queue keeps the moment it happened.
TEST(ServerEventClockTest, ServerTimesMapOntoTheProcessClockByTheQuickestRead)
{
    struct Row {
        const char* name;
        uint32_t serverMs;
        int64_t readAtMs; // the pass that read it, on the process clock
        int64_t expectedMs;
        bool freshClock = false;
    };
    const Row rows[] = {
        { "the first event is taken as read at once", 1000, 50000, 50000 },
        { "a release that waited 620 ms keeps its time", 1080, 50700, 50080 },
        { "another event of the late pass", 1090, 50700, 50090 },
        { "a quicker read than any seen moves the offset", 2000, 50995, 50995 },
        { "never before a time given earlier", 2000, 51100, 50995 },
        { "clocks that parted are measured afresh", 3000, 200000, 200000 },
        { "a server near its 32-bit wrap", 0xFFFFFF00u, 10000, 10000, true },
        { "a time past the wrap follows on", 0x10u, 10300, 10272 },
    };
    std::optional<ServerEventClock> clock;
    for (const Row& row : rows) {
        if (!clock || row.freshClock)
            clock.emplace();
        const std::chrono::steady_clock::time_point readAt { std::chrono::milliseconds(row.readAtMs) };
        const auto mapped = clock->map(row.serverMs, readAt);
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(mapped.time_since_epoch()).count(), row.expectedMs)
            << row.name;
    }
}

} // namespace
} // namespace host
