/*
 * Checks the discount coupon and voucher cells one at a time on the test panel, without a coupon
 * page around them. JSON fields are turned into models, a model is set on a laid-out cell, and the
 * labels, colours and button state are read back; taps then show whether the cell runs its receive
 * block or puts a toast on the panel. The last test follows the jump to the game box app through
 * its alert to the opened URL or the download request. Cells are deliberately given several models
 * in a row, so each check also depends on the previous model being fully replaced.
 */
#include "CouponTestSupport.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/pay/HVCashCouponListCell.h"
#include "platform/pay/HVDiscountCouponCell.h"
#include "platform/pay/HVDiscountCouponListCell.h"
#include "platform/usercenter/HVRouteHelper.h"

#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

// The runs of an amount text as "text@size", sizes in design points.
std::vector<std::string> moneyRuns(const ui::AttributedString& text)
{
    // A run matches a size only if both point size and weight equal the bold font of that design
    // size. A run with no font, or with a regular one of the right size, comes out as "@?" and
    // fails the comparison.
    std::vector<std::string> runs;
    for (const auto& run : text.runs()) {
        std::string size = "?";
        for (int design : { 12, 14, 20 }) {
            if (run.font && run.font->pointSize() == hv_boldFontOfSize(design).pointSize()
                && run.font->weight() == hv_boldFontOfSize(design).weight())
                size = std::to_string(design);
        }
        runs.push_back(run.text + "@" + size);
    }
    return runs;
}

class HVCouponCellsTest : public CouponPagesTest {
protected:
    // The cell has to hang on the panel and be laid out before a tap can reach it. Each call
    // places its cell at the same origin, so a second cell in one test lies over the first.
    template<typename Cell> std::shared_ptr<Cell> laidOut()
    {
        auto cell = std::make_shared<Cell>();
        cell->setFrame(ui::Rect(0, 0, dp(350), dp(90)));
        panel->addSubview(cell);
        panel->layoutIfNeeded();
        return cell;
    }
    // Goes through the model's JSON conversion, so fields a case leaves out also test the model's
    // defaults.
    static std::shared_ptr<HVDiscountCoupon> discount(const nlohmann::json& fields)
    {
        return std::make_shared<HVDiscountCoupon>(fields.get<HVDiscountCoupon>());
    }
    // A disabled button may carry a title of its own, so the title is read for the state the
    // button is in.
    static std::string buttonTitle(const ui::Button& button)
    {
        return button.title(button.isEnabled() ? ui::ControlState::Normal : ui::ControlState::Disabled);
    }
};

TEST_F(HVCouponCellsTest, TheAmountShowsTheMoneyTextLargeWhereItOccurs)
{
    // The money text is searched for in the amount formatted to two decimals. "5" is found in
    // "5.00" and splits it into "5" and ".00"; "5.678" becomes "5.68", which doesn't contain it,
    // so the amount stays one run. In single precision 1234567.89 would print as 1234567.88 and
    // lose its match.
    const struct {
        std::string money;
        std::vector<std::string> runs;
    } cases[] = {
        { "5", { "¥@12", " @14", "5@20", ".00@14" } },
        { "9.90", { "¥@12", " @14", "9.90@20" } },
        // Not in the formatted amount: nothing is enlarged.
        { "5.678", { "¥@12", " 5.68@14" } },
        { "", { "¥@12", " 0.00@14" } },
        // Read in double precision: the cents stay.
        { "1234567.89", { "¥@12", " @14", "1234567.89@20" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.money);
        const auto text = hv_couponMoneyText(c.money, hv_couponPurpleColor());
        EXPECT_EQ(moneyRuns(text), c.runs);
        for (const auto& run : text.runs())
            EXPECT_EQ(run.color, hv_couponPurpleColor());
    }
}

TEST_F(HVCouponCellsTest, DiscountCouponsShowTheirSchemeTextsAndButtonState)
{
    // The number left is num minus take_num, 10 - 3 = 7 in the second case. Only exactly zero left
    // disables the button as all claimed: 10 - 12 = -2 still offers the coupon. The claimed flag
    // takes precedence over zero left, and game types 2 and 3 both name the game and use orange.
    const struct {
        const char* name;
        nlohmann::json fields;
        ui::Color main;
        std::string condition, scope, numbers, button;
        bool enabled;
    } cases[] = {
        { "universal", { { "money", "5" }, { "title", "五元券" }, { "game_type", 1 }, { "satisfy_type", 0 }, { "num_type", 0 } },
            hv_couponPurpleColor(), "无门槛", "通用优惠券", "无限张", "领取", true },
        { "one game", { { "money", "10" }, { "game_type", 2 }, { "gamename", "G" }, { "satisfy_type", 1 },
                          { "satisfy", "100" }, { "num_type", 1 }, { "num", 10 }, { "take_num", 3 } },
            hv_couponOrangeColor(), "满100元可用", "适用于《G》", "剩余数量：7张", "领取", true },
        { "all claimed", { { "game_type", 1 }, { "num_type", 1 }, { "num", 10 }, { "take_num", 10 } },
            hv_couponPurpleColor(), "无门槛", "通用优惠券", "剩余数量：0张", "已领完", false },
        { "over-claimed", { { "game_type", 1 }, { "num_type", 1 }, { "num", 10 }, { "take_num", 12 } },
            hv_couponPurpleColor(), "无门槛", "通用优惠券", "剩余数量：-2张", "领取", true },
        { "claimed wins", { { "game_type", 1 }, { "num_type", 1 }, { "num", 10 }, { "take_num", 10 }, { "is_receive", true } },
            hv_couponPurpleColor(), "无门槛", "通用优惠券", "剩余数量：0张", "已领取", false },
        { "missing satisfy and game name", { { "game_type", 3 }, { "satisfy_type", 1 } },
            hv_couponOrangeColor(), "满元可用", "适用于《》", "无限张", "领取", true },
    };
    auto cell = laidOut<HVDiscountCouponListCell>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One cell for every row, as a reused cell is given them.
        cell->setModel(discount(c.fields));
        panel->layoutIfNeeded();
        EXPECT_EQ(cell->conditionLabel()->text(), c.condition);
        EXPECT_EQ(cell->conditionLabel()->textColor(), c.main);
        EXPECT_EQ(cell->scopeLabel()->text(), c.scope);
        EXPECT_EQ(cell->numbersLabel()->text(), c.numbers);
        EXPECT_EQ(cell->receiveButton()->isEnabled(), c.enabled);
        EXPECT_EQ(buttonTitle(*cell->receiveButton()), c.button);
        EXPECT_EQ(cell->moneyLabel()->attributedText().runs().front().color, c.main);
        EXPECT_EQ(cell->leftBackgroundView()->backgroundColor(), hv_discountCouponScheme(c.fields.value("game_type", 0)).block);
    }
    // The loop compares the block colour with the scheme function itself, so a changed palette
    // would pass there; the literal colours here pin the actual values.
    cell->setModel(discount({ { "title", "五元券" }, { "game_type", 1 }, { "money", "5" } }));
    EXPECT_EQ(cell->titleLabel()->text(), "五元券");
    EXPECT_EQ(cell->moneyLabel()->text(), "¥ 5.00");
    EXPECT_EQ(moneyRuns(cell->moneyLabel()->attributedText()), (std::vector<std::string> { "¥@12", " @14", "5@20", ".00@14" }));
    EXPECT_EQ(cell->leftBackgroundView()->backgroundColor(), hv_colorWithHexString("#D67EC5"));
    EXPECT_EQ(cell->rightBackgroundView()->backgroundColor(), hv_colorWithHexString("#E6BCDE"));

    // The receive button runs the page's block, and nothing without one.
    int received = 0;
    cell->setReceiveBlock([&] { ++received; });
    ASSERT_TRUE(ui::Automation::tap(*cell->receiveButton()));
    EXPECT_EQ(received, 1);
}

TEST_F(HVCouponCellsTest, VouchersAreRedNamedAndCheckTheirTap)
{
    auto cell = laidOut<HVCashCouponListCell>();
    int received = 0;
    cell->setReceiveBlock([&] { ++received; });
    auto voucher = [](const nlohmann::json& fields) {
        return std::make_shared<HVCashCounponCellData>(fields.get<HVCashCounponCellData>());
    };

    // An empty name, one of spaces only and, further down, a missing one all fall back to the same
    // placeholder title.
    for (const char* blank : { "", "   " }) {
        cell->setCellData(voucher({ { "djq_name", blank }, { "djq_num", 3 }, { "gamename", "G" } }));
        EXPECT_EQ(cell->titleLabel()->text(), "未知代金券");
    }
    cell->setCellData(voucher({ { "djq_num", 3 } }));
    EXPECT_EQ(cell->titleLabel()->text(), "未知代金券");
    EXPECT_EQ(cell->scopeLabel()->text(), "适用于《》");
    EXPECT_EQ(cell->leftBackgroundView()->backgroundColor(), hv_colorWithHexString("#FEB2B0"));
    EXPECT_EQ(cell->moneyLabel()->attributedText().runs().front().color, hv_couponRedColor());
    EXPECT_EQ(cell->numbersLabel()->text(), "剩余数量：3张");
    panel->layoutIfNeeded();
    ASSERT_TRUE(ui::Automation::tap(*cell->receiveButton()));
    EXPECT_EQ(received, 1);

    // With nothing left the button is disabled, unlike the count of -1 below, where it stays
    // enabled and the tap itself is refused.
    cell->setCellData(voucher({ { "djq_name", "六元券" }, { "djq_num", 0 } }));
    EXPECT_EQ(cell->titleLabel()->text(), "六元券");
    EXPECT_FALSE(cell->receiveButton()->isEnabled());
    EXPECT_EQ(buttonTitle(*cell->receiveButton()), "已领完");

    // The claimed flag and a count below zero only warn; the server decides.
    cell->setCellData(voucher({ { "djq_num", 2 }, { "is_receive", true } }));
    EXPECT_EQ(buttonTitle(*cell->receiveButton()), "已领取");
    // The handler is called directly, so its own check for a claimed voucher is reached whatever
    // the button's enabled state.
    cell->receiveButtonEvent();
    EXPECT_TRUE(toastShown("您已领取该代金券！"));
    cell->setCellData(voucher({ { "djq_num", -1 } }));
    EXPECT_TRUE(cell->receiveButton()->isEnabled());
    EXPECT_EQ(buttonTitle(*cell->receiveButton()), "领取");
    panel->layoutIfNeeded();
    ASSERT_TRUE(ui::Automation::tap(*cell->receiveButton()));
    EXPECT_TRUE(toastShown("代金券已领完！"));
    // Still the one call from the first tap: neither of the two warnings went on to the receive
    // block.
    EXPECT_EQ(received, 1);
}

TEST_F(HVCouponCellsTest, AReusedCellLosesItsOldState)
{
    auto list = laidOut<HVDiscountCouponListCell>();
    // This model sets the claimed flag, a game name and a spending condition. The next one leaves
    // them out, so any of them still showing would be left over from here.
    list->setModel(discount({ { "is_receive", true }, { "game_type", 2 }, { "gamename", "G" }, { "satisfy_type", 1 } }));
    list->setModel(discount({ { "game_type", 1 }, { "num_type", 0 } }));
    EXPECT_TRUE(list->receiveButton()->isEnabled());
    EXPECT_EQ(list->receiveButton()->title(), "领取");
    EXPECT_EQ(list->scopeLabel()->text(), "通用优惠券");
    EXPECT_EQ(list->conditionLabel()->text(), "无门槛");
    EXPECT_EQ(list->rightBackgroundView()->backgroundColor(), hv_colorWithHexString("#E6BCDE"));

    auto picker = laidOut<HVDiscountCouponCell>();
    // Eight of these are left (10 - 2), yet this cell shows a count of 1, unlike the list cell,
    // which shows the remainder.
    auto chosen = discount({ { "num_type", 1 }, { "num", 10 }, { "take_num", 2 } });
    chosen->selected = true;
    picker->setModel(chosen);
    EXPECT_FALSE(picker->tagImageView()->isHidden());
    EXPECT_EQ(picker->numbersLabel()->text(), "数量：1张");
    // The mark is read when the model is set, so the same object is handed over again after its
    // flag changes.
    chosen->selected = false;
    picker->setModel(chosen);
    EXPECT_TRUE(picker->tagImageView()->isHidden());
}

TEST_F(HVCouponCellsTest, TheJumpAsksFirstThenOpensTheAppsCouponScreen)
{
    // The application object is shared and may already hold requests, so the test counts from here
    // instead of expecting exactly one.
    const size_t openedBefore = ui::Application::shared().openURLRequests().size();
    ui::Application::shared().setInstalledSchemes({ HVConfigure::gameBoxScheme() });
    auto discountCell = laidOut<HVDiscountCouponListCell>();
    discountCell->jumpToGameBox();
    // The alert needs the main loop and the manual clock to move on before its text can be found.
    settle(500ms);
    ASSERT_TRUE(ui::Automation::isTextShown("当前操作需前往Pellin手游盒子进行，是否立即打开？"));
    ASSERT_TRUE(tapText("确定"));
    settle(500ms);
    const auto requests = ui::Application::shared().openURLRequests();
    ASSERT_EQ(requests.size(), openedBefore + 1);
    EXPECT_EQ(requests.back().url,
        HVRouteHelper::routeUrl(HVRouteHelper::kColumnGame, HVRouteHelper::gameBoxScreen("discountCouponList"),
            nlohmann::ordered_json { { "gid", "123" }, { "type", "0" } }, HVGameBoxLogin::NotNeeded));

    // Missing when the alert was built: the confirm asks for the download
    // even though the app came meanwhile.
    ui::Application::shared().setInstalledSchemes({});
    auto voucherCell = laidOut<HVCashCouponListCell>();
    voucherCell->jumpToGameBox();
    settle(500ms);
    ASSERT_TRUE(ui::Automation::isTextShown("当前操作需前往Pellin手游盒子进行，是否下载并安装？"));
    ui::Application::shared().setInstalledSchemes({ HVConfigure::gameBoxScheme() });
    ASSERT_TRUE(tapText("确定"));
    EXPECT_TRUE(waitForRequests("v1/Toolbox/downBox", 1));
    ui::Application::shared().setInstalledSchemes({});
}

} // namespace
