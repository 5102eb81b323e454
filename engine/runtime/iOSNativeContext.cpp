#include "engine/runtime/iOSNativeContext.h"

#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/SerialQueue.h"

#include <filesystem>
#include <system_error>

namespace ostrel {

ViewFrame rotatedStageFrame(float screenWidth, float screenHeight)
{
    const float w = screenWidth;
    const float h = screenHeight;
    if (w <= 0 || h <= 0)
        return {};
    if (w < h) {
        const float height = w * w / h;
        return {0, (h - height) / 2, w, height};
    }
    const float width = h * h / w;
    return {(w - width) / 2, 0, width, h};
}

iOSNativeContext::iOSNativeContext(ScreenContextFactory factory)
    : NativeContext(std::move(factory))
{
}

iOSNativeContext::~iOSNativeContext()
{
    // The platform members go first; the queue finishes the blocks it still
    // holds before it is joined.
    m_gameViewHost = nullptr;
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
    // The box follows the main screen, not the view's current size.
    if (!m_gameViewHost)
        return;
    const ViewFrame screen = m_gameViewHost->mainScreenBounds();
    m_gameViewHost->setGameViewFrame(rotatedStageFrame(screen.width, screen.height));
}

} // namespace ostrel
