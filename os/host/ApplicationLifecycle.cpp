/*
 * Moves an app through its launch phase and activity state and tells an optional delegate about
 * the changes. Guards on both fields turn a request that does not apply into a no-op, so larger
 * requests are built from smaller ones: becomeActive goes through enterForeground, enterBackground
 * through resignActive. The delegate hears willResignActive and willEnterForeground before the
 * state changes, didEnterBackground and didBecomeActive after it.
 */
#include "os/host/ApplicationLifecycle.h"

namespace host {

void ApplicationLifecycle::finishLaunching()
{
    if (m_phase != Phase::NotLaunched)
        return;
    m_phase = Phase::Running;
    m_state = ApplicationState::Inactive;
    if (m_delegate)
        m_delegate->didFinishLaunching();
    becomeActive();
}

void ApplicationLifecycle::resignActive()
{
    if (m_phase != Phase::Running || m_state != ApplicationState::Active)
        return;
    if (m_delegate)
        m_delegate->willResignActive();
    m_state = ApplicationState::Inactive;
}

void ApplicationLifecycle::enterBackground()
{
    if (m_phase != Phase::Running || m_state == ApplicationState::Background)
        return;
    resignActive();
    m_state = ApplicationState::Background;
    if (m_delegate)
        m_delegate->didEnterBackground();
}

void ApplicationLifecycle::enterForeground()
{
    if (m_phase != Phase::Running || m_state != ApplicationState::Background)
        return;
    if (m_delegate)
        m_delegate->willEnterForeground();
    m_state = ApplicationState::Inactive;
}

void ApplicationLifecycle::becomeActive()
{
    if (m_phase != Phase::Running || m_state == ApplicationState::Active)
        return;
    enterForeground();
    m_state = ApplicationState::Active;
    if (m_delegate)
        m_delegate->didBecomeActive();
}

void ApplicationLifecycle::handle(LifecycleEvent event)
{
    switch (event) {
    case LifecycleEvent::ResignActive:
        resignActive();
        break;
    case LifecycleEvent::EnterBackground:
        enterBackground();
        break;
    case LifecycleEvent::EnterForeground:
        enterForeground();
        break;
    case LifecycleEvent::BecomeActive:
        becomeActive();
        break;
    }
}

void ApplicationLifecycle::terminate()
{
    if (m_phase != Phase::Running)
        return;
    // Must run while the phase is still Running, because enterBackground returns at once in
    // another phase. The delegate then gets willTerminate with the state already Background.
    enterBackground();
    m_phase = Phase::Terminated;
    if (m_delegate)
        m_delegate->willTerminate();
}

} // namespace host
