/*
 * Builds the touch tools' home page, which lists the user's saved plans or shows a video view in
 * their place, and lets the user create, run, rename and delete plans. m_dataSource is the single
 * source for the list: replies and notifications change it first, then the collection view is told
 * to reload. Running a plan hides the panel and hands a tool window to HVContinuousManager. Delete
 * mode, kept in m_editting, changes the layout and what a cell's run block does. Callbacks reach
 * the page through PageRef, and server replies find their row again by its model object, because
 * rows can move while a request is under way.
 */
#include "platform/touch_tools/HVContinuousTouchHomeView.h"

#include "platform/core/HVAlertButton.h"
#include "platform/core/HVAlertHelper.h"
#include "platform/core/HVAlertView.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVControlInsets.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVFormField.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVNotification.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVUnicode.h"
#include "platform/core/HVUserInfo.h"
#include "platform/touch_tools/HVBaseInputAccessoryView.h"
#include "platform/touch_tools/HVContinuousSettingView.h"
#include "platform/touch_tools/HVContinuousVideoView.h"
#include "platform/touch_tools/HVPointTouchPlan.h"
#include "platform/touch_tools/HVPointTouchWindow.h"
#include "platform/touch_tools/HVTouchConfig.h"
#include "platform/core/HVTouchDownButton.h"
#include "platform/touch_tools/HVTouchPlanListCell.h"
#include "platform/touch_tools/HVTouchPlanListModel.h"
#include "platform/touch_tools/HVTouchPlanSettingView.h"
#include "platform/touch_tools/HVTouchPoint.h"
#include "platform/touch_tools/HVTouchPointGroup.h"
#include "platform/touch_tools/HVTouchRecordWindow.h"
#include "platform/touch_tools/HVTouchToolDialog.h"
#include "platform/touch_tools/HVTouchToolMetrics.h"
#include "platform/usercenter/HVContinuousManager.h"
#include "platform/usercenter/HVUserController.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/SystemLog.h"
#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/PopupPresenter.h"
#include "os/ui/Screen.h"
#include "os/ui/TextField.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <any>

// A non-owning handle for callbacks that may outlive the page. lock() gives the raw pointer only
// while the page's m_alive token exists, so the result must be used at once on the page's own
// thread and not stored. It also works inside the constructor, where no shared_ptr to the page
// exists yet.
struct HVContinuousTouchHomeView::PageRef {
    HVContinuousTouchHomeView* page;
    std::weak_ptr<int> alive;
    HVContinuousTouchHomeView* lock() const { return alive.expired() ? nullptr : page; }
};

namespace {

// These tag rows inserted locally after a save. The tag matters later, because a rename passes
// model->type to saveParameters.
constexpr const char* kHomeTypeClicker = "clicker";
constexpr const char* kHomeTypeRecording = "recording";

// Opens a point plan: its settings page pushed on the panel navigator (the
// panel stays hidden) and the point window over the screen, held by the
// manager, running the plan.
void openPointTool(const std::shared_ptr<HVPointTouchPlan>& plan)
{
    // The plan is set before the page is pushed, so the page already has its content when it
    // appears. The same plan object then goes to the window below. With no user controller the
    // page is dropped, but the window still opens.
    auto page = std::make_shared<HVTouchPlanSettingView>();
    page->setPlan(plan);
    if (auto controller = HVInterfaceHelper::userController())
        controller->pushView(page, true);
    auto window = std::make_shared<HVPointTouchWindow>(ui::Screen::mainScreen().bounds());
    // The local pointer ends with this function, so the manager's reference is what keeps the
    // window. touchToolPages() later reads it back from there to rebuild the settings page.
    HVContinuousManager::sharedInstance().setPointTouchWindow(window);
    window->setPlan(plan);
    window->show();
}

// The settings page of the plan the open point window runs.
std::shared_ptr<HVBaseView> pointPlanSettingPage(const std::shared_ptr<HVTouchToolWindow>& window)
{
    // The cast gives null both for a null window and for a tool window of another kind, and the
    // caller then opens the home page alone.
    const auto pointWindow = std::dynamic_pointer_cast<HVPointTouchWindow>(window);
    if (!pointWindow)
        return nullptr;
    auto page = std::make_shared<HVTouchPlanSettingView>();
    page->setPlan(pointWindow->plan());
    return page;
}

// Holds the replaceable opener as a function-local static, made on first use. It is returned by
// reference so that setPointToolOpener() can assign through it, and the change applies to all home
// pages in the process.
HVContinuousTouchHomeView::PointToolOpener& homePointToolOpener()
{
    static HVContinuousTouchHomeView::PointToolOpener opener = openPointTool;
    return opener;
}

// The same arrangement for the settings page maker, read by touchToolPages().
HVContinuousTouchHomeView::PointPlanSettingPageMaker& homePointSettingPageMaker()
{
    static HVContinuousTouchHomeView::PointPlanSettingPageMaker maker = pointPlanSettingPage;
    return maker;
}

// Without a user record the id is an empty string, and the requests below are still sent with it.
std::string homeUserId()
{
    const auto& user = HVGlobal::global().userInfo();
    return user ? user->userId : std::string();
}

// Makes one of the two large buttons at the bottom. If the image resource is not found the button
// keeps its title and works without a picture.
std::shared_ptr<ui::Button> homeCreateButton(const std::string& title, const char* image, const char* background,
    std::function<void()> action)
{
    auto button = std::make_shared<HVTouchDownButton>(std::move(action));
    button->setBackgroundColor(hv_colorWithHexString(background));
    button->setTitle(title);
    button->setTitleFont(hv_mediumFontOfSize(15));
    if (auto picture = hv_imagePathForResource(image))
        button->setImage(*picture);
    hv_setImagePositionWithType(*button, 0, dp(4));
    button->setCornerRadius(dp(8));
    button->setClipsToBounds(true);
    return button;
}

std::shared_ptr<ui::Button> homeBarIcon(const char* image, ui::Size size, const ui::Color& tint,
    std::function<void()> action)
{
    auto button = std::make_shared<ui::Button>();
    // The picture is resized first and then marked as a template, so the tint colour set below
    // decides how it is drawn, not its own colours.
    if (auto picture = hv_imagePathForResource(image))
        button->setImage(*hv_imageResizeTo(*picture, size)->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate));
    button->setTintColor(tint);
    button->addTouchUpInsideAction([action = std::move(action)](ui::Button&) { action(); });
    return button;
}

// The plan carried by a notification's object; null for anything else.
std::shared_ptr<HVPointTouchPlan> homeNotifiedPlan(const foundation::Notification& note)
{
    // The pointer form of any_cast returns null on a mismatch where the reference form would
    // throw. The match is exact: the poster must store a std::shared_ptr<HVPointTouchPlan>, and
    // even a shared_ptr to a derived or const plan would come back as null.
    const auto* plan = std::any_cast<std::shared_ptr<HVPointTouchPlan>>(&note.object);
    return plan ? *plan : nullptr;
}

} // namespace

void HVContinuousTouchHomeView::setPointToolOpener(PointToolOpener opener)
{
    // An empty function restores the default, so the stored opener is callable at every use
    // without a check.
    homePointToolOpener() = opener ? std::move(opener) : openPointTool;
}

void HVContinuousTouchHomeView::setPointPlanSettingPageMaker(PointPlanSettingPageMaker maker)
{
    homePointSettingPageMaker() = maker ? std::move(maker) : pointPlanSettingPage;
}

// Returns the home page first, followed by the settings page if a point window is held by the
// manager, so the result has one or two entries. Making the home page already starts its requests.
std::vector<std::shared_ptr<HVBaseView>> HVContinuousTouchHomeView::touchToolPages()
{
    std::vector<std::shared_ptr<HVBaseView>> pages { std::make_shared<HVContinuousTouchHomeView>() };
    const std::shared_ptr<HVTouchToolWindow>& pointWindow = HVContinuousManager::sharedInstance().pointTouchWindow();
    if (!pointWindow)
        return pages;
    if (auto settings = homePointSettingPageMaker()(pointWindow))
        pages.push_back(std::move(settings));
    else
        foundation::systemLog("touch tools: no settings page for the running point plan; the home page opens alone");
    return pages;
}

// The order matters. The list's bottom offset is needed by layout, setUpUI() must create the views
// that the load replies touch, and m_page must be 1 before loadInitData() puts it into the
// request.
HVContinuousTouchHomeView::HVContinuousTouchHomeView()
{
    setBackgroundColor(hv_themeBgColor());
    m_collectionViewBottom = -hvTouchEdgeOffset(90);
    setUpUI();
    m_page = 1;
    loadInitData();
    registerNotifications();
}

HVContinuousTouchHomeView::~HVContinuousTouchHomeView()
{
    // Observers are registered under this pointer, and the collection view was given the page as a
    // raw data source and delegate. The list is shared and could outlive the page, so both links
    // are cut here to keep it from calling a destroyed object.
    HVNotification::unRegisterAllNotificationObserver(this);
    if (m_collectionView) {
        m_collectionView->setDataSource(nullptr);
        m_collectionView->setDelegate(nullptr);
    }
}

// Creates the subviews without frames; layoutSubviews() places them. The list and the video view
// both start hidden, so neither shows until showFirstLoad() knows which one applies.
void HVContinuousTouchHomeView::setUpUI()
{
    PageRef ref { this, m_alive };
    m_backButton = hvform::backButton([ref] {
        if (auto* page = ref.lock())
            page->backEvent();
    });
    addSubview(m_backButton);
    m_titleLabel = hvform::titleLabel("连点器");
    addSubview(m_titleLabel);
    m_settingButotn = homeBarIcon("main_setting", { 1.2 * dp(18), 1.2 * dp(16) }, hv_mediumWhiteColor(), [ref] {
        if (auto* page = ref.lock())
            page->settingButtonEvent();
    });
    m_settingButotn->setAccessibilityIdentifier("touchHomeSetting");
    addSubview(m_settingButotn);
    m_deleteButotn = homeBarIcon("touch_point_del", { 1.1 * dp(18), 1.1 * dp(18) }, ui::Color::colorWithWhite(1, 0.7), [ref] {
        if (auto* page = ref.lock())
            page->deleteButtonEventWithSender();
    });
    m_deleteButotn->setAccessibilityIdentifier("touchHomeDelete");
    addSubview(m_deleteButotn);
    m_recordButotn = homeCreateButton("创建录屏", "screen_record", "#44A2E7", [ref] {
        if (auto* page = ref.lock())
            page->recordButotnEvent();
    });
    addSubview(m_recordButotn);
    m_touchButotn = homeCreateButton("创建连点", "screen_touch", "#DB7035", [ref] {
        if (auto* page = ref.lock())
            page->touchButtonEvent();
    });
    addSubview(m_touchButotn);

    ui::CollectionViewFlowLayout layout;
    layout.sectionInset = { dp(10), dp(20), dp(10), dp(20) };
    layout.minimumLineSpacing = dp(10);
    layout.minimumInteritemSpacing = 0;
    // The width is the panel's less the left and right section insets of dp(20) each, which leaves
    // one row per line. Changing the insets means changing this too.
    layout.itemSize = { HVInterfaceHelper::hv_interfaceWidth() - dp(40), dp(60) };
    m_collectionView = std::make_shared<ui::CollectionView>(ui::Rect {}, layout);
    m_collectionView->setBackgroundColor(ui::Color::clearColor());
    m_collectionView->registerClass<HVTouchPlanListCell>(HVTouchPlanListCell::kReuseIdentifier);
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    m_collectionView->setHidden(true);
    addSubview(m_collectionView);

    m_videoView = std::make_shared<HVContinuousVideoView>();
    m_videoView->setHidden(true);
    addSubview(m_videoView);
}

void HVContinuousTouchHomeView::layoutSubviews()
{
    HVBaseView::layoutSubviews();
    const ui::Size size = bounds().size;
    m_backButton->setFrame({ dp(20), dp(20), dp(30), dp(30) });
    hvform::layoutTitle(*m_titleLabel, *m_backButton, size.width);
    const double barMid = m_backButton->frame().midY();
    // These sizes repeat the ones the icons were resized to in setUpUI(). If only one place
    // changes, the picture no longer matches its button.
    const ui::Size setting { 1.2 * dp(18), 1.2 * dp(16) };
    const double settingLeft = size.width - hvTouchEdgeOffset(20) - setting.width;
    m_settingButotn->setFrame({ settingLeft, barMid - setting.height / 2, setting.width, setting.height });
    const double deleteSide = 1.1 * dp(18);
    m_deleteButotn->setFrame(
        { settingLeft - hvTouchEdgeOffset(10) - deleteSide, barMid - deleteSide / 2, deleteSide, deleteSide });

    // The two buttons share the width around the middle, with a gap between them. Taking dp and
    // the edge offset as one to one, a width of 400 gives the left button 20 to 195 and the right
    // one 205 to 380, both 175 wide. The std::max calls keep the widths from going negative while
    // the page is still very narrow or has no size.
    const double buttonTop = size.height - hvTouchEdgeOffset(20) - dp(50);
    const double middle = size.width / 2;
    m_recordButotn->setFrame({ dp(20), buttonTop, std::max(0.0, middle - hvTouchEdgeOffset(5) - dp(20)), dp(50) });
    const double touchLeft = middle + dp(5);
    m_touchButotn->setFrame(
        { touchLeft, buttonTop, std::max(0.0, size.width - hvTouchEdgeOffset(20) - touchLeft), dp(50) });

    // m_collectionViewBottom is zero or negative and is added to the height. At one to one scale
    // and a height of 600, the list is 600 - 90 - 70 = 440 high normally and 530 in delete mode,
    // when the bottom buttons are hidden. The video view keeps the strip for the buttons in both
    // cases.
    const double listTop = dp(70);
    m_collectionView->setFrame({ 0, listTop, size.width, std::max(0.0, size.height + m_collectionViewBottom - listTop) });
    m_videoView->setFrame({ 0, listTop, size.width, std::max(0.0, size.height - hvTouchEdgeOffset(90) - listTop) });
}

// The page itself is the observer key, which the destructor uses to remove all three
// registrations. A notification carrying something other than a plan arrives as null, and each
// handler ignores it.
void HVContinuousTouchHomeView::registerNotifications()
{
    PageRef ref { this, m_alive };
    HVNotification::registerNotification(HVNotification_TouchPoint_AddNew, this, [ref](const foundation::Notification& note) {
        if (auto* page = ref.lock())
            page->touchPointAddNew(homeNotifiedPlan(note));
    });
    HVNotification::registerNotification(HVNotification_RecordPoint_AddNew, this, [ref](const foundation::Notification& note) {
        if (auto* page = ref.lock())
            page->recordPointAddNew(homeNotifiedPlan(note));
    });
    HVNotification::registerNotification(HVNotification_RecordPoint_Update, this, [ref](const foundation::Notification& note) {
        if (auto* page = ref.lock())
            page->recordPointUpdate(homeNotifiedPlan(note));
    });
}

// The first load: the list and the tool settings are asked for together;
// when both have answered, the page shows the list or the empty state.
void HVContinuousTouchHomeView::loadInitData()
{
    // Both answers count down one shared number: the first takes it from 2 to 1 and returns, the
    // second takes it to 0 and shows the page. Each request must therefore call leave exactly
    // once, on failure as well, or the page stays blank.
    auto pending = std::make_shared<int>(2);
    PageRef ref { this, m_alive };
    auto leave = [ref, pending] {
        if (--*pending > 0)
            return;
        if (auto* page = ref.lock())
            page->showFirstLoad();
    };
    requestTouchPlanListWithLoadMore(false, [leave](bool) { leave(); });
    HVTouchGlobalConfig::requestTouchSettingConfigWithCompletion([ref, leave](bool success) {
        // Without the settings the empty state stays blank.
        if (auto* page = ref.lock(); page && success)
            page->m_videoView->loadVideo();
        // Called outside the success check, so failed settings cannot hold back a list that did
        // arrive.
        leave();
    });
}

// Leaves exactly one of the list and the video view visible. A failed list request on a fresh page
// looks the same as an account with no plans, since m_dataSource is empty in both cases.
void HVContinuousTouchHomeView::showFirstLoad()
{
    const bool hasRows = !m_dataSource.empty();
    if (hasRows)
        m_collectionView->reloadData();
    m_collectionView->setHidden(!hasRows);
    m_videoView->setHidden(hasRows);
}

// Fetches the page numbered m_page and stores the rows, appending them for loadMore and replacing
// the old ones otherwise. It doesn't reload the collection view; that is left to the completion,
// which gets true only for a successful reply that holds a "list".
void HVContinuousTouchHomeView::requestTouchPlanListWithLoadMore(bool loadMore, std::function<void(bool)> completion)
{
    const HVParameters parameters = { { "userId", homeUserId() }, { "gameId", HVConfigure::gameId().value_or("") },
        { "page", m_page } };
    PageRef ref { this, m_alive };
    HVNetworkHelper::requestTocuhPlanListWithParameters(
        parameters,
        [ref, loadMore, completion](bool success, int, const std::string&, const nlohmann::json&,
            const nlohmann::json& data) {
            auto* page = ref.lock();
            const bool taken = success && data.is_object() && data.contains("list");
            if (page && taken) {
                auto models = HVTouchPlanListModel::modelsFromList(data["list"]);
                if (loadMore)
                    page->m_dataSource.insert(page->m_dataSource.end(), models.begin(), models.end());
                else
                    page->m_dataSource = std::move(models);
            }
            // Runs even when the page is gone, so whoever passed the completion must check the
            // page again, as loadInitData() does through its own PageRef.
            if (completion)
                completion(taken);
        },
        [completion](const HVError&) {
            if (completion)
                completion(false);
        });
}

void HVContinuousTouchHomeView::viewWillDisAppear()
{
    HVBaseView::viewWillDisAppear();
    m_videoView->pauseIfPlaying();
}

// In delete mode the first press only leaves that mode, and a second press pops the page.
void HVContinuousTouchHomeView::backEvent()
{
    if (m_editting) {
        setEditting(false);
        return;
    }
    if (auto controller = HVInterfaceHelper::userController())
        controller->popViewAnimated(true);
}

void HVContinuousTouchHomeView::settingButtonEvent()
{
    if (auto controller = HVInterfaceHelper::userController())
        controller->pushView(std::make_shared<HVContinuousSettingView>(), true);
}

void HVContinuousTouchHomeView::deleteButtonEventWithSender()
{
    setEditting(true);
}

// Enters or leaves delete mode. With the four other buttons hidden, the back button is the way
// out, besides deleting the last row. m_editting must be set before reloadData(), because cells
// read it when they are set up.
void HVContinuousTouchHomeView::setEditting(bool editting)
{
    m_editting = editting;
    for (const auto& button : { m_deleteButotn, m_recordButotn, m_touchButotn, m_settingButotn })
        button->setHidden(editting);
    m_collectionViewBottom = editting ? 0 : -hvTouchEdgeOffset(90);
    setNeedsLayout();
    layoutIfNeeded();
    m_collectionView->reloadData();
}

// Opening a tool: the panel steps aside for the game and the floating ball
// comes back, this page staying on the navigator below the tool's pages.
void HVContinuousTouchHomeView::openToolWindowSpace()
{
    if (auto panel = HVInterfaceHelper::hv_interfaceWindow())
        panel->setHidden(true);
    if (auto ball = HVInterfaceHelper::hv_suspensionWindow())
        ball->setHidden(false);
}

// Starts a new plan with a blank name and one group holding one point, so the tool opens with
// something to edit. No row is added here; that happens in touchPointAddNew() when the
// notification for a new plan arrives.
void HVContinuousTouchHomeView::touchButtonEvent()
{
    openToolWindowSpace();
    auto plan = HVPointTouchPlan::pointTouchPlan();
    plan->name = std::string();
    auto group = std::make_shared<HVTouchPointGroup>();
    group->addTouchPoint(HVTouchPoint::touchPoint());
    plan->groups = { group };
    homePointToolOpener()(plan);
}

void HVContinuousTouchHomeView::recordButotnEvent()
{
    openToolWindowSpace();
    auto recorder = std::make_shared<HVTouchRecordWindow>(ui::Screen::mainScreen().bounds());
    // The manager takes the recorder before it is shown, since nothing else here keeps the window
    // once this function returns.
    HVContinuousManager::sharedInstance().setRecordTouchWindow(recorder);
    recorder->show();
}

// Returns null for another section or an index past the end. Cells keep the index path they were
// built with, so callers must expect null: with three rows, items 0 to 2 give a model and item 3
// gives null.
std::shared_ptr<HVTouchPlanListModel> HVContinuousTouchHomeView::modelAt(const ui::IndexPath& indexPath) const
{
    return indexPath.section == 0 && indexPath.item < m_dataSource.size() ? m_dataSource[indexPath.item] : nullptr;
}

// Runs the row's plan in the tool that fits its type. The panel is hidden inside each branch and
// not before them, so a row without a plan or with another type leaves the page as it is instead
// of hiding it with no tool open.
void HVContinuousTouchHomeView::runPlanWithIndexPath(const ui::IndexPath& indexPath)
{
    const auto model = modelAt(indexPath);
    const std::shared_ptr<HVPointTouchPlan> plan = model ? model->plan() : nullptr;
    if (!plan)
        return;
    if (plan->type == HVPointTouchPlan::kPointPlan) {
        openToolWindowSpace();
        homePointToolOpener()(plan);
    } else if (plan->type == HVPointTouchPlan::kRecordPlan) {
        openToolWindowSpace();
        // The recorder pushes the recorded plan's settings page itself.
        auto recorder = std::make_shared<HVTouchRecordWindow>(ui::Screen::mainScreen().bounds());
        HVContinuousManager::sharedInstance().setRecordTouchWindow(recorder);
        recorder->showWithPlan(plan);
    }
}

// Deleting.

void HVContinuousTouchHomeView::deletePlanWithIndexPath(const ui::IndexPath& indexPath)
{
    // The model is looked up once, before the alert opens, and the callbacks carry it instead of
    // the index path, which could point at another row by the time the user confirms.
    const auto model = modelAt(indexPath);
    if (!model)
        return;
    PageRef ref { this, m_alive };
    auto alert = HVAlertHelper::alertWithTitle("温馨提示", { hv_themeColor(), std::nullopt }, "确认要删除当前方案吗？",
        { hv_LightWhiteColor(), std::nullopt }, std::string("取消"), { hv_mediumWhiteColor(), std::nullopt }, "确定",
        { hv_themeColor(), std::nullopt },
        [](ui::PopupPresenter& popup) { popup.dismiss(); },
        [ref, model](ui::PopupPresenter& popup) {
            popup.dismiss();
            auto* page = ref.lock();
            if (!page)
                return;
            // The reply acts on this record wherever it stands by then: a plan
            // saved meanwhile may have pushed it down the list.
            page->requestDeletePlanWithListModel(model, [ref, model](bool) {
                if (auto* current = ref.lock())
                    current->removeDeletedModel(model);
            });
        });
    if (auto window = HVInterfaceHelper::hv_topVisibleWindow())
        alert->showInView(*window);
}

// Asks the server to delete the plan. The completion runs only after a success and then with true,
// so a caller must not wait on it to learn of a refusal.
void HVContinuousTouchHomeView::requestDeletePlanWithListModel(const std::shared_ptr<HVTouchPlanListModel>& model,
    std::function<void(bool)> completion)
{
    const std::string schemeId = model && model->plan() ? model->plan()->planID : std::string();
    const HVParameters parameters = { { "userId", homeUserId() }, { "schemeId", schemeId } };
    HVNetworkHelper::requestTocuhPlanDeleteWithParameters(parameters,
        [completion](bool success, int, const std::string& msg, const nlohmann::json&, const nlohmann::json&) {
            // A refusal: the client has shown the server's message; the row
            // and delete mode stay.
            if (!success)
                return;
            HVProgressHUD::hv_showSuccess(msg, HVInterfaceHelper::hv_topVisibleWindow().get());
            if (completion)
                completion(true);
        });
}

void HVContinuousTouchHomeView::removeDeletedModel(const std::shared_ptr<HVTouchPlanListModel>& model)
{
    // Looks for the same model object, not an equal id. If the list was replaced in the meantime
    // there is no match and nothing is changed.
    const auto found = std::find(m_dataSource.begin(), m_dataSource.end(), model);
    if (found == m_dataSource.end())
        return;
    // The position must be worked out before the erase below, which makes the iterator invalid.
    // The third row, for example, gives item 2.
    const ui::IndexPath indexPath { 0, static_cast<size_t>(found - m_dataSource.begin()) };
    PageRef ref { this, m_alive };
    std::weak_ptr<ui::View> weakList = m_collectionView;
    // The erase and the deletion of the cell belong in one batch, because numberOfItemsInSection()
    // reports m_dataSource.size() and must agree with the cells that remain. The block captures
    // locals by reference, so it relies on being run before performBatchUpdates() returns.
    m_collectionView->performBatchUpdates(
        [&] {
            m_dataSource.erase(found);
            m_collectionView->deleteItemsAtIndexPaths({ indexPath });
        },
        [ref, weakList](bool) {
            auto* page = ref.lock();
            if (!page || weakList.expired())
                return;
            // With the last row gone there is nothing left to delete, so the page returns to its
            // empty state and setEditting(false) brings the create buttons back.
            if (page->m_dataSource.empty()) {
                page->m_videoView->setHidden(false);
                page->m_collectionView->setHidden(true);
                page->setEditting(false);
            }
            // Rebuilds the cells that stay, whose blocks still hold their old index paths. After
            // deleting item 1 of three, the last cell would keep item 2, for which modelAt() now
            // gives null, and tapping it would do nothing.
            page->m_collectionView->reloadData();
        });
}

// Renaming.

void HVContinuousTouchHomeView::showRenameAlertView(const ui::IndexPath& indexPath)
{
    const auto model = modelAt(indexPath);
    // A row whose content held no plan has nothing to save under a new name.
    if (!model || !model->plan())
        return;
    auto alert = std::make_shared<HVAlertView>("修改名称", std::string(), "请输入方案名", dp(280));
    if (alert->titleLabel())
        alert->titleLabel()->setTextColor(hv_themeColor());
    const std::shared_ptr<ui::TextField>& field = alert->inputTextField();
    field->setTextColor(hv_LightWhiteColor());
    field->setText(model->name);
    auto right = std::make_shared<ui::View>(ui::Rect { 0, 0, dp(50), dp(40) });
    auto counter = std::make_shared<ui::Label>(ui::Rect { 0, 0, dp(50), dp(40) });
    counter->setTextColor(hv_mediumWhiteColor());
    counter->setFont(hv_regularFontOfSize(12));
    counter->setTextAlignment(ui::TextAlignment::Center);
    // Shows the length before any typing; a name that hvLength() counts as 4 starts at "4/15".
    // renameTextChanged() keeps it current afterwards.
    counter->setText(std::to_string(hvLength(model->name)) + "/15");
    right->addSubview(counter);
    field->setRightView(right);
    field->setRightViewMode(ui::TextFieldViewMode::Always);
    // The bar above the keyboard repeats the typed text. renameTextChanged() recognises it by its
    // class, so a different accessory view would simply not be updated.
    field->setInputAccessoryView(
        std::make_shared<HVBaseInputAccessoryView>(ui::Rect { 0, 0, ui::Screen::mainScreen().bounds().size.width, 44 }));
    field->setReturnKeyType(ui::ReturnKeyType::Done);
    PageRef ref { this, m_alive };
    // Beginning to edit counts as a change, so the bar shows the existing name at once and not
    // only after the first key.
    field->setDidBeginEditingHandler([ref](ui::TextField& edited) {
        if (auto* page = ref.lock())
            page->renameTextChanged(edited);
    });
    field->setTextDidChangeHandler([ref](ui::TextField& edited) {
        if (auto* page = ref.lock())
            page->renameTextChanged(edited);
    });
    // Return only closes the keyboard. The name is sent by the confirm button alone.
    field->setShouldReturnHandler([](ui::TextField& edited) {
        edited.resignFirstResponder();
        return false;
    });
    m_renameField = field;
    m_renameCounter = counter;

    auto [popup, confirm] = hvTouchToolDialog(alert);
    popup->setFollowsKeyboard(true);
    // The confirm block is stored on a button of this dialog. Holding the popup or the field
    // strongly in it could form a cycle that keeps the dialog alive after it is dismissed.
    std::weak_ptr<ui::PopupPresenter> weakPopup = popup;
    std::weak_ptr<ui::TextField> weakField = field;
    confirm->setButtonClickedBlock([ref, weakPopup, weakField, model](HVAlertButton&) {
        // The text is read before the popup is dismissed, because the field is held only weakly
        // here and may go away with it.
        const auto typed = weakField.lock();
        const std::string name = typed ? typed->text() : std::string();
        if (auto shown = weakPopup.lock())
            shown->dismiss();
        if (auto* page = ref.lock())
            page->confirmRename(model, name);
    });
    if (auto window = HVInterfaceHelper::hv_topVisibleWindow())
        popup->showInView(*window);
    // Focus is asked for after the popup has been shown, so that the field is already on screen
    // when the keyboard comes up.
    field->becomeFirstResponder();
}

void HVContinuousTouchHomeView::renameTextChanged(ui::TextField& field)
{
    const std::string text = field.text();
    if (auto accessory = std::dynamic_pointer_cast<HVBaseInputAccessoryView>(field.inputAccessoryView())) {
        ui::AttributedString line(text, hv_themeColor(), ui::Font::systemFont(14, ui::FontWeight::Regular));
        ui::ParagraphStyle centred;
        centred.alignment = ui::TextAlignment::Center;
        line.setParagraphStyle(centred);
        accessory->setAttributedText(line);
    }
    // The counter only tells the length: a longer name is still sent whole.
    if (auto counter = m_renameCounter.lock())
        counter->setText(std::to_string(hvLength(text)) + "/15");
}

void HVContinuousTouchHomeView::confirmRename(const std::shared_ptr<HVTouchPlanListModel>& model,
    const std::string& name)
{
    // The popup is already dismissed at this point, so after the warning the user has to open the
    // rename dialog again. No request is sent.
    if (name.empty()) {
        HVProgressHUD::hv_showWarn("请输入您的方案名", HVInterfaceHelper::hv_topVisibleWindow().get());
        return;
    }
    requestUpdateNameWithListModel(model, name);
}

void HVContinuousTouchHomeView::requestUpdateNameWithListModel(const std::shared_ptr<HVTouchPlanListModel>& model,
    const std::string& planName)
{
    if (!model || !model->plan())
        return;
    // The new name goes into a copy, so the row's own plan keeps the old name until the server
    // accepts. A refusal then needs nothing undone.
    auto renamed = model->plan()->copy();
    renamed->name = planName;
    HVParameters parameters = renamed->saveParameters(model->type);
    // A rename always names the plan, even one the server never gave an id.
    parameters["schemeId"] = model->plan()->planID;
    parameters["name"] = planName;
    PageRef ref { this, m_alive };
    HVNetworkHelper::requestTocuhPlanSaveWithParameters(parameters,
        [ref, model, planName](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json&) {
            if (!success)
                return;
            // Both names must change: the model's name fills the rename dialog next time, and the
            // plan is what the cell is set up from. This is done before the page check because the
            // captured model is valid even if the page has gone.
            model->name = planName;
            if (model->plan())
                model->plan()->name = planName;
            auto* page = ref.lock();
            if (!page)
                return;
            // The row is searched for again because inserts and deletions may have moved it since
            // the request. If it is no longer listed, there is no cell to refresh.
            const auto found = std::find(page->m_dataSource.begin(), page->m_dataSource.end(), model);
            if (found != page->m_dataSource.end())
                page->m_collectionView->reloadItemsAtIndexPaths(
                    { { 0, static_cast<size_t>(found - page->m_dataSource.begin()) } });
        });
}

// Plans saved from the tools' settings pages.

void HVContinuousTouchHomeView::touchPointAddNew(const std::shared_ptr<HVPointTouchPlan>& plan)
{
    insertNewPlan(plan, kHomeTypeClicker);
}

void HVContinuousTouchHomeView::recordPointAddNew(const std::shared_ptr<HVPointTouchPlan>& plan)
{
    insertNewPlan(plan, kHomeTypeRecording);
}

// Puts a newly saved plan at the top of the list without asking the server again. A null plan is
// ignored. The model's id, name and type are filled in by hand, and a plan without a name gets an
// empty one.
void HVContinuousTouchHomeView::insertNewPlan(const std::shared_ptr<HVPointTouchPlan>& plan, const char* type)
{
    if (!plan)
        return;
    auto model = std::make_shared<HVTouchPlanListModel>();
    // COMPAT: the record keeps a copy, as every record does; an update of the
    // saved plan object then finds no row here.
    model->setPlan(plan);
    model->id = plan->planID;
    model->name = plan->name.value_or("");
    model->type = type;
    m_dataSource.insert(m_dataSource.begin(), model);
    m_videoView->setHidden(true);
    m_collectionView->setHidden(false);
    // A full reload is needed because the insert moves the other rows down by one: the cell built
    // for item 0 now belongs to item 1, and its blocks must capture the new index path.
    m_collectionView->reloadData();
}

void HVContinuousTouchHomeView::recordPointUpdate(const std::shared_ptr<HVPointTouchPlan>& plan)
{
    if (!plan)
        return;
    for (size_t index = 0; index < m_dataSource.size(); ++index) {
        // Compares objects, not ids, so a row matches only if its model returns this very plan.
        // The search stops at the first match.
        if (m_dataSource[index]->plan() != plan)
            continue;
        PageRef ref { this, m_alive };
        // The reload runs in a later turn of the main loop. The page may be gone or the list
        // shorter by then, hence both checks before the index is used.
        foundation::dispatchMainAsync([ref, index] {
            auto* page = ref.lock();
            if (page && index < page->m_dataSource.size())
                page->m_collectionView->reloadItemsAtIndexPaths({ { 0, index } });
        });
        return;
    }
}

// The list.

size_t HVContinuousTouchHomeView::numberOfItemsInSection(ui::CollectionView&, size_t)
{
    return m_dataSource.size();
}

// Sets up one row. The static cast relies on setUpUI() having registered HVTouchPlanListCell under
// this identifier. The blocks keep the index path given here, which is why changes that move rows
// must end in a reload.
std::shared_ptr<ui::CollectionViewCell> HVContinuousTouchHomeView::cellForItemAtIndexPath(
    ui::CollectionView& collectionView, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<HVTouchPlanListCell>(
        collectionView.dequeueReusableCell(HVTouchPlanListCell::kReuseIdentifier, indexPath));
    if (!cell)
        return nullptr;
    const auto model = modelAt(indexPath);
    cell->setupCellData(model ? model->plan() : nullptr);
    PageRef ref { this, m_alive };
    cell->runBlock = [ref, indexPath] {
        auto* page = ref.lock();
        if (!page)
            return;
        // The mode is read when the block runs, not when the cell is built, so the same block
        // deletes in delete mode and runs the plan otherwise.
        if (page->isEditting())
            page->deletePlanWithIndexPath(indexPath);
        else
            page->runPlanWithIndexPath(indexPath);
    };
    cell->renameBlock = [ref, indexPath] {
        if (auto* page = ref.lock())
            page->showRenameAlertView(indexPath);
    };
    // The cell's look, unlike its run block, is fixed here, so setEditting() has to reload the
    // list after switching modes.
    cell->setupEditting(m_editting);
    return cell;
}
