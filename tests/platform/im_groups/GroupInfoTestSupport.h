#pragma once

#include "GroupPagesTestSupport.h"

#include "platform/im_groups/GroupInfoController.h"
#include "platform/im_groups/HVGroupInfoView.h"
#include "platform/im_groups/SubtitleSwitchCell.h"
#include "platform/im_groups/SubtitleTextCell.h"

#include "vendors/im/kit/GroupInfoCells.h"

#include "os/ui/Switch.h"
#include "os/ui/TableView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace grouptest {

// The group profile and its pages over more groups: besides the group pages'
// ones, "me" is a plain member of the player groups "@USER#8" (bound to this
// game), "@USER#9" (bound to game 456, an introduction of spaces) and an
// admin of "@USER#10" (bound here), and owns the "Work" group "@USER#11".
// "@USER#7" (owned by "me", listed last) has the members m2 (an empty name
// card), m3 (admin, name card "管理三"), m4 (neither name card nor
// nickname), m5 (nickname "阿五") and m6; m3 and m5 joined in 2020, the
// others this year.
class GroupInfoTest : public GroupPagesTest {
protected:
    void SetUp() override
    {
        GroupPagesTest::SetUp();
        if (HasFatalFailure())
            return;
        // The platform's system notices reach the members as the IM
        // service's group REST custom data, as in the stand-in program.
        std::weak_ptr<standin::ImService> weakIm = im->sharedService();
        service->setGroupCustomDataPush([weakIm](const std::string& groupId, const std::string& data, const std::string&) {
            auto service = weakIm.lock();
            return service && service->groupControl("groupCustomData", { { "groupID", groupId }, { "data", data } });
        });
    }
    void TearDown() override
    {
        service->setGroupCustomDataPush(nullptr);
        GroupPagesTest::TearDown();
    }

    nlohmann::json scenario() const override
    {
        nlohmann::json base = imScenario();
        const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
            foundation::clock().wallNow().time_since_epoch()).count();
        const std::string bound123 = R"({"bindGameId":"123","bindGameName":"游戏"})";
        base["profiles"]["m4"] = { { "nickName", "" } };
        base["profiles"]["m5"] = { { "nickName", "阿五" } };
        base["groups"]["@USER#7"]["members"] = nlohmann::json::array({
            { { "userID", "m2" }, { "nameCard", "" }, { "joinTime", now - 60 } },
            { { "userID", "m3" }, { "role", 300 }, { "nameCard", "管理三" }, { "joinTime", 1580000000 } },
            { { "userID", "m4" }, { "joinTime", now - 60 } },
            { { "userID", "m5" }, { "joinTime", 1580000000 } }, { { "userID", "m6" }, { "joinTime", now - 60 } } });
        base["groups"]["@USER#8"] = { { "owner", "owner" }, { "groupName", "绑定群" },
            { "customInfo", { { "groupdata", bound123 } } }, { "members", { { { "userID", "me" } } } } };
        base["groups"]["@USER#9"] = { { "owner", "owner" }, { "groupName", "别的游戏" }, { "introduction", "   " },
            { "customInfo", { { "groupdata", R"({"bindGameId":"456"})" } } },
            { "members", { { { "userID", "me" } } } } };
        base["groups"]["@USER#10"] = { { "owner", "owner" }, { "groupName", "管理群" },
            { "customInfo", { { "groupdata", bound123 } } },
            { "members", { { { "userID", "me" }, { "role", 300 } }, { { "userID", "x1" }, { "role", 300 } },
                             { { "userID", "x2" } } } } };
        base["groups"]["@USER#11"] = { { "owner", "me" }, { "groupName", "工作群" }, { "groupType", "Work" } };
        return base;
    }

    // Runs the main loop until done: replies from the loopback servers come
    // in real time, animations and the IM client's timers on the manual
    // clock, so both move; the bound lies far above any real wait.
    bool settleUntil(const std::function<bool()>& done)
    {
        for (int step = 0; step < 1000 && !done(); ++step) {
            foundation::RunLoop::main().runUntil(done, std::chrono::milliseconds(20));
            if (!done())
                settle(std::chrono::milliseconds(20));
        }
        return done();
    }

    // The sheet's button of the identifier inside a page; null when none.
    static std::shared_ptr<ui::View> sheetButtonIn(ui::View& page, const std::string& identifier)
    {
        for (const auto& view : page.subviews()) {
            if (view->accessibilityIdentifier() == identifier)
                return view;
            if (auto found = sheetButtonIn(*view, identifier))
                return found;
        }
        return nullptr;
    }
    // Presses the sheet's "确定" as its button: a toast window an earlier
    // test left may still lie over the bottom of the screen.
    static bool tapSheetConfirm(ui::View& page)
    {
        auto confirm = std::dynamic_pointer_cast<ui::Button>(sheetButtonIn(page, "groupSheet.confirm"));
        if (confirm)
            confirm->sendTouchUpInside();
        return confirm != nullptr;
    }

    // The profile page of a group on the host view, loaded.
    std::shared_ptr<HVGroupInfoView> openProfile(const std::string& groupId)
    {
        auto page = std::make_shared<HVGroupInfoView>(host->bounds());
        host->addSubview(page);
        page->setGroupId(groupId);
        page->layoutIfNeeded();
        waitLoaded(*page->infoController());
        return page;
    }
    void waitLoaded(GroupInfoController& controller)
    {
        EXPECT_TRUE(settleUntil([&] { return !controller.isLoading(); }));
        settle(std::chrono::milliseconds(300));
    }

    // The rows of each section as their titles, a switch row with "+on" or
    // "+off" and "(disabled)".
    static std::vector<std::vector<std::string>> rowsOf(const GroupInfoController& controller)
    {
        std::vector<std::vector<std::string>> sections;
        for (const auto& section : controller.data()) {
            std::vector<std::string> rows;
            for (const auto& row : section) {
                if (std::dynamic_pointer_cast<vendors::im::ProfileCardCellData>(row))
                    rows.push_back("card");
                else if (auto text = std::dynamic_pointer_cast<vendors::im::TextCellData>(row))
                    rows.push_back(text->key);
                else if (auto subtitle = std::dynamic_pointer_cast<SubtitleTextCellData>(row))
                    rows.push_back(subtitle->key.value());
                else if (auto toggle = std::dynamic_pointer_cast<SubtitleSwitchCellData>(row))
                    rows.push_back(toggle->title + (toggle->on ? "+on" : "+off") + (toggle->switchEnable ? "" : "(disabled)"));
                else if (auto plain = std::dynamic_pointer_cast<vendors::im::SwitchCellData>(row))
                    rows.push_back(plain->title + (plain->on ? "+on" : "+off"));
                else if (auto button = std::dynamic_pointer_cast<vendors::im::ButtonCellData>(row))
                    rows.push_back(button->title);
                else
                    rows.push_back("members");
            }
            sections.push_back(rows);
        }
        return sections;
    }

    // The shown cell of the row titled so, scrolled into sight.
    static std::shared_ptr<ui::View> cellTitled(GroupInfoController& controller, const std::string& title)
    {
        const auto sections = rowsOf(controller);
        for (size_t section = 0; section < sections.size(); ++section) {
            for (size_t row = 0; row < sections[section].size(); ++row) {
                if (!sections[section][row].starts_with(title))
                    continue;
                ui::TableView& table = *controller.tableView();
                table.scrollToRowAtIndexPath({ section, row }, ui::TableViewScrollPosition::Middle, false);
                table.layoutIfNeeded();
                return table.visibleCell({ section, row });
            }
        }
        return nullptr;
    }
    // The switch of the row titled so.
    static std::shared_ptr<ui::Switch> switchOf(GroupInfoController& controller, const std::string& title)
    {
        auto cell = cellTitled(controller, title);
        if (auto subtitled = std::dynamic_pointer_cast<SubtitleSwitchCell>(cell))
            return subtitled->switcher();
        if (auto plain = std::dynamic_pointer_cast<vendors::im::SwitchCell>(cell))
            return plain->switcher();
        return nullptr;
    }
};

} // namespace grouptest
