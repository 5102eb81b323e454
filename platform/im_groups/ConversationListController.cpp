/*
 * Shows the view model's list as a table and turns gestures on its rows into model calls, IM SDK
 * calls or listener reports. setupViews builds the table and subscribes to the model; each
 * published list reloads the table, which then asks the data source methods again, and these read
 * the model's current list. cellForRowAtIndexPath stores the tap and join actions in the row, and
 * they lead back to didSelectConversation and didJoinConversation, which tell the registered
 * listeners. Swipe handlers run later than the call that makes them, so they hold the row itself
 * and not its index.
 */
#include "platform/im_groups/ConversationListController.h"

#include "platform/core/HVInterfaceHelper.h"
#include "platform/im_groups/ConversationCell.h"
#include "platform/im_groups/ConversationListControllerListener.h"
#include "platform/im_groups/ConversationListViewModel.h"
#include "platform/im_groups/HVGroupPageParts.h"

#include "vendors/im/V2TIMManager.h"
#include "vendors/im/kit/ConversationCellData.h"
#include "vendors/im/kit/ImKitListenerRegistry.h"
#include "vendors/im/kit/ImKitToast.h"

#include "os/foundation/NotificationCenter.h"

#include <functional>

using vendors::im::ConversationCellData;

namespace {

// The controller's root view: the table fills it whenever it lays out.
class ConversationListRootView final : public ui::View {
public:
    void layoutSubviews() override
    {
        if (auto shown = table.lock())
            shown->setFrame(bounds());
    }
    // Weak, since the controller and the view tree already own the table. It is empty until
    // setupViews assigns it, and a layout before that does nothing.
    std::weak_ptr<ui::TableView> table;
};

using ListenerRegistry = vendors::im::ImKitListenerRegistry<ConversationListControllerListener>;

// Runs the report on each listener in the registry. The registry is shared and not per controller,
// so the reports pass the controller along to say which list is speaking.
void reportToListeners(const std::function<void(ConversationListControllerListener&)>& report)
{
    for (const auto& listener : ListenerRegistry::shared().listeners())
        report(*listener);
}

} // namespace

ConversationListController::ConversationListController() = default;

// Tests the member directly, because viewModel() would create a model just to tear it down. A
// token of 0 means that setupViews never subscribed.
ConversationListController::~ConversationListController()
{
    if (m_viewModel && m_dataListToken)
        m_viewModel->removeDataListObserver(m_dataListToken);
}

const std::shared_ptr<ConversationListViewModel>& ConversationListController::viewModel()
{
    if (!m_viewModel)
        m_viewModel = ConversationListViewModel::create();
    return m_viewModel;
}

// setupViews casts view() to this class, so the two must change together.
void ConversationListController::loadView()
{
    setView(std::make_shared<ConversationListRootView>());
}

void ConversationListController::viewDidLoad()
{
    setupViews();
}

void ConversationListController::setupViews()
{
    view()->setBackgroundColor(ui::Color::clearColor());
    // From system version 13 each row is a rounded block of its own, 10
    // points below the one before; earlier systems list the rows plainly.
    const bool inset = hv_groupSystemAtLeast13();
    m_tableView = std::make_shared<ui::TableView>(
        view()->bounds(), inset ? ui::TableViewStyle::InsetGrouped : ui::TableViewStyle::Plain);
    m_tableView->setSectionFooterHeight(inset ? 10 : 0);
    m_tableView->setSectionHeaderHeight(0);
    m_tableView->setTableFooterView(std::make_shared<ui::View>());
    m_tableView->setTableHeaderView(std::make_shared<ui::View>(ui::Rect(0, 0, HVInterfaceHelper::hv_interfaceWidth(), 10)));
    m_tableView->setBackgroundColor(ui::Color::clearColor());
    m_tableView->registerClass<ConversationCell>(ConversationCell::kReuseIdentifier);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    // The table lives as long as this controller, which owns it.
    m_tableView->setDidEndDeceleratingHandler([this](ui::ScrollView&) { scrollViewDidEndDecelerating(); });
    view()->addSubview(m_tableView);
    // The cast holds because loadView made the view. From here on the root view's layout gives the
    // table its size.
    static_cast<ConversationListRootView&>(*view()).table = m_tableView;
    std::weak_ptr<ui::TableView> table = m_tableView;
    // The handler captures the table weakly and not this controller, so a list published after the
    // table is gone changes nothing. The token is kept for the destructor.
    m_dataListToken = viewModel()->observeDataList([table](const auto&) {
        if (auto shown = table.lock())
            shown->reloadData();
    });
}

// Makes no check of the scroll position: each time a scroll slows to a stop, the model is asked to
// load.
void ConversationListController::scrollViewDidEndDecelerating()
{
    viewModel()->loadConversation();
}

// Each item of the model's list is a section with a single row: item 3 is section 3, row 0. That
// is why the methods below index the list by indexPath.section.
size_t ConversationListController::numberOfSectionsInTableView(ui::TableView&)
{
    return viewModel()->dataList().size();
}

size_t ConversationListController::numberOfRowsInSection(ui::TableView&, size_t section)
{
    return section < viewModel()->dataList().size() ? 1 : 0;
}

std::optional<double> ConversationListController::heightForRowAtIndexPath(ui::TableView& tableView,
    const ui::IndexPath& indexPath)
{
    const auto& rows = viewModel()->dataList();
    // A section past the end of the current list gets no height of its own. The cell's layout asks
    // the row's heightOfWidth too, so a change of row height belongs there and not here.
    if (indexPath.section >= rows.size())
        return std::nullopt;
    return rows[indexPath.section]->heightOfWidth(tableView.bounds().width());
}

std::shared_ptr<ui::TableViewCell> ConversationListController::cellForRowAtIndexPath(ui::TableView& tableView,
    const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<ConversationCell>(
        tableView.dequeueReusableCell(ConversationCell::kReuseIdentifier, indexPath));
    const auto& rows = viewModel()->dataList();
    // An index past the list returns the cell unfilled, which avoids reading beyond the end.
    if (!cell || indexPath.section >= rows.size())
        return cell;
    const std::shared_ptr<ConversationCellData>& row = rows[indexPath.section];
    // The actions are stored in the row and not in the cell, so they stay with the conversation
    // when cells are reused. A row that already has an action keeps it.
    if (!row->cselector)
        row->cselector = vendors::im::commonCellSelector(&ConversationListController::didSelectConversation);
    if (!row->buttonCselector)
        row->buttonCselector = vendors::im::commonCellSelector(&ConversationListController::didJoinConversation);
    cell->fillWithData(row);
    cell->setChangeColorWhenTouched(false);
    return cell;
}

std::optional<ui::SwipeActionsConfiguration> ConversationListController::leadingSwipeActionsConfigurationForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath)
{
    const auto& rows = viewModel()->dataList();
    if (indexPath.section >= rows.size())
        return std::nullopt;
    // A copy of the pointer and not a reference into the list: the handler runs later, when the
    // model may have published another list.
    const std::shared_ptr<ConversationCellData> row = rows[indexPath.section];
    auto pin = std::make_shared<ui::ContextualAction>(ui::ContextualActionStyle::Normal,
        row->isOnTop ? "取消置顶" : "置顶",
        [row](ui::ContextualAction&, ui::View&, ui::ContextualAction::CompletionHandler completion) {
            // The wanted state is read when the action runs, so an unpinned row sends true and a
            // pinned one false. The button's title was chosen earlier, when the swipe was set up.
            vendors::im::V2TIMManager::sharedInstance().pinConversation(row->conversationID, !row->isOnTop,
                [completion] {
                    // Posted only once the SDK reports success; a failure shows a toast and
                    // completes with false, and observers hear nothing.
                    foundation::NotificationCenter::defaultCenter().post(kTopConversationListChangedNotification);
                    completion(true);
                },
                [completion](int code, const std::string& desc) {
                    vendors::im::ImKitToast::makeToastError(code, desc);
                    completion(false);
                });
        });
    pin->setBackgroundColor(ui::Color::orangeColor());
    return ui::SwipeActionsConfiguration { { pin } };
}

std::optional<ui::SwipeActionsConfiguration>
ConversationListController::trailingSwipeActionsConfigurationForRowAtIndexPath(ui::TableView&,
    const ui::IndexPath& indexPath)
{
    const auto& rows = viewModel()->dataList();
    if (indexPath.section >= rows.size())
        return std::nullopt;
    const std::shared_ptr<ConversationCellData> row = rows[indexPath.section];
    // Weak, so that a swipe action still held by the table does not keep the model alive.
    std::weak_ptr<ConversationListViewModel> model = viewModel();
    // The model's new list reloads the table, which takes the row away; a
    // section deletion beside that reload would not match the new counts.
    auto remove = std::make_shared<ui::ContextualAction>(ui::ContextualActionStyle::Destructive, "删除",
        [row, model](ui::ContextualAction&, ui::View&, ui::ContextualAction::CompletionHandler completion) {
            if (auto held = model.lock())
                held->removeData(row);
            completion(true);
        });
    auto read = std::make_shared<ui::ContextualAction>(ui::ContextualActionStyle::Normal, "标记已读",
        [row](ui::ContextualAction&, ui::View&, ui::ContextualAction::CompletionHandler completion) {
            auto fail = [](int code, const std::string& desc) { vendors::im::ImKitToast::makeToastError(code, desc); };
            vendors::im::V2TIMManager& manager = vendors::im::V2TIMManager::sharedInstance();
            // The id that is set picks the call: the group call for a group id, the one-to-one
            // call for a user id. Completion waits for the SDK's success callback and is not
            // called at once.
            if (!row->groupID.empty())
                manager.markGroupMessageAsRead(row->groupID, [completion] { completion(true); }, fail);
            if (!row->userID.empty())
                manager.markC2CMessageAsRead(row->userID, [completion] { completion(true); }, fail);
        });
    read->setBackgroundColor(ui::Color::systemBlueColor());
    return ui::SwipeActionsConfiguration { { remove, read } };
}

// Reached through the row's cselector. Listeners get the cell and can read the conversation from
// its convData().
void ConversationListController::didSelectConversation(ConversationCell& cell)
{
    reportToListeners([&](ConversationListControllerListener& listener) {
        listener.conversationListControllerDidSelectConversation(*this, cell);
    });
}

// Reached from the cell's joinButtonEvent through buttonCselector, so the listeners run while that
// call is still in progress; it holds the row in case one of them reloads the list.
void ConversationListController::didJoinConversation(ConversationCell& cell)
{
    reportToListeners([&](ConversationListControllerListener& listener) {
        listener.conversationListControllerDidJoinConversation(*this, cell);
    });
}
