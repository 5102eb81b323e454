#pragma once

#include "os/ui/ScrollView.h"

#include <functional>

// The SDK's pull-to-refresh and paging wrappers over a scroll view's refresh
// header and footer. Both controls animate the SDK's loading frames
// ("loading/loading_0" … "loading_72" of the SDK resource bundle, each drawn
// at 0.3 × its own size) over 1 s while pulled, refreshing and idle, hide
// their state text and fade with the pull. Main thread.

// Adds the pull-down header running handler, unless the scroll view has one.
void hv_addPullToRefreshWithHandler(ui::ScrollView& scrollView, std::function<void()> handler);
// Adds the pull-up paging footer running handler, unless it has one.
void hv_addPagingRefreshWithHandler(ui::ScrollView& scrollView, std::function<void()> handler);
// Ends the footer's refreshing, then starts the header's, which runs its
// handler.
void hv_triggerPullToRefresh(ui::ScrollView& scrollView);
// Ends the header's refreshing and gives the footer back its pulls after a
// no-more-data end.
void hv_endPullToRefresh(ui::ScrollView& scrollView);
// Ends the footer's refreshing.
void hv_endPagingRefresh(ui::ScrollView& scrollView);
// Ends the footer's refreshing and leaves it in the no-more-data state.
void hv_endRefreshingWithNoMoreData(ui::ScrollView& scrollView);
