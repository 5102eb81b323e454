#include "os/ui/View.h"

#include "os/ui/Application.h"
#include "os/ui/Keyboard.h"
#include "os/ui/TextInputClient.h"
#include "os/ui/Window.h"

#include <algorithm>

namespace ui {

namespace {

// The keyboard follows the first responder: up (in the client's kind) while
// a text client holds the role, down otherwise.
void updateKeyboard()
{
    Keyboard& keyboard = Keyboard::shared();
    if (auto* client = dynamic_cast<TextInputClient*>(Application::shared().firstResponder()))
        keyboard.show(client->keyboardType(), client->inputAccessoryView());
    else if (keyboard.isVisible())
        keyboard.hide();
}

// Whether `cover` is drawn above `other`, two views of one window neither of
// which holds the other: their branches under the nearest common ancestor
// decide, the later subview being drawn over the earlier one.
bool drawnAbove(const View& cover, const View& other)
{
    for (const View* branch = &cover; branch->superview(); branch = branch->superview()) {
        const View* common = branch->superview();
        if (!other.isDescendantOfView(common))
            continue;
        const View* otherBranch = &other;
        while (otherBranch->superview() != common)
            otherBranch = otherBranch->superview();
        const auto& subviews = common->subviews();
        const auto position = [&](const View* view) {
            return std::find_if(subviews.begin(), subviews.end(), [view](const auto& s) { return s.get() == view; });
        };
        return position(branch) > position(otherBranch);
    }
    return false;
}

} // namespace

bool View::isFirstResponder() const
{
    // The address, not the weak reference: a view being destroyed still
    // holds the role until its destructor gives it up.
    return Application::shared().m_firstResponderAddress == this;
}

bool View::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    // The role is held weakly, so only views owned by a shared pointer (as
    // every view is made) can take it.
    const std::shared_ptr<View> keep = weak_from_this().lock();
    if (!keep || !canBecomeFirstResponder())
        return false;
    Application& application = Application::shared();
    if (View* previous = application.firstResponder()) {
        // The previous responder gives the role up without dropping the
        // keyboard, which this view may keep up.
        const std::shared_ptr<View> keepPrevious = previous->shared_from_this();
        application.setFirstResponder(nullptr);
        previous->setNeedsDisplay();
        previous->didResignFirstResponder();
        // Its handlers may have handed the role to yet another view.
        if (application.firstResponder()) {
            updateKeyboard();
            return isFirstResponder();
        }
    }
    application.setFirstResponder(this);
    // A text view being edited shows its caret.
    setNeedsDisplay();
    didBecomeFirstResponder();
    updateKeyboard();
    return isFirstResponder();
}

bool View::resignFirstResponder()
{
    if (!isFirstResponder())
        return true;
    Application::shared().setFirstResponder(nullptr);
    setNeedsDisplay();
    didResignFirstResponder();
    updateKeyboard();
    return !isFirstResponder();
}

void View::endEditingCoveredByThis()
{
    View* responder = Application::shared().firstResponder();
    if (!responder || !endsEditingItCovers())
        return;
    // Only a view that shows in the responder's own window covers it there;
    // a view inside the responder (its clear button) or holding it does not.
    const Window* window = this->window();
    if (!window || responder->window() != window || responder == this || responder->isDescendantOfView(this)
        || isDescendantOfView(responder))
        return;
    for (const View* view = this; view; view = view->superview()) {
        if (view->isHidden() || view->alpha() < 0.01)
            return;
    }
    if (!drawnAbove(*this, *responder))
        return;
    const Rect field = responder->bounds();
    const Point middle = convertPointFrom({ field.midX(), field.midY() }, responder);
    // Covered means the touches meant for the field would land here: a view
    // that lets them through (a toast) leaves the field in use.
    if (!hitTest(middle, nullptr))
        return;
    const std::shared_ptr<View> keep = responder->shared_from_this();
    responder->resignFirstResponder();
}

bool View::endEditing(EndEditingMode)
{
    View* responder = Application::shared().firstResponder();
    if (!responder || !responder->isDescendantOfView(this))
        return true;
    return responder->resignFirstResponder();
}

} // namespace ui
