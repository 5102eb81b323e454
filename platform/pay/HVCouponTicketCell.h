#pragma once

#include "os/ui/AttributedString.h"
#include "os/ui/Color.h"
#include "os/ui/CollectionViewCell.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace ui {
class Button;
class ImageView;
class Label;
}

struct HVDiscountCoupon;

// The three colours of a coupon ticket: the amount, condition and button;
// the left block; the background.
struct HVCouponColorScheme {
    ui::Color main;
    ui::Color block;
    ui::Color background;
};

// Purple for a coupon of every game (game_type 1), orange for a coupon of
// one game.
HVCouponColorScheme hv_discountCouponScheme(int64_t gameType);
// Vouchers are always red.
HVCouponColorScheme hv_voucherScheme();

// "¥ %.2f" of the money text in the main colour, bold 14, with the money text
// as received at bold 20 where it occurs in the formatted amount (nothing
// enlarged when it does not) and the yen sign at bold 12.
ui::AttributedString hv_couponMoneyText(const std::string& money, const ui::Color& color);

// A coupon drawn as a two-tone ticket: the left block with the amount, the
// right with the name, the count and the scope over a dividing line. Its
// three kinds (HVDiscountCouponListCell, HVDiscountCouponCell,
// HVCashCouponListCell) differ in their record, their condition line, their
// button and their tag. Element views are made once; every render sets all
// their content again, so a reused cell keeps nothing of its last row.
// Main thread.
class HVCouponTicketCell : public ui::CollectionViewCell {
public:
    const std::shared_ptr<ui::View>& leftBackgroundView() const { return m_leftBackgroundView; }
    const std::shared_ptr<ui::View>& rightBackgroundView() const { return m_rightBackgroundView; }
    const std::shared_ptr<ui::Label>& moneyLabel() const { return m_moneyLabel; }
    // Null on the voucher cell.
    const std::shared_ptr<ui::Label>& conditionLabel() const { return m_conditionLabel; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Label>& scopeLabel() const { return m_scopeLabel; }
    const std::shared_ptr<ui::Label>& numbersLabel() const { return m_numbersLabel; }
    const std::shared_ptr<ui::ImageView>& lineImageView() const { return m_lineImageView; }
    // Null on the picker cell.
    const std::shared_ptr<ui::Button>& receiveButton() const { return m_receiveButton; }

    void layoutSubviews() override;

protected:
    enum class Kind { DiscountList, Picker, Voucher };
    explicit HVCouponTicketCell(Kind kind);

    // Colours, amount, scope and button backgrounds of the scheme.
    void renderTicket(const HVCouponColorScheme& scheme, const std::string& money);
    // The discount coupon's condition, scope and name.
    void renderDiscountTexts(const HVDiscountCoupon& coupon);
    void setButtonState(bool enabled, const std::string& title);
    // "剩余数量：%ld张".
    static std::string remainingCountText(int64_t count);
    // Asks whether to go on in the companion game-box app, then opens the
    // app's screen (a target of HVRouteHelper::gameBoxScreen) with the
    // params, or offers the app's download when it was missing on asking.
    static void confirmGameBoxJump(const std::string& screenTarget, const nlohmann::ordered_json& params);
    virtual void receiveButtonEvent() {}
    // Where the tag goes, when the cell has one.
    std::shared_ptr<ui::ImageView> m_tagImageView;

private:
    Kind m_kind;
    std::shared_ptr<ui::View> m_leftBackgroundView;
    std::shared_ptr<ui::View> m_rightBackgroundView;
    std::shared_ptr<ui::Label> m_moneyLabel;
    std::shared_ptr<ui::Label> m_conditionLabel;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_scopeLabel;
    std::shared_ptr<ui::Label> m_numbersLabel;
    std::shared_ptr<ui::ImageView> m_lineImageView;
    std::shared_ptr<ui::Button> m_receiveButton;
};
