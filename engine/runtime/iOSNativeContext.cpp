#include "engine/runtime/iOSNativeContext.h"

#include "engine/base/Log.h"
#include "engine/base/StageMetrics.h"
#include "engine/script/ScriptObject.h"
#include "engine/files/FileUtils.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/SerialQueue.h"

#include <filesystem>
#include <system_error>

namespace ostrel {

iOSNativeContext::iOSNativeContext(ScreenContextFactory factory)
    : NativeContext(std::move(factory))
{
}

iOSNativeContext::~iOSNativeContext()
{
    // The platform members go first; the queue finishes the blocks it still
    // holds before it is joined.
    m_scriptThreadQueue.reset();
    m_player = nullptr;
}

bool iOSNativeContext::start()
{
    if (!screenContext()) {
        logMessage(kLogError, "NativeContext: no screen GL context, the runtime cannot start");
        return false;
    }
    detectDebugMode();
    createScriptEngine();
    m_scriptThreadQueue = std::make_unique<foundation::SerialQueue>(kScriptThreadQueueName);
    // The text input is made here once its service exists.
    if (!NativeContext::start())
        return false;
    return true;
}

void iOSNativeContext::detectDebugMode()
{
    const std::string documents = foundation::documentsDirectory();
    std::error_code error;
    if (!std::filesystem::is_directory(documents + "/" + kDebugMarkerFolder, error))
        return;
    setLogExternalCalls(true);
    setLogLevel(kLogDebug);
    FileUtils::shared().setWorkDirectory(documents + "/games");
    logMessage(kLogWarning, "debug mode : true");
}

void iOSNativeContext::fitRotatedStage(int32_t, int32_t)
{
    // The turned picture shows where the page placed it, inside the whole
    // view, as a browser's window keeps its size while a page turns its
    // canvas: the view stays as it is, and the page hears of the refit as a
    // resize to the view's own size. Only a change of the turn is told, so a
    // page that sets its turn again from its resize listener hears no more.
    const int32_t turns = stageQuarterTurns();
    if (turns == m_fittedQuarterTurns)
        return;
    m_fittedQuarterTurns = turns;
    if (ScriptObject* core = coreObject())
        core->callMethodWithInts("onResize", stageViewWidth(), stageViewHeight());
}

} // namespace ostrel
