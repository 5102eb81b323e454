/*
 * Turns the main screen to a new size around one switch of screen state: controllers are told
 * while the old bounds still hold, and the windows that filled the screen are resized once the new
 * ones are in place.
 */
#include "os/ui/InterfaceRotation.h"

#include "os/ui/Application.h"
#include "os/ui/Screen.h"
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"

#include <memory>
#include <vector>

namespace ui {

void rotateInterface(Size size, const EdgeInsets& safeArea)
{
    const Rect oldScreen = Screen::mainScreen().bounds();
    // This list holds its own owning pointers, so a window stays alive until the turn is done even
    // when a controller lets go of it on hearing the news.
    std::vector<std::shared_ptr<Window>> shown = Application::shared().windows();
    std::erase_if(shown, [](const auto& window) { return !window || window->isHidden(); });
    // Gathered before the screen changes, because afterwards these windows' frames no longer match
    // its bounds.
    std::vector<std::shared_ptr<Window>> fullScreen;
    for (const std::shared_ptr<Window>& window : shown) {
        if (window->frame() == oldScreen)
            fullScreen.push_back(window);
    }

    for (const std::shared_ptr<Window>& window : shown) {
        const bool covers = window->frame() == oldScreen;
        const Size target = covers ? size : window->frame().size;
        // A controller may dismiss what it presents while it hears of the
        // turn; the chain is walked with owning pointers.
        for (std::shared_ptr<ViewController> controller = window->rootViewController(); controller;
             controller = controller->presentedViewController())
            controller->viewWillTransitionToSize(target);
    }

    Screen& screen = Screen::mainScreen();
    screen.setBounds(size);
    screen.setSafeAreaInsets(safeArea);
    Application::shared().setStatusBarOrientation(
        size.width > size.height ? InterfaceOrientation::LandscapeRight : InterfaceOrientation::Portrait);
    for (const std::shared_ptr<Window>& window : fullScreen) {
        window->setFrame(screen.bounds());
        window->layoutIfNeeded();
    }
}

} // namespace ui
