#include "os/ui/View.h"

#include "os/ui/Application.h"
#include "os/ui/Keyboard.h"
#include "os/ui/TextInputClient.h"
#include "os/ui/Window.h"

namespace ui {

namespace {

// The keyboard follows the first responder: up (in the client's kind) while
// a text client holds the role, down otherwise.
void updateKeyboard()
{
    Keyboard& keyboard = Keyboard::shared();
    View* responder = Application::shared().firstResponder();
    if (auto* client = dynamic_cast<TextInputClient*>(responder))
        keyboard.show(*responder, client->keyboardType(), client->inputAccessoryView());
    else if (keyboard.isVisible())
        keyboard.hide();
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
    Window* window = this->window();
    if (!window || responder->window() != window || responder == this || responder->isDescendantOfView(this)
        || isDescendantOfView(responder))
        return;
    // Covered means the touches meant for the field's middle would land
    // here: hit testing skips what is hidden, faded out or lets touches
    // through (a toast), and finds the frontmost view first.
    const Rect field = responder->bounds();
    const View* hit = window->hitTest(responder->convertPoint({ field.midX(), field.midY() }, nullptr), nullptr);
    if (!hit || (hit != this && !hit->isDescendantOfView(this)))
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
