#include "vendors/im/kit/SelectGroupMemberViewController.h"

#include "vendors/im/V2TIMManager.h"
#include "vendors/im/kit/ImKitStrings.h"
#include "vendors/im/kit/ImKitToast.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/Screen.h"
#include "os/ui/TableViewCell.h"

#include <algorithm>

namespace vendors::im {

namespace {

constexpr const char* kMemberCellId = "SelectGroupMemberCell";
constexpr double kBarButtonWidth = 80;

// The picker's root: the bar and the list follow its size, for the picker
// is made before the page that shows it gives it its frame.
class SelectGroupMemberRootView final : public ui::View {
public:
    std::function<void()> resized;

    using ui::View::View;
    void setFrame(const ui::Rect& frame) override
    {
        const ui::Size oldSize = bounds().size;
        ui::View::setFrame(frame);
        if (resized && bounds().size != oldSize)
            resized();
    }
};

std::string memberDisplayName(const V2TIMGroupMemberFullInfo& member)
{
    if (!member.nameCard.empty())
        return member.nameCard;
    if (!member.nickName.empty())
        return member.nickName;
    return member.userID;
}

} // namespace

SelectGroupMemberViewController::SelectGroupMemberViewController(V2TIMManager& manager)
    : m_manager(manager)
{
}

SelectGroupMemberViewController::SelectGroupMemberViewController()
    : SelectGroupMemberViewController(V2TIMManager::sharedInstance())
{
}

SelectGroupMemberViewController::~SelectGroupMemberViewController()
{
    *m_alive = false;
    if (m_listening)
        m_manager.removeSDKListener(this);
}

void SelectGroupMemberViewController::loadView()
{
    auto root = std::make_shared<SelectGroupMemberRootView>(ui::Rect(ui::Point {}, ui::Screen::mainScreen().bounds().size));
    std::weak_ptr<bool> alive = m_alive;
    root->resized = [this, alive] {
        if (!alive.expired())
            layoutBarAndList();
    };
    setView(root);
}

void SelectGroupMemberViewController::viewDidLoad()
{
    const std::shared_ptr<ui::View>& root = view();
    const ImKitStrings& strings = ImKitStrings::shared();

    m_cancel = std::make_shared<ui::Button>();
    m_cancel->setTitle(strings.text("pickerCancel"));
    m_cancel->setTitleColor(ui::Color::whiteColor());
    m_cancel->addTouchUpInsideAction([this](ui::Button&) { finish(false); });
    m_title = std::make_shared<ui::Label>();
    m_title->setText(m_name);
    m_title->setTextColor(ui::Color::whiteColor());
    m_title->setTextAlignment(ui::TextAlignment::Center);
    m_done = std::make_shared<ui::Button>();
    m_done->setTitleColor(ui::Color::whiteColor());
    m_done->addTouchUpInsideAction([this](ui::Button&) { finish(true); });
    m_table = std::make_shared<ui::TableView>();
    m_table->setBackgroundColor(ui::Color::clearColor());
    m_table->registerClass<ui::TableViewCell>(kMemberCellId);
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    root->addSubview(m_table);
    root->addSubview(m_cancel);
    root->addSubview(m_title);
    root->addSubview(m_done);
    layoutBarAndList();
    updateDoneTitle();

    m_manager.addSDKListener(this);
    m_listening = true;
    reloadMembers();
}

void SelectGroupMemberViewController::reloadMembers()
{
    m_loadFailed = false;
    m_members.clear();
    if (m_style == SelectMemberOptionalStyle::AtAll)
        m_members.push_back({ kImSDK_MesssageAtALL, ImKitStrings::shared().text("mentionAll"), {} });
    m_table->reloadData();
    loadMembers(0);
}

void SelectGroupMemberViewController::onConnectSuccess()
{
    if (m_loadFailed)
        reloadMembers();
}

void SelectGroupMemberViewController::layoutBarAndList()
{
    if (!m_table)
        return;
    const ui::Rect bounds = view()->bounds();
    m_cancel->setFrame({ 0, 0, kBarButtonWidth, kBarHeight });
    m_title->setFrame({ kBarButtonWidth, 0, std::max(0.0, bounds.width() - 2 * kBarButtonWidth), kBarHeight });
    m_done->setFrame({ bounds.width() - kBarButtonWidth, 0, kBarButtonWidth, kBarHeight });
    m_table->setFrame({ 0, kBarHeight, bounds.width(), std::max(0.0, bounds.height() - kBarHeight) });
}

void SelectGroupMemberViewController::loadMembers(uint64_t nextSeq)
{
    std::weak_ptr<bool> alive = m_alive;
    m_manager.getGroupMemberList(
        m_groupId, V2TIM_GROUP_MEMBER_FILTER_ALL, nextSeq,
        [this, alive](uint64_t next, const std::vector<V2TIMGroupMemberFullInfo>& page) {
            if (alive.expired())
                return;
            const std::string self = m_manager.getLoginUser();
            for (const V2TIMGroupMemberFullInfo& member : page) {
                if (member.userID != self)
                    m_members.push_back({ member.userID, memberDisplayName(member), member.faceURL });
            }
            m_table->reloadData();
            if (next != 0)
                loadMembers(next);
        },
        [this, alive](int code, const std::string& desc) {
            ImKitToast::makeToastError(code, desc);
            if (!alive.expired())
                m_loadFailed = true;
        });
}

std::shared_ptr<ui::TableViewCell> SelectGroupMemberViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path)
{
    std::shared_ptr<ui::TableViewCell> cell = table.dequeueReusableCell(kMemberCellId, path);
    if (!cell || path.row() >= m_members.size())
        return cell;
    const ImKitUserModel& member = m_members[path.row()];
    const bool chosen = std::any_of(m_selected.begin(), m_selected.end(),
        [&](const ImKitUserModel& user) { return user.userId == member.userId; });
    // A chosen row is marked by a check before the name.
    cell->textLabel().setText((chosen ? "✓ " : "    ") + member.name);
    cell->textLabel().setTextColor(ui::Color::whiteColor());
    cell->setBackgroundColor(ui::Color::clearColor());
    return cell;
}

void SelectGroupMemberViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path)
{
    if (path.row() >= m_members.size())
        return;
    const ImKitUserModel& member = m_members[path.row()];
    const auto chosen = std::find_if(m_selected.begin(), m_selected.end(),
        [&](const ImKitUserModel& user) { return user.userId == member.userId; });
    if (chosen == m_selected.end())
        m_selected.push_back(member);
    else
        m_selected.erase(chosen);
    updateDoneTitle();
    table.reloadRowsAtIndexPaths({ path }, ui::TableViewRowAnimation::None);
}

void SelectGroupMemberViewController::updateDoneTitle()
{
    std::string title = ImKitStrings::shared().text("pickerConfirm");
    if (!m_selected.empty())
        title += "(" + std::to_string(m_selected.size()) + ")";
    m_done->setTitle(title);
    m_done->setEnabled(!m_selected.empty());
}

void SelectGroupMemberViewController::finish(bool chosen)
{
    // The block and the closing may drop the last other reference.
    std::shared_ptr<ViewController> keep = weak_from_this().lock();
    const std::vector<ImKitUserModel> users = m_selected;
    Finished finished = m_finished;
    willMoveToParentViewController(nullptr);
    if (isViewLoaded())
        view()->removeFromSuperview();
    removeFromParentViewController();
    if (chosen && finished)
        finished(users);
}

} // namespace vendors::im
