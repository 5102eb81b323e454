#pragma once

// The native functions behind `ostrel_native`, one per entry of
// CoreObject::functionTable(), grouped by the file that defines them. Each
// takes the call's arguments and returns its script result (never null: the
// undefined value where the function has no result). Main thread only.
// Private to CoreObject*.cpp.

#include "engine/script/ScriptArguments.h"

namespace ostrel::coreobject {

using Result = JSValueRef;

// The script's undefined value, for functions without a result.
Result undefined(const ScriptArguments& arguments);
// Logs "OstrelNative::<name>" at ERROR: the function's service is not there.
Result unsupported(const ScriptArguments& arguments, const char* name);

// CoreObjectSystem.cpp: device and system facts, logging, clipboard, screen.
Result getUserAgent(const ScriptArguments&);
Result getPlatform(const ScriptArguments&);
Result getSystemInfo(const ScriptArguments&);
Result getVersion(const ScriptArguments&);
Result loglevel(const ScriptArguments&);
Result reload(const ScriptArguments&);
Result alert(const ScriptArguments&);
Result enableConsole(const ScriptArguments&);
Result setKeepScreenOn(const ScriptArguments&);
Result getBatteryInfo(const ScriptArguments&);
Result setClipboardData(const ScriptArguments&);
Result getClipboardData(const ScriptArguments&);
Result onNetworkStatusChange(const ScriptArguments&);
Result getNetworkType(const ScriptArguments&);
Result setScreenBrightness(const ScriptArguments&);
Result getScreenBrightness(const ScriptArguments&);
Result startSensor(const ScriptArguments&);
Result stopSensor(const ScriptArguments&);
Result vibrate(const ScriptArguments&);
Result btoa_atob(const ScriptArguments&);
Result getOption(const ScriptArguments&);
Result setFrameRate(const ScriptArguments&);
Result log(const ScriptArguments&);
Result sendInfoToPlugin(const ScriptArguments&);
Result capability(const ScriptArguments&);
Result sendFpsLog(const ScriptArguments&);

// CoreObjectScript.cpp: the script engine, timers and the clock.
Result require(const ScriptArguments&);
Result requireSource(const ScriptArguments&);
Result gc(const ScriptArguments&);
Result uncaughtPromise(const ScriptArguments&);
Result addTimer(const ScriptArguments&);
Result removeTimer(const ScriptArguments&);
Result performanceNow(const ScriptArguments&);

// CoreObjectStage.cpp: window and canvas metrics, canvases, images, fonts and
// the native display list.
Result getWindowInnerWidth(const ScriptArguments&);
Result getWindowInnerHeight(const ScriptArguments&);
Result setCanvasStyleLeft(const ScriptArguments&);
Result setCanvasStyleTop(const ScriptArguments&);
Result setCanvasStyleWidth(const ScriptArguments&);
Result setCanvasStyleHeight(const ScriptArguments&);
Result getCanvasStyleTop(const ScriptArguments&);
Result getCanvasStyleLeft(const ScriptArguments&);
Result getCanvasStyleWidth(const ScriptArguments&);
Result getCanvasStyleHeight(const ScriptArguments&);
Result setCanvasStyleTransform(const ScriptArguments&);
Result getDevicePixelRatio(const ScriptArguments&);
Result createCanvas(const ScriptArguments&);
Result getContext(const ScriptArguments&);
Result nrSetCanvasScaleFactor(const ScriptArguments&);
Result nrInit(const ScriptArguments&);
Result nrSetRenderMode(const ScriptArguments&);
Result nrResize(const ScriptArguments&);
Result nrUpdate(const ScriptArguments&);
Result nrUpdateCallbackList(const ScriptArguments&);
Result nrRender(const ScriptArguments&);
Result nrRenderDisplayObject(const ScriptArguments&);
Result nrRenderDisplayObject2(const ScriptArguments&);
Result nrSendTextFieldData(const ScriptArguments&);
Result nrLocalToGlobal(const ScriptArguments&);
Result nrGlobalToLocal(const ScriptArguments&);
Result nrGetPixels(const ScriptArguments&);
Result nrActiveBuffer(const ScriptArguments&);
Result nrSetCustomFont(const ScriptArguments&);
Result nrGetTextFieldWidth(const ScriptArguments&);
Result nrGetTextFieldHeight(const ScriptArguments&);
Result nrGetTextWidth(const ScriptArguments&);
Result nrGetTextHeight(const ScriptArguments&);
Result toDataUrl(const ScriptArguments&);
Result saveToFile(const ScriptArguments&);
Result gameLoadFont(const ScriptArguments&);
Result getTextHeight(const ScriptArguments&);

// CoreObjectStorage.cpp: packages, localStorage and sessionStorage.
Result loadArchive(const ScriptArguments&);
Result localStorageGetItemKeyList(const ScriptArguments&);
Result localStorageSetItem(const ScriptArguments&);
Result localStorageGetItem(const ScriptArguments&);
Result localStorageRemoveItem(const ScriptArguments&);
Result localStorageClear(const ScriptArguments&);
Result sessionStorageSetItem(const ScriptArguments&);
Result sessionStorageGetItem(const ScriptArguments&);
Result sessionStorageRemoveItem(const ScriptArguments&);
Result sessionStorageClear(const ScriptArguments&);

// CoreObjectNetwork.cpp: HTTP requests, local copies of URLs and URL
// resolution.
Result loadResource(const ScriptArguments&);
Result loadResourceSync(const ScriptArguments&);
Result httpRequest(const ScriptArguments&);
Result abortNetworkTask(const ScriptArguments&);
Result readResource(const ScriptArguments&);
Result resolveUrl(const ScriptArguments&);
Result setCanvasStyleTurn(const ScriptArguments&);

} // namespace ostrel::coreobject
