#pragma once

#include <string>

// Device strings of the platform SDK. Class methods only; any thread but
// screenPixelSize, which reads the main screen (main thread).
class HVDevice {
public:
    // The hardware model code ("iPhone15,2"). COMPAT: read from the device
    // facts, since uname on Linux names the CPU, not the phone.
    static std::string machine();
    static std::string systemName();
    static std::string systemVersion();

    struct PixelSize {
        double width = 0;
        double height = 0;
    };
    // The main screen's bounds size times its scale.
    static PixelSize screenPixelSize();
};
