/*
 * Finds where to show user interface, starting from the application's key window. One function
 * looks for the controller that owns the visible content, the other simply takes the root
 * controller's view.
 */
#include "channel/core/TarvoSDKTopController.h"

#include "os/ui/Application.h"
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"

std::shared_ptr<ui::ViewController> tarvoSDKTopViewController()
{
    ui::Application& application = ui::Application::shared();
    std::shared_ptr<ui::Window> window = application.keyWindow();
    if (!window)
        return nullptr;
    // If no window has the normal level, the key window stays the choice.
    if (window->windowLevel() != ui::kWindowLevelNormal) {
        for (const std::shared_ptr<ui::Window>& candidate : application.windows()) {
            if (candidate->windowLevel() == ui::kWindowLevelNormal) {
                window = candidate;
                break;
            }
        }
    }
    if (!window->subviews().empty()) {
        // A controller's own view has that controller as its next responder. For any other view
        // the cast gives null and the root controller is used.
        auto* owner = dynamic_cast<ui::ViewController*>(window->subviews().front()->nextResponder());
        if (owner)
            return owner->shared_from_this();
    }
    return window->rootViewController();
}

std::shared_ptr<ui::View> tarvoSDKKeyRootView()
{
    std::shared_ptr<ui::Window> window = ui::Application::shared().keyWindow();
    std::shared_ptr<ui::ViewController> root = window ? window->rootViewController() : nullptr;
    return root ? root->view() : nullptr;
}
