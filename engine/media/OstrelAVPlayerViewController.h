#pragma once

#include "os/ui/PlayerViewController.h"

namespace ostrel {

class VideoViewHolder;

// The full-screen player screen of a video. It tells its holder when it is
// being dismissed (its Done button, or a dismissal by code), so that the
// video counts as ended.
//
// Thread: main thread only. Owned by its holder, which detaches itself before
// it goes away.
class OstrelAVPlayerViewController final : public ui::PlayerViewController {
public:
    // initWidthVideoViewHolder: `holder` is not owned.
    explicit OstrelAVPlayerViewController(VideoViewHolder* holder) : m_holder(holder) { }

    // Nothing is reported after this.
    void detachHolder() { m_holder = nullptr; }

protected:
    void viewWillDisappear(bool animated) override;

private:
    VideoViewHolder* m_holder;
};

} // namespace ostrel
