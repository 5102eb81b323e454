/*
 * Gives a scroll view a refresh header and footer dressed in the same frames, and starts and ends
 * them. The add functions build a control, dress it and only then attach it. The others look the
 * control up on the scroll view at each call and do nothing when it is absent, so no state is kept
 * here.
 */
#include "platform/core/HVRefresh.h"

#include "platform/core/HVImage.h"
#include "platform/core/HVSDKResource.h"

#include "os/ui/RefreshControl.h"

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLoadingFrames = 73;
// With all 73 frames present each has about 13.7 ms.
constexpr double kLoadingDuration = 1.0;
constexpr double kLoadingScale = 0.3;

// The loading frames at 0.3 × their own size; a frame missing from the
// bundle is left out.
std::vector<std::shared_ptr<const ui::Image>> loadingImages()
{
    std::vector<std::shared_ptr<const ui::Image>> images;
    images.reserve(kLoadingFrames);
    for (int frame = 0; frame < kLoadingFrames; ++frame) {
        auto image = hv_imagePathForCommonResource("loading/loading_" + std::to_string(frame), "png");
        if (!image)
            continue;
        const ui::Size size = image->size();
        // A 200 × 100 frame becomes 60 × 30. One that gives no resized image is dropped too, so
        // the list never holds a null.
        if (auto small = hv_imageResizeTo(*image, { size.width * kLoadingScale, size.height * kLoadingScale }))
            images.push_back(std::move(small));
    }
    return images;
}

void dressUp(ui::RefreshComponent& control)
{
    // The files are read and resized once per control, then handed to all three states.
    const std::vector<std::shared_ptr<const ui::Image>> images = loadingImages();
    for (ui::RefreshState state : { ui::RefreshState::Pulling, ui::RefreshState::Refreshing, ui::RefreshState::Idle })
        control.setImages(state, images, kLoadingDuration);
    control.setStateLabelHidden(true);
    control.setAutomaticallyChangesAlpha(true);
}

} // namespace

void hv_addPullToRefreshWithHandler(ui::ScrollView& scrollView, std::function<void()> handler)
{
    // A repeated call leaves the first header and its handler in place; the new handler is
    // dropped.
    if (scrollView.refreshHeader())
        return;
    auto header = std::make_shared<ui::RefreshHeader>(std::move(handler));
    dressUp(*header);
    scrollView.setRefreshHeader(header);
}

void hv_addPagingRefreshWithHandler(ui::ScrollView& scrollView, std::function<void()> handler)
{
    if (scrollView.refreshFooter())
        return;
    auto footer = std::make_shared<ui::RefreshFooter>(std::move(handler));
    dressUp(*footer);
    scrollView.setRefreshFooter(footer);
}

void hv_triggerPullToRefresh(ui::ScrollView& scrollView)
{
    // The footer ends first so that paging and the reload do not show as running together.
    if (const auto& footer = scrollView.refreshFooter())
        footer->endRefreshing();
    if (const auto& header = scrollView.refreshHeader())
        header->beginRefreshing();
}

void hv_endPullToRefresh(ui::ScrollView& scrollView)
{
    if (const auto& header = scrollView.refreshHeader())
        header->endRefreshing();
    // Without this, a list that had once reached its last page would not page again after a
    // reload.
    if (const auto& footer = scrollView.refreshFooter())
        footer->resetNoMoreData();
}

void hv_endPagingRefresh(ui::ScrollView& scrollView)
{
    if (const auto& footer = scrollView.refreshFooter())
        footer->endRefreshing();
}

void hv_endRefreshingWithNoMoreData(ui::ScrollView& scrollView)
{
    if (const auto& footer = scrollView.refreshFooter())
        footer->endRefreshingWithNoMoreData();
}
