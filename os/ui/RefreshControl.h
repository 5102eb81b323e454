#pragma once

#include "os/ui/Image.h"
#include "os/ui/View.h"

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace foundation {
class Timer;
}

namespace ui {

class ImageView;
class Label;
class ScrollView;

// Where a refresh control is in its cycle: Idle until pulled, Pulling once
// pulled past its threshold with the finger still down, Refreshing while its
// owner loads, NoMoreData (load-more footers only) when the list is complete.
enum class RefreshState { Idle, Pulling, Refreshing, NoMoreData };

// The common part of the pull-to-refresh header and the load-more footer of
// a scroll view (ScrollView::setRefreshHeader and setRefreshFooter). Pulled
// past its height and released, it enters Refreshing: the scroll view's inset
// grows to keep it in sight and its handler runs, once; endRefreshing puts it
// back to Idle and takes the inset away again. It looks like a state title
// and, optionally, a sequence of images per state: in Idle the image follows
// how far it is pulled, in Pulling and Refreshing the images cycle over their
// duration on the run loop's clock. Its alpha follows the pull unless turned
// off. Main thread.
class RefreshComponent : public View {
public:
    using Handler = std::function<void()>;
    static constexpr double kHeight = 54;

    ~RefreshComponent() override;

    RefreshState state() const { return m_state; }
    bool isRefreshing() const { return m_state == RefreshState::Refreshing; }
    void setRefreshingHandler(Handler handler) { m_handler = std::move(handler); }
    // Starts refreshing as a pull would, scrolling the control into sight;
    // nothing while it refreshes already or has no more data.
    void beginRefreshing();
    // Back to Idle from Refreshing; nothing in another state.
    void endRefreshing();

    // How far the control has been pulled into sight: 1 at its threshold.
    double pullingPercent() const { return m_pullingPercent; }
    bool automaticallyChangesAlpha() const { return m_automaticallyChangesAlpha; }
    void setAutomaticallyChangesAlpha(bool follows);

    // The images shown in a state, spread over duration seconds; an empty
    // list (the default) shows no image in that state. A duration not above
    // 0 counts as 0.1 s per image.
    void setImages(RefreshState state, std::vector<std::shared_ptr<const Image>> images, double duration);
    // The title shown in a state; none by default.
    void setTitle(RefreshState state, std::string title);
    bool isStateLabelHidden() const { return m_stateLabelHidden; }
    void setStateLabelHidden(bool hidden);
    ImageView& animationView() { return *m_imageView; }
    Label& stateLabel() { return *m_stateLabel; }

    // For the scroll view: frames the control for the scroll view's current
    // size, inset and content, and follows its offset and the end of a drag.
    virtual void placeInScrollView() = 0;
    virtual void scrollViewDidScroll() = 0;
    virtual void scrollViewDidEndDragging() = 0;

    void layoutSubviews() override;
    void didMoveToSuperview() override;

protected:
    explicit RefreshComponent(Handler handler);

    ScrollView* scrollView() const { return m_scrollView; }
    void setState(RefreshState state);
    void setPullingPercent(double percent);
    // Moves between Idle and Pulling as a drag crosses the threshold.
    void followDrag(double percent);
    // Called on entering and leaving Refreshing, with a scroll view.
    virtual void didEnterRefreshing() = 0;
    virtual void didLeaveRefreshing() = 0;

    // How far this control widened the scroll view's inset.
    double m_insetAdded = 0;

private:
    struct StateLook {
        std::vector<std::shared_ptr<const Image>> images;
        double duration = 0;
        std::string title;
    };

    void updateLook();
    void showFrame();
    void startCycling();
    void stopCycling();
    StateLook& look(RefreshState state) { return m_looks[static_cast<size_t>(state)]; }

    RefreshState m_state = RefreshState::Idle;
    Handler m_handler;
    ScrollView* m_scrollView = nullptr;
    double m_pullingPercent = 0;
    bool m_automaticallyChangesAlpha = true;
    bool m_stateLabelHidden = false;
    std::array<StateLook, 4> m_looks;
    std::shared_ptr<ImageView> m_imageView;
    std::shared_ptr<Label> m_stateLabel;
    std::shared_ptr<foundation::Timer> m_cycleTimer;
    std::chrono::steady_clock::time_point m_cycleStart;
};

// The pull-down header: it sits above the content and refreshes when the
// content is pulled down past it.
class RefreshHeader : public RefreshComponent {
public:
    explicit RefreshHeader(Handler handler = {}) : RefreshComponent(std::move(handler)) {}

    void placeInScrollView() override;
    void scrollViewDidScroll() override;
    void scrollViewDidEndDragging() override;

protected:
    void didEnterRefreshing() override;
    void didLeaveRefreshing() override;
};

// The pull-up footer: it sits directly below the content (or at the bottom of
// the view when the content is shorter) and loads more when pulled up past
// the end. After endRefreshingWithNoMoreData it ignores pulls until
// resetNoMoreData.
class RefreshFooter : public RefreshComponent {
public:
    explicit RefreshFooter(Handler handler = {}) : RefreshComponent(std::move(handler)) {}

    void endRefreshingWithNoMoreData();
    // Back to Idle from NoMoreData; nothing in another state.
    void resetNoMoreData();

    void placeInScrollView() override;
    void scrollViewDidScroll() override;
    void scrollViewDidEndDragging() override;

protected:
    void didEnterRefreshing() override;
    void didLeaveRefreshing() override;

private:
    // The offset at which the footer begins to show.
    double appearingOffset() const;
};

} // namespace ui
