/*
 * Sets a level and state while monitoring is off, expects them to read as Unknown and -1, then
 * switches monitoring on and expects the stored values.
 */
#include "os/ui/DeviceBattery.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

TEST(DeviceBatteryTest, ReadingsAreUnknownUntilMonitoringIsOn)
{
    DeviceBattery battery;
    battery.setLevel(0.25f);
    battery.setState(BatteryState::Charging);
    EXPECT_EQ(battery.state(), BatteryState::Unknown);
    EXPECT_FLOAT_EQ(battery.level(), -1.0f);

    battery.setMonitoringEnabled(true);
    EXPECT_EQ(battery.state(), BatteryState::Charging);
    EXPECT_FLOAT_EQ(battery.level(), 0.25f);
}

} // namespace
} // namespace ui
