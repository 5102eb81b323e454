#pragma once

#include "os/ui/ScrollView.h"
#include "os/ui/View.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class PagerView;

// One list a pager shows: its view and what it does each time it becomes
// the shown list.
class PagerList {
public:
    virtual ~PagerList() = default;
    virtual std::shared_ptr<View> listView() = 0;
    // Called once each time the list becomes the one shown, after the pager
    // has come to rest on it (and for the first list when the pager first
    // shows). The default does nothing.
    virtual void listDidAppear() {}
};

// Where a pager's lists come from. It outlives the pager's use of it.
class PagerDataSource {
public:
    virtual ~PagerDataSource() = default;
    virtual size_t numberOfListsInPager(PagerView& pager) = 0;
    // Asked once per index and load, when the list first comes into sight.
    virtual std::shared_ptr<PagerList> pagerListAtIndex(PagerView& pager, size_t index) = 0;
};

// Lists side by side in a horizontally paging scroll view, each as large as
// the pager. A swipe or selectList moves between them; the list the pager
// comes to rest on is the selected one and hears listDidAppear once. A title
// bar (TitleBar.h) follows it through the position and selection handlers.
// Main thread.
class PagerView : public View {
public:
    explicit PagerView(const Rect& frame = {});

    // Raw back-pointer; null clears. Call reloadData after setting it.
    void setDataSource(PagerDataSource* dataSource) { m_dataSource = dataSource; }
    // Forgets the lists, asks for the count again and shows the selected
    // index (or the last list when there are fewer now).
    void reloadData();
    size_t numberOfLists() const { return m_lists.size(); }
    // The list at index once it was asked for, else null.
    std::shared_ptr<PagerList> listAtIndex(size_t index) const;

    size_t selectedIndex() const { return m_selectedIndex; }
    // Brings the list at index into sight, gliding there when animated; it
    // becomes selected when the pager comes to rest. An index out of range,
    // or the list already shown, does nothing.
    void selectList(size_t index, ScrollAnimation animation);

    ScrollView& scrollView() { return *m_scrollView; }

    // Called on every move with the position in lists (1.5 is half way from
    // the second list to the third), and when a list becomes selected.
    void setPositionHandler(std::function<void(double)> handler) { m_positionHandler = std::move(handler); }
    void setSelectionHandler(std::function<void(size_t)> handler) { m_selectionHandler = std::move(handler); }

    void layoutSubviews() override;

private:
    double pageWidth() const;
    void loadListsInSight();
    void placeList(size_t index);
    void settle();

    PagerDataSource* m_dataSource = nullptr;
    std::shared_ptr<ScrollView> m_scrollView;
    std::vector<std::shared_ptr<PagerList>> m_lists;
    size_t m_selectedIndex = 0;
    // Whether the selected list has heard that it appeared.
    bool m_appeared = false;
    bool m_loaded = false;
    Size m_layoutSize;
    std::function<void(double)> m_positionHandler;
    std::function<void(size_t)> m_selectionHandler;
};

} // namespace ui
