#pragma once

#include <functional>
#include <string>

// The game's blocks, handed to the SDK at its entry and kept by the panel
// controller. Called on the main thread.

// A login ended: the alt account that enters the game, as login time, user
// name and sign.
using HVLoginCallBack = std::function<void(const std::string& loginTime, const std::string& userName,
    const std::string& sign)>;
// The player was signed out, with a code and a message.
using HVSignoutCallBack = std::function<void(long code, const std::string& msg)>;
// A payment ended: code (1 paid), message and the platform's order number.
using HVPayCallBack = std::function<void(long code, const std::string& msg, const std::string& orderNumber)>;
