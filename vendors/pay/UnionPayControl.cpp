#include "vendors/pay/UnionPayControl.h"

#include "vendors/pay/PayURL.h"

#include "os/foundation/Transcript.h"
#include "os/ui/Application.h"

#include <nlohmann/json.hpp>

namespace vendors::pay {

UnionPayControl& UnionPayControl::defaultPaymentControl()
{
    static UnionPayControl* control = [] {
        // The transaction number travels in the UnionPay URL; keep it out of records.
        foundation::Transcript::shared().addSecretName("tn");
        return new UnionPayControl;
    }();
    return *control;
}

bool UnionPayControl::startPay(const std::string& tn, const std::string& scheme, const std::string& mode,
    std::shared_ptr<ui::ViewController> presenter)
{
    foundation::Transcript::shared().record("unionpay",
        { { "call", "startPay" }, { "tn", "***" }, { "scheme", scheme }, { "mode", mode },
            { "presenter", presenter != nullptr } });
    return ui::Application::shared().openURL(
        "uppay://uppayservice/?tn=" + payQueryComponent(tn) + "&scheme=" + payQueryComponent(scheme) + "&mode=" + mode);
}

bool UnionPayControl::handlePaymentResult(const std::string& url, Completion completion)
{
    const PayURL parsed = PayURL::parse(url);
    const auto code = parsed.query.find("code");
    if (code == parsed.query.end())
        return false;
    foundation::Transcript::shared().record("unionpay", { { "call", "handlePaymentResult" }, { "code", code->second } });
    if (completion)
        completion(code->second, nlohmann::json::object());
    return true;
}

} // namespace vendors::pay
