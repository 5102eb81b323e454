#pragma once

#include <cstdint>
#include <vector>

namespace ui {

class View;

// Tells whoever shows the windows (the host, once per screen refresh) whether
// their picture may differ from the one it last drew, so that an idle screen
// is not drawn again at every refresh while a changed one is drawn even when
// no game frame comes.
//
// Views report their own changes: View::setNeedsDisplay, which every setter
// that changes what a view shows calls, as do layout, changes to the view
// tree, and windows being shown, hidden, reordered or going away. Animations,
// transitions and views whose picture follows the clock (a spinning
// indicator, an animated image) keep the screen changing for as long as they
// run.
//
// Thread: main thread.
class ScreenChanges {
public:
    static ScreenChanges& shared();

    // Counts a change of the windows' picture.
    void markChanged() { ++m_generation; }
    // Grows with every change. A consumer keeps the value it last drew and
    // draws again once it differs.
    uint64_t generation() const { return m_generation; }
    // True while something on screen moves at every refresh by itself: an
    // animation or a transition runs, or a view registered with
    // setContentAnimating still moves (View::isContentAnimationRunning) and
    // is in a window and not hidden.
    bool isAnimating() const;

    // Registers (or removes) a view whose picture follows the clock. Not
    // owned: the view removes itself before it goes away.
    void setContentAnimating(const View& view, bool animating);

private:
    uint64_t m_generation = 1;
    std::vector<const View*> m_animatingViews;
};

} // namespace ui
