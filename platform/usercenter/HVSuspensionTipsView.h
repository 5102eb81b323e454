#pragma once

#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/View.h"

#include <memory>

// The hide target that a drag of the floating ball shows over the game: a
// round drop zone in the middle of the screen with a down arrow and the label
// "拖到此处隐藏" above it. A drop on the circle puts the ball away; the first
// drops (until the player opts out) explain with a hint that a shake brings
// it back. The ball's window makes it, screen-sized, on the game window.
// Main thread.
class HVSuspensionTipsView : public ui::View {
public:
    explicit HVSuspensionTipsView(const ui::Rect& frame);

    // The parts, each made on first use.
    const std::shared_ptr<ui::ImageView>& circleImageView();
    const std::shared_ptr<ui::Label>& tipsLabel();
    const std::shared_ptr<ui::ImageView>& arrowImageView();

    // The ball was dropped on the circle: it shrinks to nothing and hides,
    // the target empties, and then either the ball is put away at once (the
    // player opted out of the hint) or the hint comes up.
    void hidenSuspensionWindow();
    // Shows the hint over the key window; its choices settle the ball.
    void showAlertView();

    void layoutSubviews() override;

    // The user default that turns the hint off once it holds 1.
    static constexpr const char* kRemindMotionKey = "HV_RemindMotion";

private:
    void setupUI();
    void layoutUI();

    std::shared_ptr<ui::ImageView> m_circleImageView;
    std::shared_ptr<ui::Label> m_tipsLabel;
    std::shared_ptr<ui::ImageView> m_arrowImageView;
};
