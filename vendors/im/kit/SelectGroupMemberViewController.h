#pragma once

#include "vendors/im/V2TIMListeners.h"

#include "os/ui/TableView.h"
#include "os/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class Button;
class Label;
}

namespace vendors::im {

class V2TIMManager;

// A user as the kit's pickers hand them on.
struct ImKitUserModel {
    std::string userId;
    std::string name;
    std::string avatar;
};

// Which extra row a member picker starts with: none, or (AtAll, the mention
// style) a row for all members whose user id is the IM SDK's mention-all id.
enum class SelectMemberOptionalStyle { None = 0, AtAll = 1 };

// The kit's group-member picker: a title bar (cancel, the title, done with
// the number chosen) over the members of a group, each shown by name card,
// else nickname, else user id, the logged-in user left out, in the order the
// IM SDK lists them. Tapping rows chooses and unchooses them; done hands the
// chosen users, in the order they were chosen, to the finished block and
// closes the picker, cancel only closes it. Closing takes the picker off its
// parent controller and its view out of its superview. A read of the
// members that failed (the IM link away as the picker opened) is made again
// once the client is connected again. Main thread.
class SelectGroupMemberViewController final : public ui::ViewController,
                                              private ui::TableViewDataSource,
                                              private ui::TableViewDelegate,
                                              private V2TIMSDKListener {
public:
    static constexpr double kBarHeight = 44;
    static constexpr double kRowHeight = 50;

    // The client outlives the picker; the app's is the shared one.
    explicit SelectGroupMemberViewController(V2TIMManager& manager);
    SelectGroupMemberViewController();
    ~SelectGroupMemberViewController() override;

    void setGroupId(const std::string& groupId) { m_groupId = groupId; }
    const std::string& groupId() const { return m_groupId; }
    void setName(const std::string& name) { m_name = name; }
    void setOptionalStyle(SelectMemberOptionalStyle style) { m_style = style; }
    using Finished = std::function<void(const std::vector<ImKitUserModel>& users)>;
    void setSelectedFinished(Finished finished) { m_finished = std::move(finished); }

    // The rows offered and those chosen, in order.
    const std::vector<ImKitUserModel>& members() const { return m_members; }
    const std::vector<ImKitUserModel>& selected() const { return m_selected; }
    ui::TableView* tableView() const { return m_table.get(); }
    // The bar's buttons, for the page's tests and automation.
    ui::Button* doneButton() const { return m_done.get(); }
    ui::Button* cancelButton() const { return m_cancel.get(); }

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    size_t numberOfRowsInSection(ui::TableView&, size_t) override { return m_members.size(); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;
    void onConnectSuccess() override;

    // Places the bar's buttons and the list for the view's size.
    void layoutBarAndList();
    // Starts the list over: the mention-all row when offered, then the
    // members from the first page.
    void reloadMembers();
    void loadMembers(uint64_t nextSeq);
    void updateDoneTitle();
    void finish(bool chosen);

    V2TIMManager& m_manager;
    std::string m_groupId;
    std::string m_name;
    SelectMemberOptionalStyle m_style = SelectMemberOptionalStyle::None;
    Finished m_finished;
    std::vector<ImKitUserModel> m_members;
    std::vector<ImKitUserModel> m_selected;
    // Set when a page of members could not be read; the list is read again
    // from the start once the client is connected again.
    bool m_loadFailed = false;
    bool m_listening = false;
    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<ui::Button> m_done;
    std::shared_ptr<ui::Button> m_cancel;
    std::shared_ptr<ui::Label> m_title;
    // Lets member pages that come back late know the picker is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vendors::im
