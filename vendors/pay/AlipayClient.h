#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>

namespace ui {
class Window;
}

namespace vendors::pay {

// The Alipay payment library. A payment leaves for the Alipay app with the
// order string and the return scheme; the app comes back by opening
// "<scheme>://safepay/?resultStatus=N" (or "platformapi" for an
// authorisation), which the game hands to processOrderWithPaymentResult (or
// processAuthResult). Results are dictionaries with "resultStatus" (9000
// paid, 6001 cancelled). This stand-in opens "alipay://alipayclient/…"
// through the application and records its calls in the transcript, the
// order string masked. Main thread.
class AlipayClient {
public:
    using Result = std::function<void(const nlohmann::json& result)>;

    static AlipayClient& defaultService();

    // The window in which the library may show its own pages.
    void setTargetWindow(std::shared_ptr<ui::Window> window);
    const std::shared_ptr<ui::Window>& targetWindow() const { return m_targetWindow; }

    // The callback is kept for a result the library reports itself; a
    // result that comes back by URL goes to that call's fallback instead.
    void payOrder(const std::string& orderString, const std::string& scheme, Result callback);
    void processOrderWithPaymentResult(const std::string& url, Result fallback);
    void processAuthResult(const std::string& url, Result fallback);

    // Answers the last pay call's callback as the library would when it
    // reports the result itself. Test only.
    void answerPayForTesting(const nlohmann::json& result);
    void resetForTesting();

private:
    void processResult(const char* kind, const std::string& url, const Result& fallback);

    std::shared_ptr<ui::Window> m_targetWindow;
    Result m_payCallback;
};

} // namespace vendors::pay
