#pragma once

#include "os/ui/View.h"

#include <memory>

namespace ui {
class VisualEffectView;
}

namespace ui {
class Button;
class Label;
class TextView;
}

// The rules of discount coupons over the whole picker: "优惠券说明", the five
// lines of rules (the last, about vouchers, in red) and "我知道了", which
// takes the overlay away. Main thread.
class HVDiscountCouponExplainView : public ui::View {
public:
    explicit HVDiscountCouponExplainView(const ui::Rect& frame = {});

    // The dark backdrop behind the texts.
    const std::shared_ptr<ui::VisualEffectView>& effectView() const { return m_effectView; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::TextView>& textView() const { return m_textView; }
    const std::shared_ptr<ui::Button>& button() const { return m_button; }

    void buttonEvent();
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::VisualEffectView> m_effectView;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::TextView> m_textView;
    std::shared_ptr<ui::Button> m_button;
};
