#pragma once

#include "platform/core/HVBaseView.h"

#include "os/ui/CollectionView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class HVContinuousVideoView;
class HVPointTouchPlan;
class HVTouchPlanListModel;
class HVTouchToolWindow;
namespace ui {
class Button;
class Label;
class PopupPresenter;
class TextField;
}

// The auto-clicker's panel page ("连点器"): the player's plans for this game
// as the platform keeps them (page 1 of the list), each to run, rename or, in
// delete mode, delete; "创建录屏" opens the recorder for a new recording and
// "创建连点" a new point plan; the settings centre behind the top bar's icon.
// While there are no plans, the tutorial video stands in the list's place.
// Plans saved from the tool windows' settings pages reach the page through
// their notifications. Made with std::make_shared; it fetches the list and
// the tool settings once, as it is made. Main thread.
class HVContinuousTouchHomeView : public HVBaseView,
                                  public ui::CollectionViewDataSource,
                                  public ui::CollectionViewDelegate {
public:
    // How a point plan is opened: the plan's settings page pushed on the
    // panel (which stays hidden) and the point window made over the screen,
    // held by the manager and shown with the plan. That is what happens by
    // default; tests put their own in place (null puts the default back).
    using PointToolOpener = std::function<void(const std::shared_ptr<HVPointTouchPlan>& plan)>;
    static void setPointToolOpener(PointToolOpener opener);
    // The settings page of the plan the open point window runs; null without
    // one. Replaceable as above.
    using PointPlanSettingPageMaker = std::function<std::shared_ptr<HVBaseView>(const std::shared_ptr<HVTouchToolWindow>&)>;
    static void setPointPlanSettingPageMaker(PointPlanSettingPageMaker maker);
    // The pages the user page opens for the touch tools, bottom first: a new
    // home page, and above it the running point plan's settings page while a
    // point window is open.
    static std::vector<std::shared_ptr<HVBaseView>> touchToolPages();

    HVContinuousTouchHomeView();
    ~HVContinuousTouchHomeView() override;

    const std::vector<std::shared_ptr<HVTouchPlanListModel>>& dataSource() const { return m_dataSource; }
    int64_t page() const { return m_page; }
    bool isEditting() const { return m_editting; }

    void viewWillDisAppear() override;
    void backEvent();
    void settingButtonEvent();
    // "创建连点": a new point plan with one default point.
    void touchButtonEvent();
    // "创建录屏": the recorder on its start bar.
    void recordButotnEvent();
    void deleteButtonEventWithSender();
    // A row's run button: a point plan opens the point window, a recorded
    // plan the recorder ready to replay; a row without a plan (or of another
    // type) starts nothing.
    void runPlanWithIndexPath(const ui::IndexPath& indexPath);
    // Asks, then deletes the row on the server and from the list.
    void deletePlanWithIndexPath(const ui::IndexPath& indexPath);
    // The rename dialog of the row; nothing for a row without a plan.
    void showRenameAlertView(const ui::IndexPath& indexPath);

    // The list request: page 1 replaces the rows (a load-more would append
    // them); the completion says whether the reply held a list.
    void requestTouchPlanListWithLoadMore(bool loadMore, std::function<void(bool)> completion);
    // Deletes the record's plan; the completion runs only after a success.
    void requestDeletePlanWithListModel(const std::shared_ptr<HVTouchPlanListModel>& model,
        std::function<void(bool)> completion);
    // Saves the record's plan again under the new name.
    void requestUpdateNameWithListModel(const std::shared_ptr<HVTouchPlanListModel>& model, const std::string& planName);

    // The notification handlers, each with the saved plan.
    void touchPointAddNew(const std::shared_ptr<HVPointTouchPlan>& plan);
    void recordPointAddNew(const std::shared_ptr<HVPointTouchPlan>& plan);
    void recordPointUpdate(const std::shared_ptr<HVPointTouchPlan>& plan);

    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }
    const std::shared_ptr<HVContinuousVideoView>& videoView() const { return m_videoView; }
    const std::shared_ptr<ui::Button>& recordButotn() const { return m_recordButotn; }
    const std::shared_ptr<ui::Button>& touchButotn() const { return m_touchButotn; }
    const std::shared_ptr<ui::Button>& deleteButotn() const { return m_deleteButotn; }
    const std::shared_ptr<ui::Button>& settingButotn() const { return m_settingButotn; }
    // The rename dialog's field and its "%lu/15" counter while it is open.
    std::shared_ptr<ui::TextField> renameTextField() const { return m_renameField.lock(); }
    std::shared_ptr<ui::Label> renameCounterLabel() const { return m_renameCounter.lock(); }

    // The list.
    size_t numberOfItemsInSection(ui::CollectionView& collectionView, size_t section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& collectionView,
        const ui::IndexPath& indexPath) override;

    void layoutSubviews() override;

private:
    struct PageRef;

    void setUpUI();
    void loadInitData();
    void registerNotifications();
    void showFirstLoad();
    void setEditting(bool editting);
    void openToolWindowSpace();
    void insertNewPlan(const std::shared_ptr<HVPointTouchPlan>& plan, const char* type);
    void removeDeletedModel(const std::shared_ptr<HVTouchPlanListModel>& model);
    void confirmRename(const std::shared_ptr<HVTouchPlanListModel>& model, const std::string& name);
    void renameTextChanged(ui::TextField& field);
    std::shared_ptr<HVTouchPlanListModel> modelAt(const ui::IndexPath& indexPath) const;

    std::vector<std::shared_ptr<HVTouchPlanListModel>> m_dataSource;
    int64_t m_page = 1;
    bool m_editting = false;
    double m_collectionViewBottom = 0;
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Button> m_settingButotn;
    std::shared_ptr<ui::Button> m_deleteButotn;
    std::shared_ptr<ui::Button> m_recordButotn;
    std::shared_ptr<ui::Button> m_touchButotn;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::shared_ptr<HVContinuousVideoView> m_videoView;
    std::weak_ptr<ui::TextField> m_renameField;
    std::weak_ptr<ui::Label> m_renameCounter;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
