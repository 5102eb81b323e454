/*
 * Turns server JSON into the pay page's records: balances, order payloads, coupons and the fixed
 * list of payment channels. The readers reset their target before mapping keys, so a record can be
 * filled again without leftovers. Amounts stay text in the records and are turned into numbers
 * only where they are compared.
 */
#include "platform/pay/HVPayRecords.h"

#include "platform/core/HVModelMapper.h"
#include "platform/core/HVUserInfo.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace {

// A floating-point field: a number, or a text's leading number.
void hvMapPayDouble(const nlohmann::json& object, const char* key, double& field)
{
    // The field keeps its value when the JSON is not an object, lacks the key, or holds neither a
    // number nor text, so the caller must set the default beforehand.
    if (!object.is_object())
        return;
    const auto found = object.find(key);
    if (found == object.end())
        return;
    if (found->is_number())
        field = found->get<double>();
    else if (found->is_string())
        field = hv_moneyValue(found->get<std::string>());
}

int64_t leadingIntegerOfPayText(const std::string& text)
{
    // Stops at the first character that is not a digit: "12.5" gives 12, and empty text gives 0.
    return std::strtoll(text.c_str(), nullptr, 10);
}

} // namespace

double hv_moneyValue(const std::string& text)
{
    // Trailing text is ignored, so "12.50 off" gives 12.5; text that starts with no number gives
    // 0.
    return std::strtod(text.c_str(), nullptr);
}

void from_json(const nlohmann::json& json, HVPersonalAsset& asset)
{
    asset = {};
    hvMapText(json, "djq", asset.djq);
    hvMapText(json, "ptb", asset.ptb);
}

// Each balance is judged by itself, and a negative one leaves the user's value alone. With ptb
// "-1" and djq "3.50", user.ptb stays and user.djq becomes "3.50". The number serves only for the
// test; the text is copied as it came.
void hv_copyPersonalAsset(const HVPersonalAsset& asset, HVUserInfo& user)
{
    if (leadingIntegerOfPayText(asset.ptb) >= 0)
        user.ptb = asset.ptb;
    if (hv_moneyValue(asset.djq) >= 0)
        user.djq = asset.djq;
}

std::vector<std::shared_ptr<HVPayMethodCellData>> hv_payMethodRows()
{
    struct Row {
        int64_t payType;
        const char* payTypeString;
        const char* name;
        const char* icon;
    };
    // The order here is the order of the returned rows. A row's index is not its payType: 银联支付 is
    // at index 2 but has payType 3.
    static const Row kRows[] = {
        { 0, "zfb", "支付宝", "aliPay" },
        { 1, "wx", "微信", "wePay" },
        { 3, "yl", "银联支付", "unionPay" },
        { 4, "djq", "代金券", "couponPay" },
        { 5, "ptb", "平台币", "coinPay" },
    };
    std::vector<std::shared_ptr<HVPayMethodCellData>> rows;
    for (const Row& row : kRows) {
        auto data = std::make_shared<HVPayMethodCellData>();
        data->payType = row.payType;
        data->payTypeString = row.payTypeString;
        data->name = row.name;
        data->icon = row.icon;
        // The list is empty only before the first push, so just the first row, 支付宝, starts
        // selected and recommended. This agrees with the page's initial selection of row 0;
        // reordering the table moves both flags.
        data->selected = rows.empty();
        data->recommend = rows.empty();
        rows.push_back(std::move(data));
    }
    return rows;
}

void from_json(const nlohmann::json& json, HVPayPuller& puller)
{
    // Only the two shared fields are reset here; each channel's overload clears its own.
    puller.payType = 0;
    puller.tradeNo.clear();
    hvMapInteger(json, "payType", puller.payType);
    hvMapText(json, "tradeNo", puller.tradeNo);
}

void from_json(const nlohmann::json& json, HVAliPayPuller& puller)
{
    // Cast to the base so that the shared overload runs; passing puller itself would select this
    // function again.
    from_json(json, static_cast<HVPayPuller&>(puller));
    puller.aliPay.clear();
    hvMapText(json, "aliPay", puller.aliPay);
}

void from_json(const nlohmann::json& json, HVWeChatPayPuller& puller)
{
    from_json(json, static_cast<HVPayPuller&>(puller));
    puller.weChatPay.clear();
    hvMapText(json, "weChatPay", puller.weChatPay);
}

void from_json(const nlohmann::json& json, HVUnionPayPuller& puller)
{
    from_json(json, static_cast<HVPayPuller&>(puller));
    puller.unionPay.clear();
    hvMapText(json, "unionPay", puller.unionPay);
}

void from_json(const nlohmann::json& json, HVDiscountCouponBase& coupon)
{
    coupon.id.clear();
    coupon.money.clear();
    hvMapText(json, "id", coupon.id);
    hvMapText(json, "money", coupon.money);
}

void from_json(const nlohmann::json& json, HVDiscountCoupon& coupon)
{
    // Resets the whole coupon, base fields included, so it must come before the base reader fills
    // id and money.
    coupon = HVDiscountCoupon {};
    from_json(json, static_cast<HVDiscountCouponBase&>(coupon));
    hvMapText(json, "title", coupon.title);
    hvMapText(json, "expire_time", coupon.expire_time);
    hvMapInteger(json, "status", coupon.status);
    hvMapInteger(json, "game_type", coupon.game_type);
    hvMapText(json, "gamename", coupon.gamename);
    hvMapInteger(json, "satisfy_type", coupon.satisfy_type);
    hvMapText(json, "satisfy", coupon.satisfy);
    hvMapBool(json, "selected", coupon.selected);
    hvMapBool(json, "is_receive", coupon.is_receive);
    hvMapInteger(json, "num_type", coupon.num_type);
    hvMapInteger(json, "take_num", coupon.take_num);
    hvMapInteger(json, "num", coupon.num);
}

void from_json(const nlohmann::json& json, HVCashCounponCellData& data)
{
    data = {};
    // The key and the member differ here: "id" lands in couponId.
    hvMapText(json, "id", data.couponId);
    hvMapText(json, "djq_name", data.djq_name);
    hvMapText(json, "money", data.money);
    // Both times may be sent as a number or as text; a missing one stays at the value set by the
    // reset above.
    hvMapPayDouble(json, "create_time", data.create_time);
    hvMapPayDouble(json, "due_time", data.due_time);
    hvMapInteger(json, "djq_num", data.djq_num);
    hvMapBool(json, "is_receive", data.is_receive);
    hvMapText(json, "gamename", data.gamename);
}
