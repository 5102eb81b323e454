#pragma once

#include "os/ui/View.h"

#include <memory>

namespace ui {
class Button;
class ImageView;
class Label;
}

// The tutorial section of the settings centre: the tutorial video's card
// (cover, play button, title and subtitle) and the explanation of the
// auto-clicker, built from the shared record as it is when the view is made.
// Main thread.
class HVContinuousInfoView : public ui::View {
public:
    HVContinuousInfoView();

    // Plays the tutorial video; nothing without a usable address.
    void playButtonEvent();

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::View> m_firstMark;
    std::shared_ptr<ui::Label> m_firstTitle;
    std::shared_ptr<ui::ImageView> m_coverView;
    std::shared_ptr<ui::Button> m_playButton;
    std::shared_ptr<ui::Label> m_videoTitle;
    std::shared_ptr<ui::Label> m_videoSubtitle;
    std::shared_ptr<ui::View> m_secondMark;
    std::shared_ptr<ui::Label> m_secondTitle;
    std::shared_ptr<ui::Label> m_instructions;
};
