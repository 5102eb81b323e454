/*
 * Drives the saved-password menu through its rows, its confirmation dialog and its arrow, and
 * checks the effect on the screen, in the keychain and at the menu's owner. The fixture saves
 * accounts in the keychain, reads the names back and hands them to the menu as a shared vector,
 * which it also keeps so that a deletion can be seen there. The recording owner logs its callbacks
 * in one list, so their order can be compared as well as their content. A test has to call open()
 * first, since the menu is given its names only there.
 */
#include "platform/login/HVPasswordMenuCell.h"
#include "platform/login/HVPasswordMenuView.h"

#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVKeychainHelper.h"

#include "../usercenter/PanelTestSupport.h"

#include "os/ui/Automation.h"

namespace platformtest {
namespace {

using namespace std::chrono_literals;

// Writes what the menu tells its owner as "close" and "select:<name>".
class RecordingOwner : public HVPasswordMenuViewDelegate {
public:
    void passwordMenuViewDidSelectedAccount(HVPasswordMenuView&, const std::string& account) override
    {
        calls.push_back("select:" + account);
    }
    void passwordMenuViewDidClose(HVPasswordMenuView&) override { calls.push_back("close"); }

    std::vector<std::string> calls;
};

// The menu over a portrait panel, as the account page lays it out, listing
// the accounts saved in the keychain.
class HVPasswordMenuTest : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        openPanel({ 390, 844 }, 2);
        m_menu->setDelegate(m_owner);
        m_panel->addSubview(m_menu);
    }

    // A failed ASSERT_TRUE leaves only this helper, not the test, which would then go on without a
    // list. The settling and the layout passes come last so that the rows exist before a test
    // looks for them.
    void open(const std::vector<std::pair<std::string, std::string>>& saved)
    {
        for (const auto& [account, password] : saved)
            ASSERT_TRUE(HVKeychainHelper::setPassword(password, account));
        m_accounts = std::make_shared<std::vector<std::string>>(HVKeychainHelper::accountsForPassword());
        m_menu->setAccounts(m_accounts);
        m_menu->setHidden(false);
        settle(100ms);
        m_menu->layoutIfNeeded();
        m_menu->collectionView()->layoutIfNeeded();
    }
    // Sorted, so the result does not depend on the order in which the keychain or the view search
    // lists things. Digits sort before letters, which puts "13800000000" ahead of "alice".
    std::vector<std::string> shownRows()
    {
        std::vector<std::string> rows;
        for (const auto& view : ui::Automation::findAll({ ui::ViewQuery::By::Class, "HVPasswordMenuCell" }))
            rows.push_back(static_cast<HVPasswordMenuCell&>(*view).textLabel()->text());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Gives null when no shown row carries the name. The pointer owns nothing, so the tests look a
    // row up again for each tap instead of keeping it across a deletion.
    HVPasswordMenuCell* row(const std::string& account)
    {
        for (const auto& view : ui::Automation::findAll({ ui::ViewQuery::By::Class, "HVPasswordMenuCell" })) {
            auto& cell = static_cast<HVPasswordMenuCell&>(*view);
            if (cell.textLabel()->text() == account)
                return &cell;
        }
        return nullptr;
    }

    std::shared_ptr<HVPasswordMenuView> m_menu
        = std::make_shared<HVPasswordMenuView>(ui::Rect(50, 100, HVInterfaceHelper::hv_interfaceWidth() - 100, 210));
    std::shared_ptr<RecordingOwner> m_owner = std::make_shared<RecordingOwner>();
    std::shared_ptr<std::vector<std::string>> m_accounts;
};

TEST_F(HVPasswordMenuTest, ChoosingARowHidesTheMenuThenHandsTheNameOver)
{
    open({ { "alice", "pw1" }, { "13800000000", "pw2" } });
    EXPECT_EQ(shownRows(), (std::vector<std::string> { "13800000000", "alice" }));
    ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, "alice" }));
    EXPECT_TRUE(m_menu->isHidden());
    // The exact list also fixes the order: the owner hears of the closing before it hears the
    // name.
    EXPECT_EQ(m_owner->calls, (std::vector<std::string> { "close", "select:alice" }));
}

TEST_F(HVPasswordMenuTest, DeletingAsksFirstThenRemovesTheSavedPasswordAndTheRowAndStaysOpen)
{
    open({ { "alice", "pw1" }, { "bob", "pw2" } });
    ASSERT_TRUE(row("bob"));
    row("bob")->deleteButton()->sendTouchUpInside();
    settle(500ms);
    EXPECT_TRUE(ui::Automation::isTextShown("清除账号bob"));
    ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, "取消" }));
    settle(500ms);
    // Cancelling must leave both the keychain entry and the shared list as they were.
    EXPECT_EQ(HVKeychainHelper::passwordForAccount("bob"), "pw2");
    EXPECT_EQ(m_accounts->size(), 2u);

    row("bob")->deleteButton()->sendTouchUpInside();
    settle(500ms);
    ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, "删除" }));
    settle(500ms);
    EXPECT_FALSE(HVKeychainHelper::passwordForAccount("bob"));
    EXPECT_EQ(HVKeychainHelper::passwordForAccount("alice"), "pw1");
    EXPECT_EQ(*m_accounts, std::vector<std::string> { "alice" }) << "the owner's list loses the entry";
    m_menu->collectionView()->layoutIfNeeded();
    EXPECT_EQ(shownRows(), std::vector<std::string> { "alice" });
    EXPECT_FALSE(m_menu->isHidden());
    // Unlike a choice, a deletion tells the owner nothing, neither "close" nor "select".
    EXPECT_TRUE(m_owner->calls.empty());

    // The last row goes too; the empty menu stays until its arrow closes it.
    row("alice")->deleteButton()->sendTouchUpInside();
    settle(500ms);
    ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, "删除" }));
    settle(500ms);
    m_menu->collectionView()->layoutIfNeeded();
    EXPECT_TRUE(shownRows().empty());
    EXPECT_TRUE(ui::Automation::isTextShown("选择用以下账号登录"));
    m_menu->closeButton()->sendTouchUpInside();
    EXPECT_TRUE(m_menu->isHidden());
    EXPECT_EQ(m_owner->calls, std::vector<std::string> { "close" });
}

} // namespace
} // namespace platformtest
