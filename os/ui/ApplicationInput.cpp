#include "os/ui/Application.h"

#include "os/ui/TextInputClient.h"
#include "os/ui/View.h"

namespace ui {

View* Application::firstResponder() const
{
    // The address alone could outlive its view; the weak reference says
    // whether the view is still there.
    return m_firstResponder.expired() ? nullptr : const_cast<View*>(m_firstResponderAddress);
}

void Application::setFirstResponder(View* view)
{
    std::weak_ptr<View> weak = view ? view->weak_from_this() : std::weak_ptr<View>();
    // A view that no shared pointer owns cannot be held weakly, so it cannot
    // hold the role either.
    if (weak.expired())
        view = nullptr;
    m_firstResponder = std::move(weak);
    m_firstResponderAddress = view;
}

namespace {

// Runs action on the first responder when it takes text, keeping the view
// alive for the call (a handler may remove it from its tree).
template <typename Action>
bool withTextClient(const Application& application, Action action)
{
    View* responder = application.firstResponder();
    auto* client = dynamic_cast<TextInputClient*>(responder);
    if (!client)
        return false;
    const std::shared_ptr<View> keep = responder->shared_from_this();
    action(*client);
    return true;
}

} // namespace

bool Application::insertText(const std::string& utf8)
{
    return withTextClient(*this, [&](TextInputClient& client) { client.insertText(utf8); });
}

bool Application::deleteBackward()
{
    return withTextClient(*this, [](TextInputClient& client) { client.deleteBackward(); });
}

bool Application::setMarkedText(const std::string& utf8)
{
    return withTextClient(*this, [&](TextInputClient& client) { client.setMarkedText(utf8); });
}

} // namespace ui
