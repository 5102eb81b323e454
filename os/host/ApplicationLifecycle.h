#pragma once

#include <string>

namespace host {

// Whether the app is in front and receiving events (active), in front but
// interrupted (inactive, e.g. its window lost the focus) or hidden
// (background, e.g. its window is minimised).
enum class ApplicationState { Inactive, Active, Background };

// What the host's window reports (focus and minimising) and tests inject.
enum class LifecycleEvent { ResignActive, EnterBackground, EnterForeground, BecomeActive };

// What the app is told about its lifecycle. Every method has an empty
// default, so a delegate overrides only what it cares about.
//
// Thread: called on the main thread.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    virtual void didFinishLaunching() { }
    virtual void willResignActive() { }
    virtual void didEnterBackground() { }
    virtual void willEnterForeground() { }
    virtual void didBecomeActive() { }
    virtual void willTerminate() { }
    // Another app hands this one a URL (a drive script's "open-url"); the
    // answer says whether the app handled it.
    virtual bool openURL(const std::string& url)
    {
        (void)url;
        return false;
    }
};

// The app's state machine. Each request makes the transitions needed to reach
// its state, in the order the app would see them (going to the background from
// active resigns active first), and tells the delegate at every step. A
// request that is already satisfied does nothing. Nothing happens before
// finishLaunching or after terminate.
//
// Thread: main thread.
class ApplicationLifecycle {
public:
    // The delegate is not owned and must outlive the lifecycle or be reset.
    void setDelegate(ApplicationDelegate* delegate) { m_delegate = delegate; }

    ApplicationState state() const { return m_state; }
    bool isLaunched() const { return m_phase == Phase::Running; }
    bool isTerminated() const { return m_phase == Phase::Terminated; }

    // Did finish launching, then did become active. Only the first call counts.
    void finishLaunching();
    // Active → inactive.
    void resignActive();
    // → background (resigning active first).
    void enterBackground();
    // Background → inactive.
    void enterForeground();
    // → active (entering the foreground first).
    void becomeActive();
    // The request that matches the event.
    void handle(LifecycleEvent event);
    // Resigns active and enters the background when needed, then will
    // terminate. Only the first call counts.
    void terminate();

private:
    enum class Phase { NotLaunched, Running, Terminated };

    ApplicationDelegate* m_delegate = nullptr;
    ApplicationState m_state = ApplicationState::Inactive;
    Phase m_phase = Phase::NotLaunched;
};

} // namespace host
