/*
 * Checks the registry that maps page names to makers: what a lookup returns after a maker is
 * installed, replaced, removed or was never there. The registry is static, so it is emptied before
 * and after each test.
 */
#include "platform/core/HVBaseView.h"
#include "platform/core/HVLogManager.h"
#include "platform/core/HVPageRoute.h"

#include "os/foundation/SystemLog.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class HVPageRouteTest : public ::testing::Test {
protected:
    void SetUp() override { HVPageRoute::reset(); }
    void TearDown() override
    {
        HVPageRoute::reset();
        // The log switch is also shared, and one test turns it on.
        HVLogManager::setLogEnable(false);
    }
};

TEST_F(HVPageRouteTest, AnInstalledMakerGivesANewPageOfItsNameOnly)
{
    int made = 0;
    HVPageRoute::install(HVPageName::BindPhone, [&made] {
        ++made;
        return std::make_shared<HVBaseView>();
    });
    auto first = HVPageRoute::makePage(HVPageName::BindPhone);
    auto second = HVPageRoute::makePage(HVPageName::BindPhone);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    // The maker runs on each call and its page is not kept, so two lookups give two objects and a
    // count of 2.
    EXPECT_NE(first, second);
    EXPECT_EQ(made, 2);
    EXPECT_FALSE(HVPageRoute::makePage(HVPageName::ResetPassword));

    // Installing again replaces the maker; an empty one removes it.
    auto fixed = std::make_shared<HVBaseView>();
    // Returning one fixed object lets the next check tell the new maker from the old one, which
    // would build another page.
    HVPageRoute::install(HVPageName::BindPhone, [fixed] { return fixed; });
    EXPECT_EQ(HVPageRoute::makePage(HVPageName::BindPhone), fixed);
    HVPageRoute::install(HVPageName::BindPhone, nullptr);
    EXPECT_FALSE(HVPageRoute::makePage(HVPageName::BindPhone));
}

TEST_F(HVPageRouteTest, AMissingMakerLogsALineAndOpensNothing)
{
    HVLogManager::setLogEnable(true);
    foundation::SystemLogCapture log;
    EXPECT_FALSE(HVPageRoute::makePage(HVPageName::AccountManagement));
    EXPECT_TRUE(log.contains("account management")) << (log.lines().empty() ? "" : log.lines().front());

    // A maker that gives nothing counts as missing.
    log.clear();
    HVPageRoute::install(HVPageName::RealNameStatus, [] { return std::shared_ptr<HVBaseView>(); });
    EXPECT_FALSE(HVPageRoute::makePage(HVPageName::RealNameStatus));
    EXPECT_TRUE(log.contains("real-name status"));
}

} // namespace
