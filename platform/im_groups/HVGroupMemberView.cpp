/*
 * Lists a group's members in a management and a plain section, searches them by keyword and lets
 * managers remove them. setGroupId starts the group info read and the member load: owner and
 * administrators first, then plain members page by page. Typing switches to search, where the
 * platform server returns ids and the IM service turns them into members. Replies arrive later, so
 * callbacks hold the page weakly, and the counters m_memberLoad and m_search mark which load or
 * search a reply belongs to. A removal runs from swipe through permission check and confirm sheet
 * to memberKicked, which updates the rows.
 */
#include "platform/im_groups/HVGroupMemberView.h"

#include "platform/account/HVAccountHelper.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVRefresh.h"
#include "platform/core/HVSDKResource.h"
#include "platform/im_groups/HVGroupHelper.h"
#include "platform/im_groups/HVGroupMemberCell.h"
#include "platform/im_groups/HVGroupPageParts.h"
#include "platform/im_groups/HVImReconnectObserver.h"

#include "vendors/im/V2TIMManager.h"

#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/PopupPresenter.h"
#include "os/ui/TextField.h"
#include "os/ui/VisualEffectView.h"
#include "os/ui/Window.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace {

using vendors::im::V2TIMGroupMemberFullInfo;
using vendors::im::V2TIMManager;

// For a double, min() is the smallest positive normal value, about 2.2e-308, and not the most
// negative number; search mode uses it as a header height too small to see yet above zero.
constexpr double kMembersSmallestHeight = std::numeric_limits<double>::min();
constexpr double kMembersFieldMargin = 30;
constexpr double kMembersFieldGap = 10;
constexpr size_t kMembersManagement = 0;
constexpr size_t kMembersOthers = 1;

// The server's list may carry ids as text or as numbers: "u1" stays u1 and 123 becomes 123 as
// text. Null, objects and other kinds give an empty text, which searchReplied drops.
std::string membersIdText(const nlohmann::json& id)
{
    if (id.is_string())
        return id.get<std::string>();
    if (id.is_number_integer())
        return std::to_string(id.get<int64_t>());
    if (id.is_number())
        return id.dump();
    return {};
}

} // namespace

HVGroupMemberView::HVGroupMemberView(const ui::Rect& frame)
    : ui::View(frame)
{
    // Only the bar and the search field are built here. The table's handlers need self(), which
    // cannot work before a std::shared_ptr owns the page.
    setuNavigationBar();
}

// Defined here, where HVImReconnectObserver is a complete type, as the std::unique_ptr that owns
// the observer needs when it is destroyed.
HVGroupMemberView::~HVGroupMemberView() = default;

// Needs a page owned by a std::shared_ptr; on any other page shared_from_this throws
// std::bad_weak_ptr.
std::shared_ptr<HVGroupMemberView> HVGroupMemberView::self()
{
    return std::static_pointer_cast<HVGroupMemberView>(shared_from_this());
}

void HVGroupMemberView::setuNavigationBar()
{
    m_bar = HVLevelPageBar::build(*this, "群成员", "groupMembers.back", [this] { backEvent(); });
    m_bar.titleLabel->setFont(hv_heavyFontOfSize(15));

    m_searchTextField = hv_groupSearchField("用户名/用户ID");
    m_searchTextField->setTextDidChangeHandler([this](ui::TextField&) { textFieldDidChange(); });
    m_searchTextField->setShouldReturnHandler([this](ui::TextField&) { return textFieldShouldReturn(); });
    m_searchTextField->setAccessibilityIdentifier("groupMembers.search");
    addSubview(m_searchTextField);
}

const std::shared_ptr<ui::TableView>& HVGroupMemberView::tableView()
{
    // Built on first use and kept, so callers may ask for the table at any time after
    // construction, and the first one adds it to the page.
    if (m_tableView)
        return m_tableView;
    m_tableView = std::make_shared<ui::TableView>(ui::Rect(), ui::TableViewStyle::Grouped);
    m_tableView->setBackgroundColor(ui::Color::clearColor());
    m_tableView->setTableFooterView(std::make_shared<ui::View>());
    m_tableView->setRowHeight(kRowHeight);
    m_tableView->registerClass<HVGroupMemberCell>(HVGroupMemberCell::kReuseIdentifier);
    m_tableView->registerClass<HVGroupSectionHeaderView>(HVGroupSectionHeaderView::kReuseIdentifier);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->setAccessibilityIdentifier("groupMembers.table");
    // The table belongs to the page, so a strong pointer in its handlers would form a cycle and
    // keep the page alive.
    std::weak_ptr<HVGroupMemberView> weakSelf = self();
    hv_addPullToRefreshWithHandler(*m_tableView, [weakSelf] {
        if (auto page = weakSelf.lock())
            page->reloadShownList();
    });
    hv_addPagingRefreshWithHandler(*m_tableView, [weakSelf] {
        auto page = weakSelf.lock();
        if (!page)
            return;
        if (page->isSearching()) {
            // The page number moves on before the request is sent; searchFailed moves it back if
            // that page does not arrive.
            ++page->m_currentPage;
            page->sendSearchMembersWithLoadMore(true);
        } else {
            page->loadGroupMembersLoadMore(true);
        }
    });
    addSubview(m_tableView);
    // The table starts with an empty frame and gets its real one from the next layoutSubviews.
    setNeedsLayout();
    return m_tableView;
}

void HVGroupMemberView::layoutSubviews()
{
    ui::View::layoutSubviews();
    const double barBottom = m_bar.layout(*this);
    const ui::Rect area = bounds();
    m_searchTextField->setFrame(
        { dp(kMembersFieldMargin), barBottom + dp(kMembersFieldGap), area.width() - 2 * dp(kMembersFieldMargin), dp(HVLevelPageBar::kHeight) });
    // The member is tested, not tableView(), so that a layout pass does not itself build the
    // table.
    if (m_tableView)
        m_tableView->setFrame({ 0, dp(kTableTop), area.width(), area.height() - dp(kTableTop) });
}

void HVGroupMemberView::setGroupId(const std::string& groupId)
{
    // Stored first, because both loads below read m_groupId when they build their requests.
    m_groupId = groupId;
    loadGroupInfo();
    loadAllGroupMembers();
    // A page opened while the IM link is away reads nothing; once the link
    // is back it reads the group and the list it shows again, as a pull
    // would. The page owns the observer, so it never outlives it.
    m_reconnectObserver = std::make_unique<HVImReconnectObserver>([this] {
        loadGroupInfo();
        reloadShownList();
    });
}

void HVGroupMemberView::reloadShownList()
{
    if (isSearching()) {
        // A refreshed search starts over at page 1, whatever page the earlier pulls had reached.
        m_currentPage = 1;
        sendSearchMembersWithLoadMore(false);
    } else {
        loadAllGroupMembers();
    }
}

void HVGroupMemberView::reloadTable()
{
    tableView()->reloadData();
}

void HVGroupMemberView::endRefreshing(bool loadMore)
{
    if (loadMore)
        hv_endPagingRefresh(*tableView());
    else
        hv_endPullToRefresh(*tableView());
}

void HVGroupMemberView::loadGroupInfo()
{
    if (m_groupId.empty())
        return;
    std::weak_ptr<HVGroupMemberView> weakSelf = self();
    V2TIMManager::sharedInstance().getGroupsInfo(
        { m_groupId },
        [weakSelf](const std::vector<vendors::im::V2TIMGroupInfoResult>& results) {
            auto page = weakSelf.lock();
            // Until a single result arrives m_groupInfo stays as it was, and canEditRowAtIndexPath
            // offers no removal while it is empty. A failed read changes nothing.
            if (page && results.size() == 1)
                page->m_groupInfo = results.front().info;
        },
        [](int, const std::string&) {});
}

void HVGroupMemberView::loadAllGroupMembers()
{
    // The management list is emptied once, before both loads; each reply
    // adds its members, the owner in front, and the later of the two
    // reloads the table and asks for the plain members.
    const uint64_t load = ++m_memberLoad;
    m_memberData[kMembersManagement].clear();
    // Held by a std::shared_ptr because finish is copied into several callbacks that must count
    // down the same number: the first reply takes it from 2 to 1 and returns, the second to 0 and
    // goes on.
    auto pending = std::make_shared<int>(2);
    std::weak_ptr<HVGroupMemberView> weakSelf = self();
    auto finish = [weakSelf, load, pending] {
        auto page = weakSelf.lock();
        if (!page || load != page->m_memberLoad || --*pending > 0)
            return;
        page->reloadTable();
        page->loadGroupMembersLoadMore(false);
    };
    // Asks for one filter's members and keeps those of its role, the owner
    // in front of the administrators whichever reply comes first.
    auto loadRole = [groupId = m_groupId, weakSelf, load, finish](vendors::im::V2TIMGroupMemberFilter filter, uint32_t role, bool inFront) {
        V2TIMManager::sharedInstance().getGroupMemberList(
            groupId, filter, 0,
            [weakSelf, load, finish, role, inFront](uint64_t, const std::vector<V2TIMGroupMemberFullInfo>& members) {
                auto page = weakSelf.lock();
                if (page && load == page->m_memberLoad) {
                    std::vector<V2TIMGroupMemberFullInfo> kept;
                    std::copy_if(members.begin(), members.end(), std::back_inserter(kept),
                        [role](const V2TIMGroupMemberFullInfo& member) { return member.role == role; });
                    auto& list = page->m_memberData[kMembersManagement];
                    // With administrators A and B already in, owner O goes to the front and gives
                    // O, A, B; with O already in, A and B are appended and give the same order.
                    list.insert(inFront ? list.begin() : list.end(), kept.begin(), kept.end());
                }
                // Called after the members are stored, since the last finish reloads the table.
                // The failure callback calls it too, so one failed role read does not hold back
                // the plain members.
                finish();
            },
            [finish](int, const std::string&) { finish(); });
    };
    loadRole(vendors::im::V2TIM_GROUP_MEMBER_FILTER_ADMIN, vendors::im::V2TIM_GROUP_MEMBER_ROLE_ADMIN, false);
    loadRole(vendors::im::V2TIM_GROUP_MEMBER_FILTER_OWNER, vendors::im::V2TIM_GROUP_MEMBER_ROLE_SUPER, true);
}

// Reads one page of plain members. m_nextSeq holds the position the service returned: a first page
// asks from 0, a reply of 100 makes the next pull ask from 100, and a reply of 0 makes the pull
// after it report no more data without a request.
void HVGroupMemberView::loadGroupMembersLoadMore(bool loadMore)
{
    if (!loadMore) {
        m_nextSeq = 0;
        m_memberData[kMembersOthers].clear();
    } else if (m_nextSeq == 0) {
        hv_endRefreshingWithNoMoreData(*tableView());
        return;
    }
    std::weak_ptr<HVGroupMemberView> weakSelf = self();
    // Takes the current number without raising it: a page belongs to the full load that came
    // before it, and a newer full load makes its reply stale.
    const uint64_t load = m_memberLoad;
    V2TIMManager::sharedInstance().getGroupMemberList(
        m_groupId, vendors::im::V2TIM_GROUP_MEMBER_FILTER_COMMON, m_nextSeq,
        [weakSelf, load, loadMore](uint64_t nextSeq, const std::vector<V2TIMGroupMemberFullInfo>& members) {
            auto page = weakSelf.lock();
            if (!page || load != page->m_memberLoad)
                return;
            page->m_nextSeq = nextSeq;
            for (const auto& member : members) {
                if (member.role == vendors::im::V2TIM_GROUP_MEMBER_ROLE_MEMBER)
                    page->m_memberData[kMembersOthers].push_back(member);
            }
            page->reloadTable();
            // For a first page this ends the pull-to-refresh that loadAllGroupMembers was started
            // by; that method does not end it itself.
            page->endRefreshing(loadMore);
        },
        [weakSelf, loadMore](int, const std::string&) {
            auto page = weakSelf.lock();
            if (!page)
                return;
            page->reloadTable();
            page->endRefreshing(loadMore);
        });
}

void HVGroupMemberView::textFieldDidChange()
{
    m_keyWord = m_searchTextField->text();
    if (m_keyWord.empty()) {
        // Raising the number without a request drops the replies of searches still open, so they
        // cannot touch the page once it shows the full list again.
        ++m_search;
        loadAllGroupMembers();
        return;
    }
    // Each edit of the text is a new search from page 1, sent at once; only the replies to the
    // newest one are used.
    m_currentPage = 1;
    sendSearchMembersWithLoadMore(false);
}

bool HVGroupMemberView::textFieldShouldReturn()
{
    m_keyWord = m_searchTextField->text();
    if (m_keyWord.empty()) {
        // An empty field goes back to the full list and keeps the keyboard, since the field
        // resigns only after a real search.
        ++m_search;
        loadAllGroupMembers();
        return false;
    }
    m_currentPage = 1;
    sendSearchMembersWithLoadMore(false);
    m_searchTextField->resignFirstResponder();
    return true;
}

void HVGroupMemberView::sendSearchMembersWithLoadMore(bool loadMore)
{
    // A first page starts a new search: the replies of the ones before it
    // are dropped.
    if (!loadMore)
        ++m_search;
    // Later pages carry the number of the first page they continue, so they stay valid until the
    // keyword changes or the search is refreshed.
    const uint64_t search = m_search;
    std::weak_ptr<HVGroupMemberView> weakSelf = self();
    // m_currentPage must be set by the caller beforehand: 1 for a first page, one higher than
    // before for a further one.
    const HVParameters parameters = { { "keyword", m_keyWord }, { "groupId", m_groupId }, { "page", m_currentPage } };
    (void)HVNetworkHelper::requestGroupMemberSearchWithParameters(parameters,
        [weakSelf, search, loadMore](bool success, int, const std::string&, const nlohmann::json&,
            const nlohmann::json& data) {
            auto page = weakSelf.lock();
            if (!page)
                return;
            // A success without a "list" array counts as a failure, which lets searchReplied index
            // the list without testing it again.
            if (success && data.is_object() && data.contains("list") && data["list"].is_array())
                page->searchReplied(search, loadMore, data);
            else
                page->searchFailed(search, loadMore);
        },
        [weakSelf, search, loadMore](const HVError&) {
            if (auto page = weakSelf.lock())
                page->searchFailed(search, loadMore);
        });
}

// Second half of a search: the server's reply holds ids only, so the names, roles and avatars for
// the rows are fetched from the IM service before anything is shown.
void HVGroupMemberView::searchReplied(uint64_t search, bool loadMore, const nlohmann::json& data)
{
    if (search != m_search)
        return;
    std::vector<std::string> ids;
    for (const auto& id : data["list"]) {
        if (std::string text = membersIdText(id); !text.empty())
            ids.push_back(std::move(text));
    }
    // No usable id ends the search here: a further page means the results are complete, a first
    // page means nobody matched and the old results must go.
    if (ids.empty()) {
        if (loadMore) {
            hv_endRefreshingWithNoMoreData(*tableView());
        } else {
            m_searchMemberData.clear();
            reloadTable();
            hv_endPullToRefresh(*tableView());
        }
        return;
    }
    std::weak_ptr<HVGroupMemberView> weakSelf = self();
    V2TIMManager::sharedInstance().getGroupMembersInfo(
        m_groupId, ids,
        [weakSelf, search, loadMore](const std::vector<V2TIMGroupMemberFullInfo>& members) {
            auto page = weakSelf.lock();
            if (!page || search != page->m_search)
                return;
            // Old results are cleared only now that the new first page is here; until then they
            // stay in the list.
            if (!loadMore)
                page->m_searchMemberData.clear();
            page->m_searchMemberData.insert(page->m_searchMemberData.end(), members.begin(), members.end());
            page->reloadTable();
            page->endRefreshing(loadMore);
        },
        [weakSelf, search, loadMore](int, const std::string& desc) {
            auto page = weakSelf.lock();
            if (!page || search != page->m_search)
                return;
            HVProgressHUD::hv_showError(desc, HVInterfaceHelper::hv_topVisibleWindow().get());
            // Goes through the same path as a failed server request, so the page number and the
            // refresh control are put right in one place.
            page->searchFailed(search, loadMore);
        });
}

void HVGroupMemberView::searchFailed(uint64_t search, bool loadMore)
{
    if (search != m_search)
        return;
    // The page that did not come is asked for again by the next pull.
    if (loadMore)
        m_currentPage = std::max<int64_t>(1, m_currentPage - 1);
    reloadTable();
    endRefreshing(loadMore);
}

// Returns a pointer into the list that is showing, or null when the index path no longer fits it.
// The pointer dies with the next change to that list, so code that waits for a reply must copy the
// member. While searching, the section is ignored.
const V2TIMGroupMemberFullInfo* HVGroupMemberView::memberAt(const ui::IndexPath& indexPath) const
{
    const std::vector<V2TIMGroupMemberFullInfo>* list = nullptr;
    if (isSearching())
        list = &m_searchMemberData;
    else if (indexPath.section < m_memberData.size())
        list = &m_memberData[indexPath.section];
    return list && indexPath.row() < list->size() ? &(*list)[indexPath.row()] : nullptr;
}

size_t HVGroupMemberView::numberOfRowsInSection(ui::TableView&, size_t section)
{
    if (isSearching())
        return m_searchMemberData.size();
    return section < m_memberData.size() ? m_memberData[section].size() : 0;
}

std::shared_ptr<ui::TableViewCell> HVGroupMemberView::cellForRowAtIndexPath(ui::TableView& tableView,
    const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<HVGroupMemberCell>(
        tableView.dequeueReusableCell(HVGroupMemberCell::kReuseIdentifier, indexPath));
    if (const V2TIMGroupMemberFullInfo* member = memberAt(indexPath); cell && member)
        cell->fillCellWithData(*member);
    return cell;
}

std::optional<double> HVGroupMemberView::heightForHeaderInSection(ui::TableView&, size_t)
{
    return isSearching() ? kMembersSmallestHeight : kHeaderHeight;
}

std::shared_ptr<ui::View> HVGroupMemberView::viewForHeaderInSection(ui::TableView& tableView, size_t section)
{
    auto header = std::static_pointer_cast<HVGroupSectionHeaderView>(
        tableView.dequeueReusableView(HVGroupSectionHeaderView::kReuseIdentifier));
    // Headers are reused, so the empty text is set on purpose in search mode; otherwise an old
    // section title would stay.
    header->textLabel()->setText(isSearching() ? "" : (section == kMembersManagement ? "管理" : "其他"));
    return header;
}

bool HVGroupMemberView::canEditRowAtIndexPath(const ui::IndexPath& indexPath) const
{
    const V2TIMGroupMemberFullInfo* member = memberAt(indexPath);
    if (!m_groupInfo || !member)
        return false;
    const bool manager = m_groupInfo->owner == V2TIMManager::sharedInstance().getLoginUser()
        || m_groupInfo->role == vendors::im::V2TIM_GROUP_MEMBER_ROLE_ADMIN;
    // Strictly lower: a member with the same role as the user cannot be removed, so administrators
    // cannot remove each other and the owner's own row offers nothing.
    return manager && member->role < m_groupInfo->role;
}

std::optional<ui::SwipeActionsConfiguration> HVGroupMemberView::trailingSwipeActionsConfigurationForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath)
{
    if (!canEditRowAtIndexPath(indexPath))
        return std::nullopt;
    std::weak_ptr<HVGroupMemberView> weakSelf = self();
    auto remove = std::make_shared<ui::ContextualAction>(ui::ContextualActionStyle::Destructive, "移出",
        [weakSelf, indexPath](ui::ContextualAction&, ui::View&, ui::ContextualAction::CompletionHandler completion) {
            if (auto page = weakSelf.lock())
                page->kickGroupMemberIndexPath(indexPath);
            // Reports the swipe as handled straight away, while the check and the confirm sheet
            // may still be open; the row itself goes in memberKicked.
            if (completion)
                completion(true);
        });
    return ui::SwipeActionsConfiguration { { remove } };
}

void HVGroupMemberView::kickGroupMemberIndexPath(const ui::IndexPath& indexPath)
{
    const V2TIMGroupMemberFullInfo* found = memberAt(indexPath);
    if (!found)
        return;
    // A copy, because the lists may be reloaded before the permission check answers and found
    // would then dangle.
    const V2TIMGroupMemberFullInfo member = *found;
    // Group ids containing this text go straight to the confirm sheet; for other groups the target
    // is first looked up, and a platform administrator is refused with a warning.
    if (m_groupId.find("@GAME#") != std::string::npos) {
        confirmKick(member);
        return;
    }
    std::weak_ptr<HVGroupMemberView> weakSelf = self();
    HVAccountHelper::checkManagementWithUserId(member.userID, [weakSelf, member](bool isAdmin) {
        auto page = weakSelf.lock();
        if (!page)
            return;
        if (isAdmin)
            HVProgressHUD::hv_showWarn("您无权将平台管理员移出群聊！", HVInterfaceHelper::hv_topVisibleWindow().get());
        else
            page->confirmKick(member);
    });
}

// Asks before removing. Only the user id is carried on, so a list reloaded while the sheet is open
// does not change who is removed.
void HVGroupMemberView::confirmKick(const V2TIMGroupMemberFullInfo& member)
{
    std::weak_ptr<HVGroupMemberView> weakSelf = self();
    const std::string userId = member.userID;
    hv_showGroupConfirmSheet(*this, bounds().width() - 10, "提示",
        "将此用户移出群聊，该用户将无法再加入此群聊，是否确定？", "确定", "再想想",
        [weakSelf, userId](ui::PopupPresenter& sheet) {
            auto page = weakSelf.lock();
            if (!page)
                return;
            std::weak_ptr<ui::PopupPresenter> weakSheet = sheet.weak_from_this();
            HVGroupHelper::kinckMemberAtGroup(page->m_groupId, userId, [weakSelf, weakSheet, userId](bool removed) {
                auto page = weakSelf.lock();
                // A failed removal leaves the sheet open and the rows untouched, so the user can
                // confirm again or cancel.
                if (!removed || !page)
                    return;
                page->memberKicked(userId);
                // The sheet is held weakly because it may have been closed before the removal is
                // answered.
                if (auto shown = weakSheet.lock())
                    shown->dismiss();
            });
        });
}

void HVGroupMemberView::memberKicked(const std::string& userId)
{
    // The rows may have moved since the swipe: the member goes by user id,
    // from the list the row showed.
    auto byId = [&userId](const V2TIMGroupMemberFullInfo& member) { return member.userID == userId; };
    if (isSearching()) {
        // Only the search results are edited here; emptying the search field reads the full lists
        // from the service again.
        std::erase_if(m_searchMemberData, byId);
    } else {
        for (auto& list : m_memberData)
            std::erase_if(list, byId);
    }
    reloadTable();
    HVProgressHUD::hv_showSuccess("移出群聊成功！", HVInterfaceHelper::hv_topVisibleWindow().get());
}

void HVGroupMemberView::backEvent()
{
    hv_fadeOutLevelPage(*this, kFadeSeconds);
}
