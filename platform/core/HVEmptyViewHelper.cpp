/*
 * Builds the placeholder views for lists without rows. The public factories differ only in the
 * picture and title they pass to one file-local builder, which does the loading and styling, so a
 * change of look is made there once.
 */
#include "platform/core/HVEmptyViewHelper.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVSDKResource.h"

#include <string>

namespace {

std::shared_ptr<ui::EmptyStateView> emptyView(const std::string& imageName, const std::string& title)
{
    auto view = std::make_shared<ui::EmptyStateView>(hv_imagePathForResource(imageName), title, "");
    view->setTitleColor(hv_mediumWhiteColor());
    // 16 is a design size that the font helper scales itself; passing dp(16) here would scale it
    // twice.
    view->setTitleFont(hv_regularFontOfSize(16));
    view->setIgnoresContentInset(true);
    return view;
}

} // namespace

std::shared_ptr<ui::EmptyStateView> HVEmptyViewHelper::normalEmptyView()
{
    return emptyView("empty_icon/nodata_empty", "暂无数据");
}

std::shared_ptr<ui::EmptyStateView> HVEmptyViewHelper::couponEmptyView()
{
    return emptyView("empty_icon/coupon_empty", "暂无代金券");
}

std::shared_ptr<ui::EmptyStateView> HVEmptyViewHelper::discountCouponEmptyView()
{
    // Uses the same picture as couponEmptyView; only the title differs.
    return emptyView("empty_icon/coupon_empty", "暂无优惠券");
}

std::shared_ptr<ui::EmptyStateView> HVEmptyViewHelper::giftEmptyView()
{
    return emptyView("empty_icon/gift_empty", "暂无礼包");
}

std::shared_ptr<ui::EmptyStateView> HVEmptyViewHelper::noticeEmptyView()
{
    return emptyView("empty_icon/notice_empty", "暂无公告");
}

std::shared_ptr<ui::EmptyStateView> HVEmptyViewHelper::recordEmptyView()
{
    return emptyView("empty_icon/record_empty", "暂无记录");
}
