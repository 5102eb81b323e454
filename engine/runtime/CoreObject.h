#pragma once

#include "engine/script/ScriptBinding.h"

#include <span>
#include <string>
#include <string_view>

namespace ostrel {

class ScriptEngine;

// The native side of the script's `ostrel_native` object: the one object
// through which the built-in scripts reach the engine. The script engine puts
// the functions of functionTable() on it when it makes a script context; the
// runtime keeps the object's native representative (the holder the engine
// hands to ScriptEngineHost::setCoreObject) to call the hooks the built-in
// scripts define on it ("onTick", "launch", …).
//
// The functions themselves live in CoreObject*.cpp by concern: system and
// device facts, script and timers, stage and canvas, storage, network. A
// function that needs the runtime reaches it through the current-context
// pointer and does nothing (returning undefined, or its neutral result) when
// no runtime runs.
//
// Everything here runs on the main (script) thread.
class CoreObject {
public:
    CoreObject() = delete;

    // The 85 native functions of `ostrel_native`, in their fixed order. The
    // table lives for the life of the process.
    [[nodiscard]] static std::span<const ScriptFunctionEntry> functionTable();

    // Mounts the package named by the option "Entry" and applies its
    // "game.json": the status bar orientation (unless the option
    // "defaultOrientation" is 1) and the placeholders of the option
    // "wx.packHost". The player calls it in runtime modes 1 and 2 before the
    // runtime starts. Failures are logged and the start goes on.
    static void loadEntryPackage();

    // Runs "plugin.js" from the zip package named by the option
    // "wx.pluginPath" (when set) in `engine`. The runtime calls it in runtime
    // modes 1 and 2 right after the mini-game script has run. Failures are
    // logged and the start goes on.
    static void loadPlugin(ScriptEngine& engine);

    // The browser user agent of this device, made on first use and kept for
    // the life of the process.
    [[nodiscard]] static const std::string& userAgent();
    // The user agent of a device of that model name, kind (phone or other)
    // and system version.
    [[nodiscard]] static std::string userAgentFor(std::string_view model, bool phone, std::string_view systemVersion);

    // The compact system information JSON the scripts read at start.
    [[nodiscard]] static std::string systemInfo();

    // Base64 of a text of characters U+0000 to U+00FF (empty when the text
    // holds a character above U+00FF), or, with `encode` false, the bytes of
    // a Base64 text as those characters in UTF-8.
    [[nodiscard]] static std::string btoaAtob(std::string_view text, bool encode);

    // The brightness setScreenBrightness stores: NaN as 0, then limited to
    // 0.1..1 so that a script can never black the screen out.
    [[nodiscard]] static float clampBrightness(float value);

    // True when a disk path a script names stays within the app's own
    // folders (see the file layer's isScriptPathAllowed, which decides).
    [[nodiscard]] static bool isScriptPathAllowed(std::string_view path);

    // What the game view records about the screen the first time it lays
    // out, for the system information: the screen size in points taken in
    // portrait terms, and the cut-out inset when cut-out handling is on and
    // the screen has one. Process-wide; main thread.
    struct ScreenFacts {
        float portraitWidth = 0;
        float portraitHeight = 0;
        bool hasCutout = false;
        float cutoutSize = 0;
    };
    static void setScreenFacts(const ScreenFacts& facts);
    [[nodiscard]] static ScreenFacts screenFacts();
};

// The app's Documents folder (used by the engine's file system). Any thread.
[[nodiscard]] std::string getDocumentsPath();

} // namespace ostrel
