#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>

namespace ui {
class ViewController;
}

namespace vendors::pay {

// The UnionPay payment control. A payment leaves for the UnionPay app with
// the transaction number, the return scheme and the mode ("00" for the live
// system); the app comes back by opening "<scheme>://uppayresult?code=…",
// which the game hands to handlePaymentResult. The code is "success",
// "fail", "cancel" or another text. This stand-in opens "uppay://uppayservice/…"
// through the application and records its calls in the transcript, the
// transaction number masked. Main thread.
class UnionPayControl {
public:
    using Completion = std::function<void(const std::string& code, const nlohmann::json& data)>;

    static UnionPayControl& defaultPaymentControl();

    bool startPay(const std::string& tn, const std::string& scheme, const std::string& mode,
        std::shared_ptr<ui::ViewController> presenter);
    // Answers whether the URL was a payment result; only then the completion
    // runs, with the code text.
    bool handlePaymentResult(const std::string& url, Completion completion);
};

} // namespace vendors::pay
