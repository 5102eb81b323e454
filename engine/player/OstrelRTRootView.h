#pragma once

#include "engine/player/ScreenAdapter.h"
#include "os/foundation/NotificationCenter.h"
#include "os/ui/View.h"

#include <memory>
#include <vector>

namespace ostrel {

class OstrelEAGLView;

// The root of the game's views: a container laid out inside the screen's
// safe area (or over the whole screen when cut-out handling is on), holding
// the GL view, the host's child views and the FPS board.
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

    bool usesNotch() const { return m_useNotch; }
    bool isFullScreen() const { return m_fullScreen; }
    const ui::Rect& containerViewFrame() const { return m_containerViewFrame; }

private:
    OstrelRTRootView();
    void buildSubviews();
    void runLayoutSubViews(bool force);

    ScreenAdapter m_adapter;
    std::shared_ptr<ui::View> m_containerView;
    std::shared_ptr<OstrelEAGLView> m_glView;
    ui::Rect m_containerViewFrame;
    std::vector<std::shared_ptr<ui::View>> m_childViews;
    bool m_useNotch = false;
    bool m_frameChanged = true;
    bool m_fullScreen = true;
    foundation::ObserverToken m_statusBarObserver;
};

} // namespace ostrel
