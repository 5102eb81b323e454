#pragma once

#include "os/ui/View.h"

#include <cstdint>

// The base of the main panel's tab pages. The main panel page, their only
// caller, tells a page through these hooks when it was built, shown,
// replaced by another tab and asked to bring one of its own sub-pages
// forward. A page that overrides a hook calls the base first. Main thread.
class HVMainSubPageBaseView : public ui::View {
public:
    HVMainSubPageBaseView() = default;
    explicit HVMainSubPageBaseView(const ui::Rect& frame)
        : ui::View(frame)
    {
    }

    // Once, right after the page was made and added.
    virtual void pageDidLoad() { }
    // Each time the page becomes the visible tab, and each time the panel
    // shows again on it.
    virtual void pageDidShow() { }
    // When another tab replaces the page.
    virtual void pageDidDismiss() { }
    // A welfare hint asks for one of the page's sub-pages; the base keeps
    // the index.
    virtual void selectedAtSubPageIndex(int64_t index) { m_subPageIndex = index; }

    // The last sub-page index asked for; 0 at first.
    int64_t subPageIndex() const { return m_subPageIndex; }

private:
    int64_t m_subPageIndex = 0;
};
