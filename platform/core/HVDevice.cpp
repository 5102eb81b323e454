/*
 * Forwards device facts from the system layer, and works out the screen's size in pixels.
 */
#include "platform/core/HVDevice.h"

#include "os/foundation/Device.h"
#include "os/ui/Screen.h"

std::string HVDevice::machine()
{
    return foundation::Device::current().machine();
}

std::string HVDevice::systemName()
{
    return foundation::Device::current().systemName();
}

std::string HVDevice::systemVersion()
{
    return foundation::Device::current().systemVersion();
}

HVDevice::PixelSize HVDevice::screenPixelSize()
{
    const ui::Screen& screen = ui::Screen::mainScreen();
    const ui::Rect bounds = screen.bounds();
    // Bounds are in points, so the scale converts them: 390 by 844 at scale 3 gives 1170 by 2532.
    return { bounds.size.width * screen.scale(), bounds.size.height * screen.scale() };
}
