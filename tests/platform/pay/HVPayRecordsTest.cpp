/*
 * Checks how JSON replies become pay records, how balances are copied into the user, how money
 * text is read and what the channel table holds. It works on plain values, with no fixture, server
 * or run loop. The replies mix numbers and text on purpose, because the records have to accept
 * both.
 */
#include "platform/core/HVPersonalAsset.h"
#include "platform/core/HVUserInfo.h"
#include "platform/pay/HVCashCounponCellData.h"
#include "platform/pay/HVDiscountCoupon.h"
#include "platform/pay/HVPayMethodCellData.h"
#include "platform/pay/HVPayMoney.h"
#include "platform/pay/HVPayPuller.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

TEST(HVPayRecords, BalancesAreCopiedOnlyWhenNotNegative)
{
    const struct {
        nlohmann::json reply;
        std::string djq, ptb;
    } cases[] = {
        { { { "djq", "12.50" }, { "ptb", 30 } }, "12.50", "30" },
        { { { "djq", "-1" }, { "ptb", "-5" } }, "old", "old" },
        // Missing reads as 0 and is copied as missing.
        { nlohmann::json::object(), "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.dump());
        HVUserInfo user;
        // The marker "old" tells a balance that was left alone from one overwritten with blank
        // text.
        user.djq = "old";
        user.ptb = "old";
        hv_copyPersonalAsset(c.reply.get<HVPersonalAsset>(), user);
        EXPECT_EQ(user.djq, c.djq);
        EXPECT_EQ(user.ptb, c.ptb);
    }
}

TEST(HVPayRecords, RepliesFillTheRecordsByTheirKeys)
{
    // The "couponId" key is a decoy: the field is filled from "id", and the number 801 becomes the
    // text "801". In the other direction, "-1" and "1900000000" arrive as text and become numbers.
    const auto voucher = nlohmann::json { { "id", 801 }, { "couponId", "ignored" }, { "djq_name", "券" },
        { "money", "6.5" }, { "create_time", 1700000000.5 }, { "due_time", "1900000000" }, { "djq_num", "-1" },
        { "is_receive", 1 }, { "gamename", "G" } }
                             .get<HVCashCounponCellData>();
    EXPECT_EQ(voucher.couponId, "801");
    EXPECT_EQ(voucher.djq_num, -1);
    EXPECT_TRUE(voucher.is_receive);
    EXPECT_DOUBLE_EQ(voucher.create_time, 1700000000.5);
    EXPECT_DOUBLE_EQ(voucher.due_time, 1900000000);

    const auto coupon = nlohmann::json { { "id", "c1" }, { "money", "5" }, { "game_type", "1" }, { "num_type", 1 },
        { "num", 10 }, { "take_num", 12 }, { "is_receive", "true" } }
                            .get<HVDiscountCoupon>();
    EXPECT_EQ(coupon.id, "c1");
    EXPECT_EQ(coupon.game_type, 1);
    // More taken than offered must give 10 - 12 = -2, which an unsigned count would turn into a
    // huge number.
    EXPECT_EQ(coupon.num - coupon.take_num, -2);
    EXPECT_TRUE(coupon.is_receive);
    EXPECT_FALSE(coupon.isSelected());

    const auto puller = nlohmann::json { { "tradeNo", "T1" }, { "aliPay", "order=1" } }.get<HVAliPayPuller>();
    EXPECT_EQ(puller.tradeNo, "T1");
    EXPECT_EQ(puller.aliPay, "order=1");

    EXPECT_DOUBLE_EQ(hv_moneyValue("1234567.89"), 1234567.89);
    // Reading stops at the first character that is not part of a number, so text with no leading
    // number gives 0.
    EXPECT_DOUBLE_EQ(hv_moneyValue("12abc"), 12);
    EXPECT_DOUBLE_EQ(hv_moneyValue("abc"), 0);
}

TEST(HVPayRecords, TheChannelTableHasFiveRowsWithAlipayChosen)
{
    // Flattening a row to one string lets a single comparison cover fields, flags, order and row
    // count. The type number is not the row index: UnionPay is row 2 with type 3.
    std::vector<std::string> rows;
    for (const auto& row : hv_payMethodRows())
        rows.push_back(std::to_string(row->payType) + " " + row->payTypeString + " " + row->name + " " + row->icon
            + (row->isSelected() ? " selected" : "") + (row->isRecommend() ? " recommended" : ""));
    EXPECT_EQ(rows,
        (std::vector<std::string> { "0 zfb 支付宝 aliPay selected recommended", "1 wx 微信 wePay",
            "3 yl 银联支付 unionPay", "4 djq 代金券 couponPay", "5 ptb 平台币 coinPay" }));
}

} // namespace
