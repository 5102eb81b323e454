#pragma once

#include "os/ui/View.h"

// The kind of a page as the panel navigator sees it; it decides which bar
// controls stand beside the page.
enum HVPageType : int {
    HVPageTypeNormal = 0,
    HVPageTypeService = 1, // the customer-service page
    HVPageTypeNotice = 2,  // the post-login notice page
    HVPageTypeAdvert = 3,  // the post-login advert page, which fills the panel
};

// The base of every page the SDK shows in its panel. A page draws itself;
// the navigator (HVInterfaceController) only frames, shows, hides and
// removes it, and calls the life-cycle hooks around that. Main thread.
class HVBaseView : public ui::View {
public:
    HVBaseView() = default;
    explicit HVBaseView(const ui::Rect& frame)
        : ui::View(frame)
    {
    }

    // True when a tap beside the page must not close the panel. Pages that
    // must stay on screen override it; nothing assigns it.
    virtual bool isOnShowPage() const { return false; }

    // Assigned by the navigator each time it lays out its bar.
    HVPageType pageType() const { return m_pageType; }
    void setPageType(HVPageType type) { m_pageType = type; }

    // Life-cycle hooks, called by the navigator; empty here.
    virtual void viewWillAppear() {}
    virtual void viewDidAppear() {}
    virtual void viewWillDisAppear() {}

private:
    HVPageType m_pageType = HVPageTypeNormal;
};
