#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The one object between the SDK and the outside pay services: Alipay,
// UnionPay and WeChat H5 pay. It starts a payment and turns the service's
// answer into a result code for the blocks it was given:
//   Alipay   1101 paid, 1103 cancelled, 1102 anything else;
//   UnionPay 2101 "success", 2102 "fail", 2103 "cancel", 2104 anything else;
//   WeChat   3101 the player came back from WeChat (not that the order is
//            paid: the caller checks).
// Results arrive through returning URLs (handleOpenURL), matched by exact,
// case-sensitive scheme and host. Blocks run on the main queue, after the
// call that reported the result has returned. Main thread.
class HVPayPlug {
public:
    using ResultBlock = std::function<void(int64_t code)>;

    static HVPayPlug& payPlug();

    // Each start replaces both stored blocks.
    void aliPayWithPayParam(const std::string& orderString, ResultBlock success, ResultBlock failure);
    void unionPayWithPayTN(const std::string& tn, ResultBlock success, ResultBlock failure);
    // Stores the block WeChat's return calls; the failure block stays.
    void wePayInWebViewReferHandler(ResultBlock handler);

    // Every URL the app is opened with comes here; the plug's own are
    // turned into results, all others are dropped.
    void handleOpenURL(const std::string& url);

    const ResultBlock& PaySuccess() const { return m_paySuccess; }
    void setPaySuccess(ResultBlock block) { m_paySuccess = std::move(block); }
    const ResultBlock& PayError() const { return m_payError; }
    void setPayError(ResultBlock block) { m_payError = std::move(block); }

private:
    HVPayPlug() = default;

    std::function<void(int64_t code)> m_paySuccess;
    std::function<void(int64_t code)> m_payError;
};
