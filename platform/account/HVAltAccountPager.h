#pragma once

#include "platform/core/HVNetwork.h"
#include "platform/core/HVPageLoader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class CollectionView;
}
struct HVGameAccountModel;

// The user fields of the alt-account requests: the signed-in user and the
// game.
HVParameters hvAltAccountUserParameters();

// The player's alt accounts, page by page, on a collection view. A pull to
// refresh asks for page 1 and replaces the list; a pull-up asks for the next
// page and adds it, or ends paging when it is empty. A page that did not
// arrive (refused or failed) is asked for again by the next pull-up. Answers
// that come after the pager is gone are dropped. Main thread.
class HVAltAccountPager {
public:
    using Records = std::vector<std::shared_ptr<HVGameAccountModel>>;

    // Installs the two refresh handlers on the list, which the pager holds
    // weakly; the list's owner keeps the pager.
    void attach(const std::shared_ptr<ui::CollectionView>& collectionView);
    // Page 1, replacing the list.
    void refresh();
    // Asks for the current page; loadMore adds it to the list.
    void load(bool loadMore);
    // Adds an alt account of that name (2 to 6 Chinese characters, or a
    // warning and nothing sent). On the server's acceptance `added` runs
    // (the page closes its add alert), the server's message is shown and
    // the list is pulled to refresh.
    void addAccount(const std::string& name, std::function<void()> added);

    int64_t currentPage() const { return m_loader.page(); }
    const Records& records() const { return m_records; }

private:
    HVPageLoader m_loader;
    Records m_records;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
