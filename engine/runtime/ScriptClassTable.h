#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <span>

#include "engine/script/ScriptBinding.h"

namespace ostrel {

// One registration on the script's `ostrel_native` object: a bound class whose
// constructor goes there, or an installer for a namespace object (such as
// "fs"). A slot with neither is a class the engine does not bind yet; it keeps
// its place so that the order never changes.
struct ScriptClassSlot {
    const char* name;
    const ScriptClass* scriptClass = nullptr;
    void (*install)(JSContextRef context, JSObjectRef target) = nullptr;
    // Browser modes only: skipped in the mini-game mode (runtime mode 1).
    bool browserModesOnly = false;
};

// Every registration, in the fixed order in which the engine makes them.
// Parent classes come before their children.
[[nodiscard]] std::span<const ScriptClassSlot> scriptClassSlots();

// Registers the slots on `target` (the `ostrel_native` object) in order,
// skipping the browser-only ones in runtime mode 1. Main thread.
void registerScriptClasses(JSContextRef context, JSObjectRef target, int runtimeMode);

// The native functions of the `ostrel_native` object.
[[nodiscard]] std::span<const ScriptFunctionEntry> coreFunctionTable();

} // namespace ostrel
