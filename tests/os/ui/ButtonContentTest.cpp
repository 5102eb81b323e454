#include "os/ui/Button.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ui {
namespace {

std::shared_ptr<const Image> solid(int width, int height, const Color& color)
{
    return Image::imageWithColor(color, {static_cast<double>(width), static_cast<double>(height)});
}

// The insets a caller sets to put the image above the title with a gap of
// spacing between them: the title moves down by half the image's height
// plus half the gap and left by half the image's width, the image the
// opposite way by the title's.
void placeImageAbove(Button& button, Size image, Size title, double spacing)
{
    button.setTitleEdgeInsets({0, -image.width, -(image.height + spacing), 0});
    button.setImageEdgeInsets({-(title.height + spacing), 0, 0, -title.width});
}

// The same for an image left of the title, each moved outwards by spacing.
void spreadImageLeft(Button& button, double spacing)
{
    button.setTitleEdgeInsets({0, spacing, 0, -spacing});
    button.setImageEdgeInsets({0, -spacing, 0, spacing});
}

class ButtonContent : public ::testing::Test {
protected:
    ButtonContent()
    {
        button->setImage(*solid(20, 20, Color::blueColor()));
        button->setTitle("Go");
        button->setTitleFont(Font::systemFont(15));
    }

    Rect content() const { return button->bounds(); }
    Rect imageRect() const { return button->imageRectForContentRect(content()); }
    Rect titleRect() const { return button->titleRectForContentRect(content()); }
    // The title's size alone on one line.
    Size titleSize() const
    {
        Button alone;
        alone.setTitle(button->title());
        alone.setTitleFont(button->titleFont());
        return alone.titleRectForContentRect({0, 0, 1000, 1000}).size;
    }

    test::ScreenScope screen {{200, 100}, 1};
    std::shared_ptr<Button> button = std::make_shared<Button>(Rect(0, 0, 120, 80));
};

TEST_F(ButtonContent, AlignmentsPlaceTheImageAndTitleTogether)
{
    const double title = titleSize().width;
    ASSERT_GT(title, 10);
    struct Case {
        const char* name;
        ContentHorizontalAlignment across;
        ContentVerticalAlignment down;
        Rect image;
        double titleX;
    };
    const double pairLeft = (120 - 20 - title) / 2;
    const std::vector<Case> cases = {
        {"centred", ContentHorizontalAlignment::Center, ContentVerticalAlignment::Center, {pairLeft, 30, 20, 20},
            pairLeft + 20},
        {"left and top", ContentHorizontalAlignment::Left, ContentVerticalAlignment::Top, {0, 0, 20, 20}, 20},
        {"right and bottom", ContentHorizontalAlignment::Right, ContentVerticalAlignment::Bottom,
            {100 - title, 60, 20, 20}, 120 - title},
        // Filling stretches the image over the room the title leaves.
        {"fill", ContentHorizontalAlignment::Fill, ContentVerticalAlignment::Fill, {0, 0, 120 - title, 80},
            120 - title},
    };
    for (const Case& row : cases) {
        button->setContentHorizontalAlignment(row.across);
        button->setContentVerticalAlignment(row.down);
        const Rect image = imageRect();
        EXPECT_NEAR(image.minX(), row.image.minX(), 0.01) << row.name;
        EXPECT_NEAR(image.minY(), row.image.minY(), 0.01) << row.name;
        EXPECT_NEAR(image.width(), row.image.width(), 0.01) << row.name;
        EXPECT_NEAR(image.height(), row.image.height(), 0.01) << row.name;
        EXPECT_NEAR(titleRect().minX(), row.titleX, 0.01) << row.name;
    }
}

TEST_F(ButtonContent, EdgeInsetsMoveEachElementWithinItsRoom)
{
    const Size title = titleSize();

    // Left alignment: an element starts at its room's left inset.
    button->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
    button->setImageEdgeInsets({0, 10, 0, 0});
    button->setTitleEdgeInsets({0, 15, 0, 0});
    EXPECT_NEAR(imageRect().minX(), 10, 0.01);
    EXPECT_NEAR(titleRect().minX(), 35, 0.01);

    // Centred: spreading by 5 opens a gap of 10 between the two.
    button->setContentHorizontalAlignment(ContentHorizontalAlignment::Center);
    spreadImageLeft(*button, 5);
    EXPECT_NEAR(titleRect().minX() - imageRect().maxX(), 10, 0.01);
    EXPECT_NEAR((imageRect().minX() + titleRect().maxX()) / 2, 60, 0.01);

    // The image above the title: both centred across, 4 apart down, the
    // pair centred down.
    placeImageAbove(*button, {20, 20}, title, 4);
    EXPECT_NEAR(imageRect().midX(), 60, 0.01);
    EXPECT_NEAR(titleRect().midX(), 60, 0.01);
    EXPECT_NEAR(titleRect().width(), title.width, 0.01) << "the title keeps its width";
    EXPECT_NEAR(titleRect().minY() - imageRect().maxY(), 4, 0.01);
    EXPECT_NEAR((imageRect().minY() + titleRect().maxY()) / 2, 40, 0.01);

    // Insets that are not numbers are refused.
    button->setImageEdgeInsets({NAN, 0, 0, 0});
    EXPECT_EQ(button->imageEdgeInsets(), (EdgeInsets {-(title.height + 4), 0, 0, -title.width}));
}

TEST_F(ButtonContent, DrawsWhereItsRectsSay)
{
    auto window = std::make_shared<Window>(Rect(0, 0, 200, 100));
    window->setBackgroundColor(Color::whiteColor());
    window->addSubview(button);
    button->setTitleColor(Color::redColor());
    placeImageAbove(*button, {20, 20}, titleSize(), 4);
    const Rect image = imageRect();
    const Rect title = titleRect();
    const Surface picture = window->snapshot(1);

    EXPECT_TRUE(test::colorNear(picture.pixelAt(static_cast<int>(image.midX()), static_cast<int>(image.midY())),
        Color::blueColor()));
    int redInTitle = 0, redElsewhere = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 120; ++x) {
            const Color c = picture.pixelAt(x, y);
            if (c.red < 0.9 || c.green > 0.6)
                continue;
            const bool inside = x >= title.minX() - 1 && x <= title.maxX() + 1 && y >= title.minY() - 1
                && y <= title.maxY() + 1;
            ++(inside ? redInTitle : redElsewhere);
        }
    }
    EXPECT_GT(redInTitle, 20);
    EXPECT_EQ(redElsewhere, 0);
}

// A button sized to fit its image and title, the two spread apart by their
// insets (a check box and its label), shows the image's left part and the
// title's end beyond its frame, unless it clips to its bounds.
TEST_F(ButtonContent, ContentMovedPastTheEdgesShowsWholeUnlessClipped)
{
    auto window = std::make_shared<Window>(Rect(0, 0, 200, 100));
    window->setBackgroundColor(Color::whiteColor());
    button->setTitle("今日不再提醒");
    button->setTitleColor(Color::redColor());
    spreadImageLeft(*button, 4);
    const Size fitted = button->sizeThatFits({});
    button->setFrame(Rect(20, 30, fitted.width, fitted.height));
    window->addSubview(button);
    // Red ink right of the frame, blue left of it.
    const auto outside = [&](const Surface& picture) {
        int blue = 0, red = 0;
        for (int y = 30; y < 30 + static_cast<int>(fitted.height); ++y) {
            for (int x = 16; x < 20; ++x)
                blue += test::colorNear(picture.pixelAt(x, y), Color::blueColor());
            for (int x = 20 + static_cast<int>(fitted.width); x < 24 + static_cast<int>(fitted.width); ++x) {
                const Color c = picture.pixelAt(x, y);
                red += c.red > 0.9 && c.green < 0.6;
            }
        }
        return std::pair { blue, red };
    };
    const auto [blue, red] = outside(window->snapshot(1));
    EXPECT_GE(blue, 4 * 19) << "the image's left strip";
    EXPECT_GT(red, 0) << "the end of the title";

    button->setClipsToBounds(true);
    EXPECT_EQ(outside(window->snapshot(1)), (std::pair { 0, 0 }));
}

TEST_F(ButtonContent, TitleLinesStackUpToTheLimit)
{
    button->setImage(Image(0, 0, {}, 1));
    button->setTitle("客\n服");
    button->setTitleFont(Font::systemFont(12));
    const double line = 12 * TextLayout::kLineHeightFactor;
    struct Case {
        int lines;
        double height;
    };
    for (const Case& row : std::vector<Case> {{1, line}, {2, 2 * line}, {0, 2 * line}}) {
        button->setTitleNumberOfLines(row.lines);
        EXPECT_NEAR(titleRect().height(), row.height, 0.01) << row.lines;
        EXPECT_NEAR(titleRect().midY(), 40, 0.01) << row.lines;
        EXPECT_EQ(button->sizeThatFits({}).height, std::ceil(row.height)) << row.lines;
    }
    // Two lines as wide as one character each.
    EXPECT_LT(titleRect().width(), 14);
}

TEST_F(ButtonContent, TooWideTitleShrinksDownToTheMinimumScaleThenTruncates)
{
    button->setImage(Image(0, 0, {}, 1));
    button->setTitle("A title far too long for the button");
    button->setTitleFont(Font::systemFont(20));
    const double natural = titleSize().width;
    ASSERT_GT(natural, 240);
    const double line = 20 * TextLayout::kLineHeightFactor;
    struct Case {
        const char* name;
        bool adjusts;
        double minimumScale;
        double height;
    };
    const std::vector<Case> cases = {
        {"no shrinking", false, 0, line},
        {"shrinks as far as it needs", true, 0, line * 120 / natural},
        {"shrinks to the limit", true, 0.8, 0.8 * line},
    };
    for (const Case& row : cases) {
        button->setTitleAdjustsFontSizeToFitWidth(row.adjusts);
        button->setTitleMinimumScaleFactor(row.minimumScale);
        EXPECT_NEAR(titleRect().height(), row.height, 0.05) << row.name;
        EXPECT_LE(titleRect().width(), 120.01) << row.name;
        EXPECT_GT(titleRect().width(), 100) << row.name;
    }
}

} // namespace
} // namespace ui
