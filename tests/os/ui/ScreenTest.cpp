/*
 * Sets brightness inside and outside its range and reads back the clamped value.
 */
#include "os/ui/Screen.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ui {
namespace {

TEST(ScreenTest, BrightnessStaysWithinZeroAndOne)
{
    struct Row {
        float set;
        float expected;
    };
    // Rows share one screen, so NaN arrives while brightness is already 1.
    const Row rows[] = { { 0.3f, 0.3f }, { -1.0f, 0.0f }, { 7.0f, 1.0f }, { 1.0f, 1.0f }, { std::nanf(""), 1.0f } };
    Screen screen;
    EXPECT_FLOAT_EQ(screen.brightness(), 0.5f);
    for (const Row& row : rows) {
        screen.setBrightness(row.set);
        EXPECT_FLOAT_EQ(screen.brightness(), row.expected) << row.set;
    }
}

} // namespace
} // namespace ui
