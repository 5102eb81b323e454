#pragma once

#include "engine/player/ScreenAdapter.h"
#include "os/foundation/NotificationCenter.h"
#include "os/ui/View.h"

#include <memory>
#include <vector>

namespace ui {
class Button;
class PanGestureRecognizer;
}

namespace ostrel {

class OstrelEAGLView;

// The root of the game's views: a container laid out inside the screen's
// safe area (or over the whole screen when cut-out handling is on), holding
// the GL view, the host's child views and the FPS board; over it, when the
// script console is on, the host's console view and the button that shows
// and hides it.
//
// Thread: main thread only.
class OstrelRTRootView : public ui::View {
public:
    static constexpr const char* kStatusBarFrameNotification = "UIApplicationDidChangeStatusBarFrameNotification";

    // A root view over the main screen with its container and GL view.
    [[nodiscard]] static std::shared_ptr<OstrelRTRootView> create();
    ~OstrelRTRootView() override;

    void setFrame(const ui::Rect& frame) override;
    void layoutSubviews() override;
    void safeAreaInsetsDidChange() override;
    // The status bar changed its frame (a rotation): a full-screen root view
    // takes the screen's new bounds, and the container is laid out again.
    void onOrientationChanged();
    // Cut-out handling on or off; a change lays the container out again.
    void setNotch(bool useNotch);

    const std::shared_ptr<ui::View>& containerView() const { return m_containerView; }
    const std::shared_ptr<OstrelEAGLView>& getGLView() const { return m_glView; }
    // Adds a host view over the GL view, sized like the container.
    void addChildView(std::shared_ptr<ui::View> view);
    // Creates or removes the FPS board over the container.
    void setFPSBoardEnable(bool enable);
    // Moves the container up when the keyboard's top edge (`y`, in window
    // coordinates) would cover it; puts it back otherwise.
    void offsetForKeyBoard(double y, bool keyboardVisible);
    // Stops observing and retires the GL view.
    void destroy();

    // The script console's button, made once: the console view takes the
    // root view's bounds, hidden; the button "JSConsole" sits above it, 25
    // points from the right and 15 from the bottom. A tap on the button
    // shows or hides the console view; a drag moves the button (and toggles
    // nothing).
    void jsConsoleCreateButton(std::shared_ptr<ui::View> consoleView);
    const std::shared_ptr<ui::Button>& consoleButton() const { return m_consoleButton; }
    const std::shared_ptr<ui::View>& consoleView() const { return m_consoleView; }

    bool usesNotch() const { return m_useNotch; }
    bool isFullScreen() const { return m_fullScreen; }
    const ui::Rect& containerViewFrame() const { return m_containerViewFrame; }

private:
    OstrelRTRootView();
    void buildSubviews();
    void runLayoutSubViews(bool force);
    void jsConsoleMoveButtonToCorner();
    void jsConsoleAction(ui::PanGestureRecognizer& pan);
    void onJsConsoleButton();

    ScreenAdapter m_adapter;
    std::shared_ptr<ui::View> m_containerView;
    std::shared_ptr<OstrelEAGLView> m_glView;
    ui::Rect m_containerViewFrame;
    std::vector<std::shared_ptr<ui::View>> m_childViews;
    std::shared_ptr<ui::View> m_consoleView;
    std::shared_ptr<ui::Button> m_consoleButton;
    bool m_useNotch = false;
    bool m_frameChanged = true;
    bool m_fullScreen = true;
    foundation::ObserverToken m_statusBarObserver;
};

} // namespace ostrel
