#pragma once

#include <cstdint>
#include <string_view>

namespace ostrel {

// The device's system version ("16.4.1") packed as (major << 24) +
// (minor << 16) + patch; missing parts count 0. Read once and kept. Any
// thread.
[[nodiscard]] uint32_t systemVersionNumber();

// Forgets the kept system version so that the next call reads it again. For
// tests that change the device's version.
void resetSystemVersionNumberForTesting();

// The processor architecture the engine reports to games.
[[nodiscard]] std::string_view cpuArchitecture();

// True when the app's provisioning profile (bundle resource "embedded" of type
// "mobileprovision") grants the entitlement "get-task-allow", as development
// builds do; false without a profile or the entitlement. Reads the file on
// every call. Any thread.
[[nodiscard]] bool isDevelopmentSigned();

} // namespace ostrel
