/*
 * Checks how a text field shows and hides the views at its two sides, and how it colours its caret
 * and placeholder. The fixture puts a 200 by 40 field ten points down in a white window and keeps
 * a green left and a blue right view for a test to attach. Tests change a mode or the editing
 * state, then read superviews, frames, the editing rectangle or snapshot pixels. Being first
 * responder is what counts as editing here, so a view shown unless editing needs the field to
 * resign first.
 */
#include "os/ui/TextField.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {
namespace {

class TextFieldSideViews : public ::testing::Test {
protected:
    TextFieldSideViews()
    {
        window->setBackgroundColor(Color::whiteColor());
        window->addSubview(field);
        left->setBackgroundColor(Color::greenColor());
        right->setBackgroundColor(Color::blueColor());
    }
    // Tests may end while the field is still editing; resigning here keeps it from staying first
    // responder into the next test.
    ~TextFieldSideViews() override { field->resignFirstResponder(); }

    // A side view counts as shown when it is a direct subview of the field, so hiding is expected
    // to detach it and not merely to make it invisible.
    bool shown(const std::shared_ptr<View>& view) const { return view->superview() == field.get(); }

    // Declared first, so it is set up before the window and torn down after it.
    test::ScreenScope screen {{200, 60}, 1};
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect {0, 0, 200, 60});
    std::shared_ptr<TextField> field = std::make_shared<TextField>(Rect {0, 10, 200, 40});
    std::shared_ptr<View> left = std::make_shared<View>(Rect {0, 0, 20, 30});
    std::shared_ptr<View> right = std::make_shared<View>(Rect {0, 0, 30, 20});
};

TEST_F(TextFieldSideViews, ModesShowTheViewsBeforeAndWhileEditing)
{
    struct Case {
        TextFieldViewMode mode;
        bool before;
        bool during;
    };
    const std::vector<Case> cases = {
        {TextFieldViewMode::Never, false, false},
        {TextFieldViewMode::WhileEditing, false, true},
        {TextFieldViewMode::UnlessEditing, true, false},
        {TextFieldViewMode::Always, true, true},
    };
    field->setLeftView(left);
    field->setRightView(right);
    for (const Case& row : cases) {
        const int mode = static_cast<int>(row.mode);
        field->setLeftViewMode(row.mode);
        field->setRightViewMode(row.mode);
        EXPECT_EQ(shown(left), row.before) << mode;
        EXPECT_EQ(shown(right), row.before) << mode;
        ASSERT_TRUE(field->becomeFirstResponder());
        EXPECT_EQ(shown(left), row.during) << mode;
        EXPECT_EQ(shown(right), row.during) << mode;
        // Ends editing so that the next row's "before" checks start from an idle field.
        field->resignFirstResponder();
        EXPECT_EQ(shown(right), row.before) << mode << " after editing";
    }
}

TEST_F(TextFieldSideViews, ShownViewsSitAtTheSidesAndNarrowTheEditingRect)
{
    const Rect bounds = field->bounds();
    // An inset of 7 on each side: 200 - 7 - 7 = 186.
    EXPECT_EQ(field->editingRectForBounds(bounds), Rect(7, 0, 186, 40)) << "no views: the plain side insets";

    field->setLeftView(left);
    field->setRightView(right);
    field->setLeftViewMode(TextFieldViewMode::Always);
    field->setRightViewMode(TextFieldViewMode::UnlessEditing);
    // Views keep their size and are centred vertically: (40 - 30) / 2 = 5 here, (40 - 20) / 2 = 10
    // for the right one, whose x is 200 - 30 = 170.
    EXPECT_EQ(left->frame(), Rect(0, 5, 20, 30));
    EXPECT_EQ(right->frame(), Rect(170, 10, 30, 20));
    // A shown view takes the place of the inset on its side: the text runs from 20 to 170, which
    // is 150 wide.
    EXPECT_EQ(field->editingRectForBounds(bounds), Rect(20, 0, 150, 40));

    // The right view, shown unless editing, goes while the field edits and
    // gives its room back to the text; the picture shows the same.
    field->setText("x");
    EXPECT_TRUE(test::colorNear(window->snapshot(1).pixelAt(185, 30), Color::blueColor()));
    ASSERT_TRUE(field->becomeFirstResponder());
    // Without the right view its side falls back to the plain inset: 200 - 20 - 7 = 173.
    EXPECT_EQ(field->editingRectForBounds(bounds), Rect(20, 0, 173, 40));
    const Surface editing = window->snapshot(1);
    EXPECT_TRUE(test::colorNear(editing.pixelAt(185, 30), Color::whiteColor()));
    EXPECT_TRUE(test::colorNear(editing.pixelAt(10, 30), Color::greenColor()));

    // A new left view replaces the old one in the field.
    auto other = std::make_shared<View>(Rect {0, 0, 10, 10});
    field->setLeftView(other);
    EXPECT_EQ(left->superview(), nullptr);
    EXPECT_TRUE(shown(other));
    // Growing the field moves the views at the next layout.
    field->resignFirstResponder();
    // The right edge moves from 200 to 180, so the right view goes to 180 - 30 = 150; it is back
    // in the field because editing ended first.
    field->setFrame({0, 10, 180, 40});
    window->layoutIfNeeded();
    EXPECT_EQ(right->frame(), Rect(150, 10, 30, 20));
}

TEST_F(TextFieldSideViews, CaretTakesTheTintAndTheAttributedPlaceholderItsColours)
{
    AttributedString placeholder("WW", Color::redColor());
    // This run carries no colour of its own, so it must fall back to the placeholder colour.
    placeholder.append("WW");
    field->setAttributedPlaceholder(placeholder);
    field->setFont(Font::systemFont(20));
    EXPECT_EQ(field->placeholder(), "WWWW");

    // Red ink where the red run is, grey (placeholder colour) after it.
    const auto count = [](const Surface& picture, auto&& match) {
        int n = 0;
        for (int y = 10; y < 50; ++y)
            for (int x = 0; x < 200; ++x)
                n += match(picture.pixelAt(x, y)) ? 1 : 0;
        return n;
    };
    const auto red = [](const Color& c) { return c.red > 0.8 && c.green < 0.3 && c.blue < 0.3; };
    // The bound on red leaves out the white background; blue may differ a little more, so a
    // slightly bluish grey still matches.
    const auto grey = [](const Color& c) {
        return c.red < 0.9 && std::abs(c.red - c.green) < 0.05 && std::abs(c.green - c.blue) < 0.1;
    };
    const Surface idle = window->snapshot(1);
    EXPECT_GT(count(idle, red), 20);
    EXPECT_GT(count(idle, grey), 20);

    // Editing draws the caret in the field's tint.
    field->setTintColor(Color::greenColor());
    ASSERT_TRUE(field->becomeFirstResponder());
    const auto green = [](const Color& c) { return c.green > 0.9 && c.red < 0.2 && c.blue < 0.2; };
    EXPECT_GT(count(window->snapshot(1), green), 20);

    // A plain placeholder drops the attributes.
    field->setPlaceholder("plain");
    EXPECT_FALSE(field->attributedPlaceholder().has_value());
    EXPECT_EQ(count(window->snapshot(1), red), 0);
}

} // namespace
} // namespace ui
