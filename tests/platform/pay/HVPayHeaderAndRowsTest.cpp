/*
 * Checks the header of the pay page, which works out the amount due from price, coupon and pay
 * type, and the rows that list the pay methods. Header and cell are mostly filled directly through
 * their setters and read back through their labels, without any request. One test puts the header
 * on a real page to follow its button to the coupon picker.
 */
#include "CouponTestSupport.h"

#include "platform/core/HVColor.h"
#include "platform/pay/HVDiscountCouponBase.h"
#include "platform/pay/HVDiscountCouponView.h"
#include "platform/pay/HVPayMethodCell.h"
#include "platform/pay/HVPayMethodCellData.h"
#include "platform/pay/HVPayPageProductHeaderView.h"
#include "platform/pay/HVPayPageView.h"
#include "platform/pay/HVProductPayInfo.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

class HVPayHeaderAndRowsTest : public CouponPagesTest {
protected:
    static std::shared_ptr<HVProductPayInfo> purchase(const std::string& money)
    {
        auto info = std::make_shared<HVProductPayInfo>();
        info->productName = "60钻石";
        info->money = money;
        return info;
    }
    // A coupon with an id and the money; "none" is a record without both, as
    // the picker's "不使用优惠券" hands in; "" is no record at all.
    static std::shared_ptr<HVDiscountCouponBase> couponOf(const std::string& money)
    {
        // Null and an empty record are kept apart because the header can be handed either; both
        // have to read as no coupon.
        if (money.empty())
            return nullptr;
        auto coupon = std::make_shared<HVDiscountCouponBase>();
        if (money != "none") {
            coupon->id = "7";
            coupon->money = money;
        }
        return coupon;
    }
};

TEST_F(HVPayHeaderAndRowsTest, HeaderShowsPriceCouponAndAmountDuePerPayType)
{
    struct Case {
        const char* money;
        const char* coupon;
        int64_t payType;
        const char* price;
        const char* couponLine;
        const char* due;
    };
    // For pay type 5 the sum is turned into coins at ten to one: 6.00 less 0.5 is 5.50, shown as
    // 55. Pay type 4 takes no coupon, so the full 6.00 stays due, but the line saying so appears
    // only for a record with an id: "none" with type 4 still reads "-¥0.00".
    const Case cases[] = {
        { "6", "", 0, "¥6.00", "-¥0.00", "需支付 ¥ 6.00" },
        { "6.00", "0.5", 1, "¥6.00", "-¥0.50", "需支付 ¥ 5.50" },
        { "6.00", "0.5", 4, "¥6.00", "优惠券不可用", "需支付 ¥ 6.00" },
        { "6.00", "0.5", 5, "¥6.00", "-¥0.50", "需支付55 平台币" },
        { "6.00", "", 5, "¥6.00", "-¥0.00", "需支付60 平台币" },
        { "6.50", "none", 0, "¥6.50", "-¥0.00", "需支付 ¥ 6.50" },
        { "6.50", "none", 4, "¥6.50", "-¥0.00", "需支付 ¥ 6.50" },
        // A coupon above the price: nothing is due, never a negative amount.
        { "6", "10", 0, "¥6.00", "-¥10.00", "需支付 ¥ 0.00" },
        { "6", "10", 5, "¥6.00", "-¥10.00", "需支付0 平台币" },
        // Money in double precision keeps its cents.
        { "1234567.89", "0.01", 3, "¥1234567.89", "-¥0.01", "需支付 ¥ 1234567.88" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.money) + " / " + c.coupon + " / " + std::to_string(c.payType));
        // A new header for every case, so nothing left from the case before can hide a missing
        // update.
        HVPayPageProductHeaderView header(ui::Rect(0, 0, 390, 172));
        header.setPayInfo(purchase(c.money));
        header.setSelectedCoupon(couponOf(c.coupon));
        header.setPayType(c.payType);
        EXPECT_EQ(header.productNameLabel()->text(), "60钻石");
        EXPECT_EQ(header.priceLabel()->text(), c.price);
        EXPECT_EQ(header.couponLabel()->text(), c.couponLine);
        EXPECT_EQ(header.realPayLabel()->text(), c.due);
    }
}

TEST_F(HVPayHeaderAndRowsTest, HeaderRedrawsOnEachChangeAndStylesTheNumber)
{
    HVPayPageProductHeaderView header(ui::Rect(0, 0, 390, 172));
    // Before any setter is called the header already shows a zero coupon, so it must cope with
    // having no pay info.
    EXPECT_EQ(header.couponLabel()->text(), "-¥0.00");
    header.setPayInfo(purchase("6"));
    // The pay type is set before the coupon here, the reverse of the table test, so the coupon
    // line may not depend on the order of the setters.
    header.setPayType(4);
    header.setSelectedCoupon(couponOf("1"));
    EXPECT_EQ(header.couponLabel()->text(), "优惠券不可用");
    // The coupon was kept while it could not be used: going back to type 3 brings its 1.00 off the
    // price of 6 again without setting it anew.
    header.setPayType(3);
    EXPECT_EQ(header.couponLabel()->text(), "-¥1.00");
    EXPECT_EQ(header.realPayLabel()->text(), "需支付 ¥ 5.00");

    // The number stands out in the theme colour, the unit is smaller.
    std::optional<ui::TextRun> number;
    std::optional<ui::TextRun> unit;
    // The runs are found by their exact text, so the unit must be a run of its own including both
    // spaces.
    for (const ui::TextRun& run : header.realPayLabel()->attributedText().runs()) {
        if (run.text == "5.00")
            number = run;
        if (run.text == " ¥ ")
            unit = run;
    }
    ASSERT_TRUE(number && unit);
    EXPECT_EQ(number->color, hv_themeColor());
    // A run may come without a font, so both are checked before their sizes are compared.
    ASSERT_TRUE(number->font && unit->font);
    EXPECT_GT(number->font->pointSize(), unit->font->pointSize());
}

TEST_F(HVPayHeaderAndRowsTest, CouponButtonPushesThePickerWithTheCurrentChoice)
{
    service->loadScenario({ { "replies",
        { { "v1/Remission/index", { listReply(nlohmann::json::object(), nlohmann::json::array()) } } } } });
    auto page = std::make_shared<HVPayPageView>();
    controller->setRootView(page);
    auto header = std::make_shared<HVPayPageProductHeaderView>(ui::Rect(0, 0, 390, 172));
    page->addSubview(header);
    auto coupon = couponOf("1");
    header->setPayInfo(purchase("30"));
    // With this pay type the header shows the coupon as unusable, yet the button must still work.
    header->setPayType(4);
    header->setSelectedCoupon(coupon);
    panel->layoutIfNeeded();

    // Open even when the voucher can take no coupon.
    ASSERT_TRUE(ui::Automation::tap(*header->couponButton()));
    settle(500ms);
    auto picker = std::dynamic_pointer_cast<HVDiscountCouponView>(controller->topView());
    ASSERT_TRUE(picker);
    // Compares pointers: the picker gets the header's own record, not one rebuilt from its id.
    EXPECT_EQ(picker->selectedCoupon(), coupon);
}

TEST_F(HVPayHeaderAndRowsTest, RowsShowNamesBalancesAndRecommendation)
{
    // The balance shown in the voucher row below comes from this field as text.
    HVGlobal::global().userInfo()->djq = "3";
    // "ptb" missing from the user record: the label reads "平台币：" alone.
    auto rows = hv_payMethodRows();
    struct Expected {
        const char* name;
        bool tag;
        const char* sub; // nullptr: hidden
        const char* balance; // nullptr: hidden
    };
    const Expected expected[] = {
        { "支付宝", true, "推荐使用，支付到账更快", nullptr },
        { "微信", false, nullptr, nullptr },
        { "银联支付", false, nullptr, nullptr },
        { "代金券", false, nullptr, "代金券：3" },
        { "平台币", false, "1人民币 = 10平台币", "平台币：" },
    };
    // Must hold before the loop, which uses one index for both arrays.
    ASSERT_EQ(rows.size(), std::size(expected));
    // One cell filled row after row, as a reused cell is: nothing of the
    // former row stays.
    HVPayMethodCell cell;
    cell.setFrame(ui::Rect(0, 0, 390, 64));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        cell.setCellData(rows[i]);
        cell.layoutIfNeeded();
        EXPECT_EQ(cell.nameLabel()->text(), expected[i].name);
        // Visibility is checked in both directions. A row with a tag is followed by rows without
        // one, so a cell that only ever showed its labels and never hid them would fail at the
        // second row.
        EXPECT_EQ(!cell.tagLabel()->isHidden(), expected[i].tag);
        EXPECT_EQ(!cell.subLabel()->isHidden(), expected[i].sub != nullptr);
        if (expected[i].sub) {
            EXPECT_EQ(cell.subLabel()->text(), expected[i].sub);
        }
        EXPECT_EQ(!cell.extraLabel()->isHidden(), expected[i].balance != nullptr);
        if (expected[i].balance) {
            EXPECT_EQ(cell.extraLabel()->text(), expected[i].balance);
        }
        // Only the first row starts out selected, and its name alone takes the theme colour.
        EXPECT_EQ(cell.nameLabel()->textColor(), i == 0 ? hv_themeColor() : hv_LightWhiteColor());
    }

    // Recommended and the coin row at once: the recommendation wins. Not
    // selected: only the name colour follows.
    auto both = rows[4];
    // Row 4 is the coin row, which has a text of its own about the exchange rate; with the flag
    // set, that text gives way to the recommendation.
    both->recommend = true;
    cell.setCellData(both);
    EXPECT_FALSE(cell.tagLabel()->isHidden());
    EXPECT_EQ(cell.subLabel()->text(), "推荐使用，支付到账更快");
    EXPECT_EQ(cell.nameLabel()->textColor(), hv_LightWhiteColor());
}

} // namespace
