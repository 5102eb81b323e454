#pragma once

#include "os/ui/EmptyStateView.h"

#include <memory>

// The empty-state views the SDK's lists show while they have no rows: an
// image of the SDK resource bundle and a title in white at alpha 0.6, regular
// dp(16), centred in the whole list (its content inset ignored), no detail
// text. Each call makes a new view, which the caller gives its list. Main
// thread.
class HVEmptyViewHelper {
public:
    static std::shared_ptr<ui::EmptyStateView> normalEmptyView();         // "暂无数据"
    static std::shared_ptr<ui::EmptyStateView> couponEmptyView();         // "暂无代金券"
    static std::shared_ptr<ui::EmptyStateView> discountCouponEmptyView(); // "暂无优惠券"
    static std::shared_ptr<ui::EmptyStateView> giftEmptyView();           // "暂无礼包"
    static std::shared_ptr<ui::EmptyStateView> noticeEmptyView();         // "暂无公告"
    static std::shared_ptr<ui::EmptyStateView> recordEmptyView();         // "暂无记录"
};
