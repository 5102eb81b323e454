/*
 * Starts Alipay and UnionPay payments and turns the answers into the codes that the blocks
 * receive. An Alipay answer comes through the callback of the order call or through a URL given to
 * handleOpenURL, and both ways end in the same translation. UnionPay and WeChat answers come by
 * URL only. The three services share one stored pair of blocks, so a later start changes who hears
 * about an earlier payment's returning URL.
 */
#include "platform/pay/HVPayPlug.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/usercenter/HVUserController.h"

#include "vendors/pay/AlipayClient.h"
#include "vendors/pay/PayURL.h"
#include "vendors/pay/UnionPayControl.h"

#include "os/foundation/RunLoop.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace {

// Hands the code to the block on the main queue; an absent block is skipped.
void payPlugReport(const HVPayPlug::ResultBlock& block, int64_t code)
{
    if (!block)
        return;
    // The lambda owns a copy of the block, so replacing the stored blocks before the queue gets
    // here does not change who receives this result.
    foundation::RunLoop::main().post([block, code] { block(code); });
}

// "resultStatus" as an integer, whether sent as a number or as text; 0
// when missing or unreadable.
int64_t payPlugAlipayStatus(const nlohmann::json& result)
{
    if (!result.is_object() || !result.contains("resultStatus"))
        return 0;
    const nlohmann::json& status = result["resultStatus"];
    if (status.is_number_integer())
        return status.get<int64_t>();
    if (status.is_string()) {
        const std::string& text = status.get_ref<const std::string&>();
        // Reads the leading digits: "9000" gives 9000, and text without a number gives 0.
        return std::strtoll(text.c_str(), nullptr, 10);
    }
    return 0;
}

// An unreadable status arrives here as 0 and so ends as 1102 in the failure block, like every
// status other than 9000 and 6001.
void payPlugAlipayResult(const nlohmann::json& result, const HVPayPlug::ResultBlock& success,
    const HVPayPlug::ResultBlock& failure)
{
    const int64_t status = payPlugAlipayStatus(result);
    if (status == 6001)
        payPlugReport(failure, 1103);
    else if (status == 9000)
        payPlugReport(success, 1101);
    else
        payPlugReport(failure, 1102);
}

} // namespace

HVPayPlug& HVPayPlug::payPlug()
{
    static HVPayPlug plug;
    return plug;
}

void HVPayPlug::aliPayWithPayParam(const std::string& orderString, ResultBlock success, ResultBlock failure)
{
    // Copied, not moved, because the callback below needs the same blocks. That callback keeps
    // this start's own pair even if another payment replaces the stored one.
    m_paySuccess = success;
    m_payError = failure;
    const std::string scheme = HVConfigure::aliPayScheme();
    auto& alipay = vendors::pay::AlipayClient::defaultService();
    if (auto window = HVInterfaceHelper::hv_topVisibleWindow())
        alipay.setTargetWindow(window);
    alipay.payOrder(orderString, scheme, [success, failure](const nlohmann::json& result) {
        payPlugAlipayResult(result, success, failure);
    });
}

void HVPayPlug::unionPayWithPayTN(const std::string& tn, ResultBlock success, ResultBlock failure)
{
    // Stored before the start, since startPay is given no callback: the answer finds these blocks
    // through handleOpenURL.
    m_paySuccess = std::move(success);
    m_payError = std::move(failure);
    vendors::pay::UnionPayControl::defaultPaymentControl().startPay(
        tn, HVConfigure::unionPayScheme(), "00", HVInterfaceHelper::userController());
}

void HVPayPlug::wePayInWebViewReferHandler(ResultBlock handler)
{
    m_paySuccess = std::move(handler);
}

void HVPayPlug::handleOpenURL(const std::string& url)
{
    const vendors::pay::PayURL parsed = vendors::pay::PayURL::parse(url);
    if (parsed.scheme.empty())
        return;
    // The stored blocks are read when the result arrives.
    auto storedResult = [this](const nlohmann::json& result) {
        payPlugAlipayResult(result, m_paySuccess, m_payError);
    };
    // The first matching scheme decides. Alipay and UnionPay URLs must also carry a known host;
    // the WeChat return is recognised by its scheme alone.
    if (parsed.scheme == HVConfigure::aliPayScheme()) {
        auto& alipay = vendors::pay::AlipayClient::defaultService();
        if (parsed.host == "safepay")
            alipay.processOrderWithPaymentResult(url, storedResult);
        else if (parsed.host == "platformapi")
            alipay.processAuthResult(url, storedResult);
    } else if (parsed.scheme == HVConfigure::unionPayScheme()) {
        if (parsed.host != "paydemo" && parsed.host != "uppayresult")
            return;
        // Capturing this is sound because the plug is a function-local static that lives until the
        // program exits.
        vendors::pay::UnionPayControl::defaultPaymentControl().handlePaymentResult(
            url, [this](const std::string& code, const nlohmann::json&) {
                if (code == "success")
                    payPlugReport(m_paySuccess, 2101);
                else if (code == "fail")
                    payPlugReport(m_payError, 2102);
                else if (code == "cancel")
                    payPlugReport(m_payError, 2103);
                else
                    payPlugReport(m_payError, 2104);
            });
    } else if (parsed.scheme == HVConfigure::wxPayH5Refer())
        payPlugReport(m_paySuccess, 3101);
}
