/*
 * Drives paging for a list: the pull handlers set the page number and call the owner's request,
 * and the answer returns through arrived or missed, which end the matching pull.
 */
#include "platform/core/HVPageLoader.h"

#include "platform/core/HVRefresh.h"

#include "os/ui/CellScrollView.h"

void HVPageLoader::attach(const std::shared_ptr<ui::CellScrollView>& list, Request request)
{
    m_list = list;
    m_request = std::move(request);
    hv_addPullToRefreshWithHandler(*list, [this] { refresh(); });
    hv_addPagingRefreshWithHandler(*list, [this] {
        // The number moves before the request, which reads page(). If page 4 fails, missed() goes
        // back to 3 and the next pull-up asks for 4 again.
        m_page += 1;
        ask(true);
    });
}

void HVPageLoader::triggerRefresh()
{
    if (auto list = m_list.lock())
        hv_triggerPullToRefresh(*list);
}

void HVPageLoader::refresh()
{
    m_page = 1;
    ask(false);
}

void HVPageLoader::ask(bool loadMore)
{
    if (m_request)
        m_request(loadMore);
}

void HVPageLoader::arrived(bool loadMore, bool empty)
{
    m_hasAnswered = true;
    auto list = m_list.lock();
    if (!list)
        return;
    if (!loadMore) {
        list->reloadData();
        hv_endPullToRefresh(*list);
    } else if (!empty) {
        list->reloadData();
        hv_endPagingRefresh(*list);
    } else {
        hv_endRefreshingWithNoMoreData(*list);
    }
}

void HVPageLoader::missed(bool loadMore)
{
    m_hasAnswered = true;
    if (loadMore)
        m_page -= 1;
    auto list = m_list.lock();
    if (!list)
        return;
    if (loadMore)
        hv_endPagingRefresh(*list);
    else
        hv_endPullToRefresh(*list);
}
