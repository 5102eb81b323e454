#include "engine/media/OstrelAVPlayerViewController.h"

#include "engine/media/VideoViewHolder.h"

namespace ostrel {

void OstrelAVPlayerViewController::viewWillDisappear(bool animated)
{
    ui::PlayerViewController::viewWillDisappear(animated);
    // The screen also disappears when another screen covers it; only a
    // dismissal closes the video.
    if (isBeingDismissed() && m_holder)
        m_holder->onControlDismissing();
}

} // namespace ostrel
