#include "vendors/pay/AlipayClient.h"

#include "vendors/pay/PayURL.h"

#include "os/foundation/Transcript.h"
#include "os/ui/Application.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace vendors::pay {

AlipayClient& AlipayClient::defaultService()
{
    static AlipayClient* client = [] {
        // The order string travels in the Alipay URL; keep it out of records.
        foundation::Transcript::shared().addSecretName("orderString");
        return new AlipayClient;
    }();
    return *client;
}

void AlipayClient::setTargetWindow(std::shared_ptr<ui::Window> window)
{
    m_targetWindow = std::move(window);
}

void AlipayClient::payOrder(const std::string& orderString, const std::string& scheme, Result callback)
{
    m_payCallback = std::move(callback);
    foundation::Transcript::shared().record("alipay",
        { { "call", "payOrder" }, { "orderString", "***" }, { "scheme", scheme } });
    ui::Application::shared().openURL("alipay://alipayclient/?fromAppUrlScheme=" + payQueryComponent(scheme)
        + "&orderString=" + payQueryComponent(orderString));
}

void AlipayClient::processOrderWithPaymentResult(const std::string& url, Result fallback)
{
    processResult("processOrderWithPaymentResult", url, fallback);
}

void AlipayClient::processAuthResult(const std::string& url, Result fallback)
{
    processResult("processAuthResult", url, fallback);
}

void AlipayClient::processResult(const char* kind, const std::string& url, const Result& fallback)
{
    const PayURL parsed = PayURL::parse(url);
    nlohmann::json result = nlohmann::json::object();
    if (const auto status = parsed.query.find("resultStatus"); status != parsed.query.end())
        result["resultStatus"] = status->second;
    foundation::Transcript::shared().record("alipay", { { "call", kind }, { "result", result } });
    if (fallback)
        fallback(result);
}

void AlipayClient::answerPayForTesting(const nlohmann::json& result)
{
    if (m_payCallback)
        m_payCallback(result);
}

void AlipayClient::resetForTesting()
{
    m_targetWindow.reset();
    m_payCallback = nullptr;
}

} // namespace vendors::pay
