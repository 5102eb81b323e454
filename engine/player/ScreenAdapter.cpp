/*
 * Works out the rectangle the game view may cover from the main screen's bounds, the status bar
 * orientation and the safe area insets. updateSafeArea drives the helpers: it records the portrait
 * size, reads the insets, then either takes the cut-out off the rectangle or reports it through
 * CoreObject's screen facts. The result is compared with the rectangle kept from the call before.
 */
#include "engine/player/ScreenAdapter.h"

#include "engine/runtime/CoreObject.h"
#include "os/ui/Application.h"
#include "os/ui/Screen.h"
#include "os/ui/Window.h"

namespace ostrel {
namespace {

ui::EdgeInsets firstWindowInsets()
{
    const auto& windows = ui::Application::shared().windows();
    if (!windows.empty() && windows.front())
        return windows.front()->safeAreaInsets();
    return ui::Screen::mainScreen().safeAreaInsets();
}

bool isPortrait(ui::InterfaceOrientation orientation)
{
    return orientation == ui::InterfaceOrientation::Portrait || orientation == ui::InterfaceOrientation::PortraitUpsideDown;
}

void recordPortraitSize(const ui::Rect& screen, ui::InterfaceOrientation orientation)
{
    CoreObject::ScreenFacts facts = CoreObject::screenFacts();
    // The first recorded size stays; once either side is nonzero, later calls leave the facts
    // alone.
    if (facts.portraitWidth != 0 || facts.portraitHeight != 0)
        return;
    const bool portrait = isPortrait(orientation);
    // Sides swap for every orientation but the two portrait ones: an 800 x 400 landscape screen is
    // recorded as 400 wide and 800 high.
    facts.portraitWidth = static_cast<float>(portrait ? screen.width() : screen.height());
    facts.portraitHeight = static_cast<float>(portrait ? screen.height() : screen.width());
    CoreObject::setScreenFacts(facts);
}

} // namespace

ScreenAdapter::ScreenAdapter()
    : m_safeRect(ui::Screen::mainScreen().bounds())
{
}

bool ScreenAdapter::updateSafeArea(bool useNotch)
{
    const ui::Rect screen = ui::Screen::mainScreen().bounds();
    ui::Rect rect = screen;
    const ui::InterfaceOrientation orientation = ui::Application::shared().statusBarOrientation();
    recordPortraitSize(screen, orientation);

    const ui::EdgeInsets insets = firstWindowInsets();
    // A home indicator at the bottom marks a screen with a cut-out; the
    // cut-out then sits at the edge the orientation puts it on.
    if (insets.bottom > 0) {
        ui::EdgeInsets cut;
        double f = 0;
        if (isPortrait(orientation))
            f = cut.top = insets.top;
        else if (orientation == ui::InterfaceOrientation::LandscapeLeft)
            f = cut.left = insets.left;
        else if (orientation == ui::InterfaceOrientation::LandscapeRight)
            f = cut.right = insets.right;
        if (useNotch) {
            // Read, change and write back the whole struct, so the portrait size recorded above
            // survives.
            CoreObject::ScreenFacts facts = CoreObject::screenFacts();
            facts.hasCutout = true;
            facts.cutoutSize = static_cast<float>(f);
            CoreObject::setScreenFacts(facts);
        } else {
            rect = rect.insetBy(cut);
        }
    }
    // Compare before the store below, or the answer would be false each time.
    const bool changed = !(rect == m_safeRect);
    m_safeRect = rect;
    return changed;
}

} // namespace ostrel
