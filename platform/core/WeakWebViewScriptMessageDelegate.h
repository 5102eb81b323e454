#pragma once

#include "os/ui/WebView.h"

#include <memory>

// Receives the messages a page posts to the script bridge.
class HVScriptMessageHandler {
public:
    virtual ~HVScriptMessageHandler() = default;
    virtual void userContentControllerDidReceiveScriptMessage(const ui::ScriptMessage& message) = 0;
};

// Sits between the bridge and a handler so that the bridge, which the web
// view keeps, does not keep the handler (the page view that owns the web
// view) alive. Main thread.
class WeakWebViewScriptMessageDelegate : public HVScriptMessageHandler {
public:
    explicit WeakWebViewScriptMessageDelegate(std::weak_ptr<HVScriptMessageHandler> delegate)
        : m_scriptDelegate(std::move(delegate))
    {
    }
    static std::shared_ptr<WeakWebViewScriptMessageDelegate> initWithDelegate(std::weak_ptr<HVScriptMessageHandler> delegate)
    {
        return std::make_shared<WeakWebViewScriptMessageDelegate>(std::move(delegate));
    }

    const std::weak_ptr<HVScriptMessageHandler>& scriptDelegate() const { return m_scriptDelegate; }

    // Passes the message on while the handler is alive; else drops it.
    void userContentControllerDidReceiveScriptMessage(const ui::ScriptMessage& message) override
    {
        if (auto delegate = m_scriptDelegate.lock())
            delegate->userContentControllerDidReceiveScriptMessage(message);
    }

private:
    std::weak_ptr<HVScriptMessageHandler> m_scriptDelegate;
};
