/*
 * Stack views are laid out in memory, without a window, and the frames of their arranged views are
 * compared with sums done by hand. One test shares the length equally on both axes; the other
 * keeps each view's fitting length and gives the rest to the last. Frame and settings go in first,
 * then layoutIfNeeded computes the frames.
 */
#include "os/ui/Button.h"
#include "os/ui/StackView.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ui {
namespace {

std::vector<std::shared_ptr<View>> fourButtons()
{
    std::vector<std::shared_ptr<View>> buttons;
    for (int i = 0; i < 4; ++i)
        buttons.push_back(std::make_shared<Button>());
    return buttons;
}

TEST(StackView, FillEquallyGivesEqualCellsOnEitherAxis)
{
    struct Row {
        LayoutAxis axis;
        Rect frame;
        std::vector<Rect> expected;
    };
    // Three gaps of 10 leave 300 of 330, so each cell is 75 wide and starts 85 after the one
    // before. Vertically 200 of 230 remain, giving cells of 50 every 60.
    const Row rows[] = {
        { LayoutAxis::Horizontal, { 0, 0, 330, 44 },
            { { 0, 0, 75, 44 }, { 85, 0, 75, 44 }, { 170, 0, 75, 44 }, { 255, 0, 75, 44 } } },
        { LayoutAxis::Vertical, { 0, 0, 60, 230 },
            { { 0, 0, 60, 50 }, { 0, 60, 60, 50 }, { 0, 120, 60, 50 }, { 0, 180, 60, 50 } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.axis == LayoutAxis::Horizontal ? "horizontal" : "vertical");
        StackView stack(fourButtons());
        stack.setFrame(row.frame);
        stack.setAxis(row.axis);
        stack.setDistribution(StackViewDistribution::FillEqually);
        stack.setSpacing(10);
        stack.layoutIfNeeded();
        // The loop below indexes four views, so a wrong count has to stop the test here.
        ASSERT_EQ(stack.arrangedSubviews().size(), 4u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(stack.arrangedSubviews()[i]->frame(), row.expected[i]) << "cell " << i;
    }
}

// A view that asks for a fixed size, as a label or button would for its text.
class FixedView : public View {
public:
    explicit FixedView(Size size) : m_size(size) {}
    // The offered size is ignored, so the expected frames depend on the stack's arithmetic alone.
    Size sizeThatFits(Size) const override { return m_size; }

private:
    Size m_size;
};

TEST(StackView, FillKeepsFittingLengthsSkipsHiddenViewsAndStretchesTheLast)
{
    auto first = std::make_shared<FixedView>(Size{30, 10});
    auto hidden = std::make_shared<FixedView>(Size{40, 10});
    auto removed = std::make_shared<FixedView>(Size{40, 10});
    auto last = std::make_shared<FixedView>(Size{20, 10});
    StackView stack({ first, hidden, removed, last });
    stack.setFrame({ 0, 0, 100, 20 });
    stack.setSpacing(5);
    hidden->setHidden(true);
    // Leaving the superview also takes the view out of the arrangement, with no gap left behind.
    removed->removeFromSuperview();
    stack.layoutIfNeeded();

    // The first view keeps its 30, and after a gap of 5 the last starts at 35 and stretches over
    // the remaining 65. Both take the stack's full height of 20 instead of their own 10.
    EXPECT_EQ(first->frame(), (Rect{ 0, 0, 30, 20 }));
    EXPECT_EQ(last->frame(), (Rect{ 35, 0, 65, 20 }));

    // Showing the hidden view again brings it back between the others.
    hidden->setHidden(false);
    stack.setNeedsLayout();
    stack.layoutIfNeeded();
    EXPECT_EQ(hidden->frame(), (Rect{ 35, 0, 40, 20 }));
    // 30 + 5 + 40 + 5 puts the last view at 80, where the 20 left over happen to equal its fitting
    // length.
    EXPECT_EQ(last->frame(), (Rect{ 80, 0, 20, 20 }));
}

} // namespace
} // namespace ui
