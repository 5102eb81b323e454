#include "os/ui/Slider.h"

#include "TouchTestSupport.h"
#include "UiTestSupport.h"

#include "os/ui/Image.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace ui;

// A 228-point slider at (20, 20): with the 28-point default thumb its centre
// runs from x = 34 to x = 234 on the screen, 2 points a unit of 0…100.
class SliderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window = std::make_shared<Window>(Rect(0, 0, 300, 100));
        m_slider->setFrame({ 20, 20, 228, 31 });
        m_slider->setMaximumValue(100);
        m_window->addSubview(m_slider);
        m_window->setHidden(false);
        m_slider->addValueChangedAction([this](Slider& changed) { values.push_back(changed.value()); });
    }

    void drag(Point from, std::vector<Point> moves, int64_t id)
    {
        Application::shared().sendTouch(id, TouchPhase::Began, from, 1);
        double time = 1;
        for (const Point& point : moves)
            Application::shared().sendTouch(id, TouchPhase::Moved, point, time += 0.02);
        Application::shared().sendTouch(id, TouchPhase::Ended, moves.empty() ? from : moves.back(), time + 0.02);
    }

    std::shared_ptr<Window> m_window;
    std::shared_ptr<Slider> m_slider = std::make_shared<Slider>();
    std::vector<float> values;
};

TEST_F(SliderTest, ADragOfTheThumbMovesTheValueWithTheFingerAndTellsEachChange)
{
    m_slider->setValue(50);
    EXPECT_TRUE(values.empty());
    // Grabbed 4 points right of its centre (134): the thumb keeps that
    // distance, so the finger at 179.2 puts the centre at 175.2.
    drag({ 138, 35 }, { { 160, 36 }, { 160, 50 }, { 179.2, 35 } }, 21);
    ASSERT_EQ(values.size(), 2u); // the move straight down changes nothing
    EXPECT_FLOAT_EQ(values[0], 61);
    EXPECT_FLOAT_EQ(values[1], 70.6f);
    EXPECT_FLOAT_EQ(m_slider->value(), 70.6f);

    // Past either end the value stops at the range's edge.
    drag({ 175, 35 }, { { 400, 35 }, { 420, 35 } }, 22);
    EXPECT_FLOAT_EQ(m_slider->value(), 100);
    drag({ 234, 35 }, { { -50, 35 } }, 23);
    EXPECT_FLOAT_EQ(m_slider->value(), 0);
    EXPECT_EQ(values.size(), 4u);
}

TEST_F(SliderTest, ATouchBesideTheThumbMovesNothing)
{
    m_slider->setValue(50);
    // The thumb covers 120…148; 10 points beyond still grab it, 30 do not.
    drag({ 178, 35 }, { { 200, 35 } }, 31);
    drag({ 60, 35 }, { { 20, 35 } }, 32);
    EXPECT_TRUE(values.empty());
    EXPECT_FLOAT_EQ(m_slider->value(), 50);
    drag({ 157, 35 }, { { 167, 35 } }, 33);
    EXPECT_FLOAT_EQ(m_slider->value(), 55);
}

TEST_F(SliderTest, TheRangeKeepsTheValueAndItsEndsInOrder)
{
    const struct {
        float minimum;
        float maximum;
        float value;
        float expectedMinimum;
        float expectedMaximum;
        float expectedValue;
    } rows[] = {
        { 0, 100, 37.6f, 0, 100, 37.6f },
        { 0, 100, 140, 0, 100, 100 },
        { -1, 1, -3, -1, 1, -1 },
        { 10, 5, 7, 5, 5, 5 },     // the maximum below the minimum pulls it down
        { 20, 100, 7, 20, 100, 20 },
    };
    for (const auto& row : rows) {
        Slider slider;
        slider.setMinimumValue(row.minimum);
        slider.setMaximumValue(row.maximum);
        slider.setValue(row.value);
        EXPECT_FLOAT_EQ(slider.minimumValue(), row.expectedMinimum) << row.minimum << "…" << row.maximum;
        EXPECT_FLOAT_EQ(slider.maximumValue(), row.expectedMaximum) << row.minimum << "…" << row.maximum;
        EXPECT_FLOAT_EQ(slider.value(), row.expectedValue) << row.minimum << "…" << row.maximum;
    }
    // Raising the minimum over the value takes the value along.
    m_slider->setValue(30);
    m_slider->setMinimumValue(40);
    EXPECT_FLOAT_EQ(m_slider->value(), 40);
    m_slider->setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(m_slider->value(), 40);
    EXPECT_TRUE(values.empty());
}

TEST_F(SliderTest, TheTrackShowsBothColoursAroundTheThumbImage)
{
    m_slider->setMinimumTrackTintColor(Color::rgba(1, 0, 0));
    m_slider->setMaximumTrackTintColor(Color::rgba(0, 0, 1));
    m_slider->setThumbImage(Image::imageWithColor(Color::rgba(0, 1, 0), { 20, 20 }));
    m_slider->setValue(25);
    // A 20-point thumb: the centre runs from 30 to 238, so 25 is at 82.
    EXPECT_EQ(m_slider->thumbRect(), Rect(52, 5.5, 20, 20));
    const Surface picture = m_window->snapshot(1);
    EXPECT_TRUE(test::colorNear(picture.pixelAt(45, 35), Color::rgba(1, 0, 0)));
    EXPECT_TRUE(test::colorNear(picture.pixelAt(82, 35), Color::rgba(0, 1, 0)));
    EXPECT_TRUE(test::colorNear(picture.pixelAt(82, 28), Color::rgba(0, 1, 0)));
    EXPECT_TRUE(test::colorNear(picture.pixelAt(200, 35), Color::rgba(0, 0, 1)));
    // Away from the track and the thumb the window shows through.
    EXPECT_LT(picture.pixelAt(200, 28).alpha, 0.1);
}

} // namespace
