/*
 * Shows the searchable room list and opens a room or the page for a new one. Pull-to-refresh, the
 * search field's return key and the refresh notification all lead to one load method, which takes
 * the page number from the loader and the keyword from the last search. The reply goes back to the
 * loader together with the rows that the collection view's data source methods read. A tap turns a
 * row into room info and pushes the room screen on the panel's navigator. Delayed work and replies
 * hold the view weakly, so they end quietly once it is gone.
 */
#include "platform/voice_rooms/HVVoiceRoomListView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVEmptyViewHelper.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVListReply.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVNotification.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/core/HVRefresh.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVString.h"
#include "platform/core/HVUserInfo.h"
#include "platform/usercenter/HVUserController.h"
#include "platform/voice_rooms/HVVoiceFormParts.h"
#include "platform/voice_rooms/HVVoiceInteractionRoomView.h"
#include "platform/voice_rooms/HVVoicePrepareView.h"
#include "platform/voice_rooms/HVVoiceRoomListCell.h"

#include "os/foundation/RunLoop.h"
#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/TextField.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

constexpr auto kVoiceListRefreshDelay = std::chrono::milliseconds(100);

// A side view of the search field: a 50 × 40 holder with `content` filling it.
std::shared_ptr<ui::View> voiceSearchSideView(const std::shared_ptr<ui::View>& content)
{
    const ui::Rect frame(0, 0, dp(50), dp(40));
    auto holder = std::make_shared<ui::View>(frame);
    // The holder starts at (0, 0), so the same rectangle is right in its own coordinates as well.
    content->setFrame(frame);
    holder->addSubview(content);
    return holder;
}

} // namespace

// The two getters build their views on first call, so after construction the layout and search
// methods can use the members directly.
HVVoiceRoomListView::HVVoiceRoomListView()
{
    // The handler captures the bare this, with this also as the observer key; the destructor has
    // to unregister by the same key, or a later notification would call into a destroyed view.
    HVNotification::registerNotification(HVNotification_VoiceRoomList_Refresh, this,
        [this](const foundation::Notification&) { triggerPullToRefresh(); });
    addSubview(searchTextField());
    addSubview(collectionView());
}

HVVoiceRoomListView::~HVVoiceRoomListView()
{
    HVNotification::unRegisterAllNotificationObserver(this);
}

const std::shared_ptr<ui::TextField>& HVVoiceRoomListView::searchTextField()
{
    if (m_searchTextField)
        return m_searchTextField;
    m_searchTextField = hv_voiceTextField("搜索房间号或房间名");
    m_searchTextField->setAccessibilityIdentifier("voiceRoomList.search");
    m_searchTextField->setReturnKeyType(ui::ReturnKeyType::Search);
    auto searchIcon = std::make_shared<ui::ImageView>();
    searchIcon->setImage(hv_imagePathForResource("voice_search"));
    searchIcon->setContentMode(ui::ContentMode::Center);
    m_searchTextField->setLeftView(voiceSearchSideView(searchIcon));
    m_searchTextField->setLeftViewMode(ui::TextFieldViewMode::Always);
    auto addButton = std::make_shared<ui::Button>();
    addButton->setAccessibilityIdentifier("voiceRoomList.add");
    if (auto image = hv_imagePathForResource("voice_add"))
        addButton->setImage(*image);
    // The bare this suffices here: the button sits in a field this view owns. The same goes for
    // the field's two handlers below.
    addButton->addTouchUpInsideAction([this](ui::Button&) { addButtonEvent(); });
    m_searchTextField->setRightView(voiceSearchSideView(addButton));
    m_searchTextField->setRightViewMode(ui::TextFieldViewMode::Always);
    m_searchTextField->setDidBeginEditingHandler([this](ui::TextField&) { searchDidBeginEditing(); });
    m_searchTextField->setShouldReturnHandler([this](ui::TextField&) {
        searchDidReturn();
        return true;
    });
    return m_searchTextField;
}

const std::shared_ptr<ui::CollectionView>& HVVoiceRoomListView::collectionView()
{
    if (m_collectionView)
        return m_collectionView;
    ui::CollectionViewFlowLayout layout;
    layout.minimumLineSpacing = dp(10);
    layout.minimumInteritemSpacing = 0;
    // The 20 at either side is the 40 that sizeForItemAtIndexPath takes off the row width; change
    // them together.
    layout.sectionInset = ui::EdgeInsets { 0, dp(20), dp(10), dp(20) };
    m_collectionView = std::make_shared<ui::CollectionView>(ui::Rect(), layout);
    m_collectionView->setBackgroundColor(ui::Color::clearColor());
    m_collectionView->registerClass<HVVoiceRoomListCell>(HVVoiceRoomListCell::kReuseIdentifier);
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    m_collectionView->setEmptyStateView(HVEmptyViewHelper::normalEmptyView());
    // The loader decides when to load and whether it is a first or a further page; this view sends
    // the request and reports the outcome through took or missed.
    m_loader.attach(m_collectionView, [this](bool loadMore) { loadRoomListWithLoadMore(loadMore); });
    return m_collectionView;
}

void HVVoiceRoomListView::layoutSubviews()
{
    ui::View::layoutSubviews();
    const ui::Size size = bounds().size;
    // With dp as 1 and a view 600 high, the field runs from 20 to 60 and the list from 70 over the
    // remaining 530. The lower bound of 0 keeps a view smaller than the margins from giving
    // negative sizes.
    m_searchTextField->setFrame(ui::Rect(dp(20), dp(20), std::max(0.0, size.width - dp(40)), dp(40)));
    const double top = m_searchTextField->frame().maxY() + dp(10);
    m_collectionView->setFrame(ui::Rect(0, top, size.width, std::max(0.0, size.height - top)));
}

// Needs a view owned by a shared pointer: otherwise the weak pointer is empty and the delayed task
// does nothing. The refresh itself calls back into the load method through the loader.
void HVVoiceRoomListView::triggerPullToRefresh()
{
    std::weak_ptr<ui::View> weakList = weak_from_this();
    foundation::RunLoop::main().postAfter(kVoiceListRefreshDelay, [weakList] {
        // The cast holds because the weak pointer was taken from this very object, a
        // HVVoiceRoomListView.
        auto list = std::static_pointer_cast<HVVoiceRoomListView>(weakList.lock());
        if (list)
            hv_triggerPullToRefresh(*list->collectionView());
    });
}

// Sends one page request with the loader's current page. The keyword is read now, not when the
// refresh was asked for, and goes out as an empty text before any search.
void HVVoiceRoomListView::loadRoomListWithLoadMore(bool loadMore)
{
    const HVParameters parameters = { { "gameId", HVConfigure::gameId().value_or("") },
        { "keyword", m_keyword.value_or("") }, { "page", m_loader.page() } };
    std::weak_ptr<ui::View> weakList = weak_from_this();
    // One path for a refused request, a reply without a list and a network error, so that the
    // loader hears of a load that brought nothing. It is copied into both callbacks and locks the
    // view by itself.
    auto notLoaded = [weakList, loadMore] {
        if (auto list = std::static_pointer_cast<HVVoiceRoomListView>(weakList.lock()))
            list->m_loader.missed(loadMore);
    };
    (void)HVNetworkHelper::requestVoiceRoomListWithParameters(parameters,
        [weakList, loadMore, notLoaded](bool success, int, const std::string&, const nlohmann::json&,
            const nlohmann::json& data) {
            auto list = std::static_pointer_cast<HVVoiceRoomListView>(weakList.lock());
            if (!list)
                return;
            // Has to come before data["list"] is read: indexing a const JSON object by a key it
            // lacks is undefined behaviour.
            if (!hv_replyHasList(success, data)) {
                notLoaded();
                return;
            }
            list->m_loader.took(loadMore, hv_recordsOfList<HVVoiceRoomListModel>(data["list"]), list->m_dataSource);
        },
        [notLoaded](const HVError&) { notLoaded(); });
}

// Clears the keyword along with the text, so a load that starts before the return key is pressed
// does not use the previous search.
void HVVoiceRoomListView::searchDidBeginEditing()
{
    // The field starts every search empty.
    m_searchTextField->setText("");
    m_keyword = m_searchTextField->text();
}

// The keyword is stored before the refresh is triggered, because the delayed load reads it from
// the member.
void HVVoiceRoomListView::searchDidReturn()
{
    // As typed: the server decides how the keyword matches.
    m_keyword = m_searchTextField->text();
    m_searchTextField->resignFirstResponder();
    triggerPullToRefresh();
}

void HVVoiceRoomListView::addButtonEvent()
{
    // The page is made only when there is a navigator to show it, since its constructor already
    // sends the permission request.
    if (auto controller = HVInterfaceHelper::userController())
        controller->pushView(std::make_shared<HVVoicePrepareView>(), true);
}

// Rewrites just the nicknames that pass hv_isMobileLengh; others come back unchanged. A tap uses
// it for the owner name handed to the room screen.
std::string HVVoiceRoomListView::safeNickName(const std::string& nickName)
{
    return hv_isMobileLengh(nickName) ? hv_securityMobileString(nickName) : nickName;
}

size_t HVVoiceRoomListView::numberOfItemsInSection(ui::CollectionView&, size_t)
{
    return m_dataSource.size();
}

std::shared_ptr<ui::CollectionViewCell> HVVoiceRoomListView::cellForItemAtIndexPath(ui::CollectionView& collectionView,
    const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<HVVoiceRoomListCell>(
        collectionView.dequeueReusableCell(HVVoiceRoomListCell::kReuseIdentifier, indexPath));
    // An index past the rows returns the dequeued cell unfilled instead of reading outside the
    // vector.
    if (cell && indexPath.item < m_dataSource.size())
        cell->setModel(m_dataSource[indexPath.item]);
    return cell;
}

std::optional<ui::Size> HVVoiceRoomListView::sizeForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&)
{
    // Comes from the interface width, not the list's bounds. With dp as 1, a width of 375 gives
    // rows of 335, or 285 in a horizontal game; the height of 70 leaves 10 above and below the
    // cell's cover of 50.
    double width = HVInterfaceHelper::hv_interfaceWidth() - dp(40);
    if (HVInterfaceHelper::hv_isHorizontalScreenGame())
        width -= dp(50);
    return ui::Size(width, dp(70));
}

void HVVoiceRoomListView::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath)
{
    // Drops a tap whose index no longer matches a row, before the row is dereferenced.
    if (indexPath.item >= m_dataSource.size())
        return;
    const HVVoiceRoomListModel& model = *m_dataSource[indexPath.item];
    // The ids arrive as decimal text and are turned into integers here: "10086" gives 10086, and a
    // text that starts with no number gives 0.
    VoiceRoomInfo roomInfo(std::strtoll(model.room_id.c_str(), nullptr, 10), model.owner, kVoiceRoomMemberCount);
    roomInfo.ownerName = safeNickName(model.nick);
    roomInfo.coverUrl = model.cover;
    roomInfo.roomName = model.name;
    roomInfo.needRequest = true;
    roomInfo.room_id_show = std::strtoll(model.room_id_show.c_str(), nullptr, 10);
    const auto& user = HVGlobal::global().userInfo();
    // Role 0 goes to the user whose id equals the room's owner, 1 to others and also when there is
    // no user info.
    const int64_t role = user && user->userId == model.owner ? 0 : 1;
    openRoomScreen(roomInfo, role);
}

void HVVoiceRoomListView::openRoomScreen(const VoiceRoomInfo& roomInfo, int64_t role)
{
    // The screen gets its own shared copy of the info, so the caller's local object may end as
    // soon as this returns.
    auto screen = HVVoiceInteractionRoomView::roomViewWithRoomInfo(std::make_shared<VoiceRoomInfo>(roomInfo), role,
        kVoiceRoomToneQuality);
    screen->setBackgroundColor(hv_themeBgColor());
    if (auto controller = HVInterfaceHelper::userController())
        controller->pushView(std::move(screen), true);
}
