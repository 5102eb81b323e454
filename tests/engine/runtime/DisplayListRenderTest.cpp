#include "engine/runtime/DisplayListRenderTestSupport.h"

namespace ostrel::test {
namespace {

constexpr const char* kRed = "255,0,0,255";

TEST_F(DisplayListRenderTest, AScaledBitmapFillsExactlyItsRectangle)
{
    makeImage("red", 4, 4, 0xFF0000FF);
    eval("var b = add(bitmap(dataOf(red), 40, 40)); b.setX(10); b.setY(10);");
    render();
    EXPECT_EQ(countColor(kRed, 10, 10, 50, 50), std::make_pair(1600, 0));
    EXPECT_EQ(pixel(9, 9), "0,0,0,0");
}

} // namespace
} // namespace ostrel::test
