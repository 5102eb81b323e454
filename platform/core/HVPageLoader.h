#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ui {
class CellScrollView;
}

// Loads a list page by page on a table or collection view. A pull to refresh
// asks for page 1, which replaces the list; a pull-up asks for the next page,
// which is added, or which ends paging until the next pull to refresh when it
// comes back empty. A page that did not arrive (refused or failed) is asked
// for again by the next pull-up.
//
// The owner sends the request for page() in its request function and hands
// the answer to took() or missed(). The loader holds the list weakly; the
// owner keeps the loader and drops answers that come after it is gone. Main
// thread.
class HVPageLoader {
public:
    // Sends the request for page(); `loadMore` is false for page 1.
    using Request = std::function<void(bool loadMore)>;

    // Installs the pull-to-refresh and pull-up handlers on the list.
    void attach(const std::shared_ptr<ui::CellScrollView>& list, Request request);
    // Pulls the list to refresh, which asks for page 1.
    void triggerRefresh();
    // Asks for page 1 without showing the pull.
    void refresh();

    int64_t page() const { return m_page; }
    // Whether any page has been answered, arrived or not.
    bool hasAnswered() const { return m_hasAnswered; }

    // Takes an arrived page: page 1 replaces `list`; a later page is added
    // to it once page 1 has arrived. Reloads the list and ends its pull.
    template<typename Record>
    void took(bool loadMore, std::vector<Record> records, std::vector<Record>& list)
    {
        const bool empty = take(loadMore, std::move(records), list);
        arrived(loadMore, empty);
    }
    // took() in two steps, for an owner that updates its records before
    // the list reloads: take() changes `list` and says whether the page was
    // empty, arrived() reloads and ends the pull.
    template<typename Record>
    bool take(bool loadMore, std::vector<Record> records, std::vector<Record>& list)
    {
        const bool empty = records.empty();
        if (!loadMore) {
            list = std::move(records);
            m_hasFirstPage = true;
        } else if (!empty && m_hasFirstPage) {
            list.insert(list.end(), std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
        }
        return empty;
    }
    void arrived(bool loadMore, bool empty);
    // A page that did not arrive: the next pull-up asks for it again.
    void missed(bool loadMore);

private:
    void ask(bool loadMore);

    std::weak_ptr<ui::CellScrollView> m_list;
    Request m_request;
    int64_t m_page = 1;
    bool m_hasFirstPage = false;
    bool m_hasAnswered = false;
};
