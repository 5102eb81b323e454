#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HVUserInfo;

// The records of the pay flow and the coupon pages. Plain values; those that
// come from the platform API are read by from_json with the model mapper's
// coercions (HVModelMapper.h), keys equal to the field names unless a field
// says otherwise.

// The player's balances ("v1/Pay/getMoney").
struct HVPersonalAsset {
    std::string djq; // voucher balance in yuan, decimal text
    std::string ptb; // platform-coin balance, integer text
};

void from_json(const nlohmann::json& json, HVPersonalAsset& asset);

// Copies the balances into the user record the way every reader does: ptb
// when its integer value is 0 or more, djq when its decimal value is 0 or
// more (a missing value reads as 0 and is copied as missing).
void hv_copyPersonalAsset(const HVPersonalAsset& asset, HVUserInfo& user);

// The value of a money text: its leading decimal number, 0 when it has none.
// Read in double precision, so "1234567.89" keeps its cents.
double hv_moneyValue(const std::string& text);

// One pay channel of the pay page.
struct HVPayMethodCellData {
    std::string icon; // image name in the SDK resource bundle
    std::string name;
    bool recommend = false;
    bool selected = false;
    int64_t payType = 0;        // 0 Alipay, 1 WeChat H5, 3 UnionPay, 4 voucher, 5 platform coin
    std::string payTypeString;  // the order's "payType"

    bool isRecommend() const { return recommend; }
    bool isSelected() const { return selected; }
};

// The five channels in the pay page's order, Alipay chosen and recommended.
std::vector<std::shared_ptr<HVPayMethodCellData>> hv_payMethodRows();

// The payment payload of a placed order ("v1/Pay/index" data).
struct HVPayPuller {
    virtual ~HVPayPuller() = default;
    int64_t payType = 0;
    std::string tradeNo; // the platform's order number
};

struct HVAliPayPuller : HVPayPuller {
    std::string aliPay; // the Alipay order string
};

struct HVWeChatPayPuller : HVPayPuller {
    std::string weChatPay; // the WeChat H5 pay address
};

struct HVUnionPayPuller : HVPayPuller {
    std::string unionPay; // the UnionPay transaction number
};

void from_json(const nlohmann::json& json, HVPayPuller& puller);
void from_json(const nlohmann::json& json, HVAliPayPuller& puller);
void from_json(const nlohmann::json& json, HVWeChatPayPuller& puller);
void from_json(const nlohmann::json& json, HVUnionPayPuller& puller);

// A discount coupon as the pay flow needs it. An empty (or blank) id stands
// for no coupon.
struct HVDiscountCouponBase {
    virtual ~HVDiscountCouponBase() = default;
    std::string id;
    std::string money; // yuan taken off, decimal text
};

void from_json(const nlohmann::json& json, HVDiscountCouponBase& coupon);

// One discount coupon of the coupon lists.
struct HVDiscountCoupon : HVDiscountCouponBase {
    std::string title;
    std::string expire_time;
    int64_t status = 0;
    int64_t game_type = 0; // 1: every game; else the one game `gamename`
    std::string gamename;
    int64_t satisfy_type = 0; // 0: no minimum spend; else from `satisfy` yuan
    std::string satisfy;
    bool selected = false; // the picker's current choice; local only
    bool is_receive = false; // claimed by this player
    int64_t num_type = 0; // 0: unlimited; else `num` issued, `take_num` claimed
    int64_t take_num = 0;
    int64_t num = 0;

    bool isSelected() const { return selected; }
};

void from_json(const nlohmann::json& json, HVDiscountCoupon& coupon);

// One voucher of the voucher list; the reply's "id" is its couponId.
struct HVCashCounponCellData {
    std::string couponId;
    std::string djq_name;
    std::string money;
    double create_time = 0;
    double due_time = 0;
    int64_t djq_num = 0; // vouchers left to claim
    bool is_receive = false;
    std::string gamename;
};

void from_json(const nlohmann::json& json, HVCashCounponCellData& data);
