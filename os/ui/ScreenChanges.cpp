#include "os/ui/ScreenChanges.h"

#include "os/ui/Animation.h"
#include "os/ui/Transition.h"
#include "os/ui/View.h"
#include "os/ui/Window.h"

#include <algorithm>

namespace ui {

namespace {

// Whether the view shows on screen as far as its own tree says: it lies in a
// window and neither it nor any view above it is hidden or clear.
bool isShownInWindow(const View& view)
{
    const View* top = &view;
    for (const View* v = &view; v; v = v->superview()) {
        if (v->isHidden() || v->alpha() <= 0)
            return false;
        top = v;
    }
    return dynamic_cast<const Window*>(top) != nullptr;
}

} // namespace

ScreenChanges& ScreenChanges::shared()
{
    // Never destroyed: views kept by other singletons may still report to it
    // while the program exits.
    static ScreenChanges* changes = new ScreenChanges;
    return *changes;
}

bool ScreenChanges::isAnimating() const
{
    if (hasRunningAnimations() || hasRunningTransitions())
        return true;
    return std::any_of(m_animatingViews.begin(), m_animatingViews.end(),
        [](const View* view) { return view->isContentAnimationRunning() && isShownInWindow(*view); });
}

void ScreenChanges::setContentAnimating(const View& view, bool animating)
{
    const auto found = std::find(m_animatingViews.begin(), m_animatingViews.end(), &view);
    if (animating && found == m_animatingViews.end())
        m_animatingViews.push_back(&view);
    else if (!animating && found != m_animatingViews.end())
        m_animatingViews.erase(found);
    // Starting shows the first moving picture; stopping leaves a still one
    // that may differ from the last drawn.
    markChanged();
}

} // namespace ui
