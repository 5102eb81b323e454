/*
 * Checks that the view frame helpers replace a single value of the frame and leave the rest.
 */
#include "engine/base/PlatformUtils.h"
#include "engine/input/OstrelMultiLineEdit.h"
#include "os/ui/View.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewFrameSettersTest, EachSetterChangesOneValueAndKeepsTheOthers)
{
    ui::View view(ui::Rect(10, 20, 30, 40));
    ostrel::setViewOriginY(view, 55);
    EXPECT_EQ(view.frame(), ui::Rect(10, 55, 30, 40));
    ostrel::setViewHeight(view, 7);
    EXPECT_EQ(view.frame(), ui::Rect(10, 55, 30, 7));
}

TEST(ViewFrameSettersTest, MultiLineEditBoundKeepsItsLeftEdgeAndWidth)
{
    ostrel::OstrelMultiLineEdit edit(200, nullptr);
    edit.setFrame(ui::Rect(12, 0, 200, 30));
    // The arguments are the new top and height; x 12 and width 200 come from the frame set before.
    edit.updateBoundWithY(80, 120);
    EXPECT_EQ(edit.frame(), ui::Rect(12, 80, 200, 120));
}

} // namespace
