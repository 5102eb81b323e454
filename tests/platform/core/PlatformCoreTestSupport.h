#pragma once

#include "platform/core/HVGlobal.h"
#include "platform/core/HVNotification.h"
#include "platform/core/HVUserDefault.h"

#include "os/foundation/Sandbox.h"
#include "os/foundation/UserDefaults.h"
#include "os/ui/ImageLoader.h"
#include "os/ui/Screen.h"
#include "support/ScopedTempDir.h"

#include <memory>

namespace platformtest {

// An empty sandbox home with the SDK's user defaults in it, and the SDK's
// singletons put back afterwards.
class SandboxScope {
public:
    SandboxScope()
    {
        foundation::setHomeDirectory(m_home.path());
        m_defaults = std::make_unique<foundation::UserDefaults>(kSuite);
        HVUserDefault::setDefaultsForTesting(m_defaults.get());
    }
    ~SandboxScope()
    {
        HVUserDefault::setDefaultsForTesting(nullptr);
        HVGlobal::resetForTesting();
        HVNotification::resetForTesting();
        // Pictures the test loaded may still be on their way into the
        // sandbox's disk cache, which goes next.
        ui::ImageLoader::finishSharedDiskWork();
        foundation::setHomeDirectory("");
    }
    SandboxScope(const SandboxScope&) = delete;
    SandboxScope& operator=(const SandboxScope&) = delete;

    // The defaults' file, as written.
    std::string defaultsFile() const { return m_home / ("Library/Preferences/" + std::string(kSuite) + ".json"); }
    const std::string& home() const { return m_home.path(); }

    static constexpr const char* kSuite = "com.hovane.test";

private:
    testsupport::ScopedTempDir m_home { "platform-home" };
    std::unique_ptr<foundation::UserDefaults> m_defaults;
};

// The main screen at a size and scale for one test.
class ScreenScope {
public:
    ScreenScope(ui::Size size, double scale)
        : m_size(ui::Screen::mainScreen().bounds().size)
        , m_scale(ui::Screen::mainScreen().scale())
    {
        ui::Screen::mainScreen().setBounds(size);
        ui::Screen::mainScreen().setScale(scale);
    }
    ~ScreenScope()
    {
        ui::Screen::mainScreen().setBounds(m_size);
        ui::Screen::mainScreen().setScale(m_scale);
    }
    ScreenScope(const ScreenScope&) = delete;
    ScreenScope& operator=(const ScreenScope&) = delete;

private:
    ui::Size m_size;
    double m_scale;
};

} // namespace platformtest
