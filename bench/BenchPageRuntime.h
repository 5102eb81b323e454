#pragma once

// A runtime of the engine in the benchmark's process with a page of
// bench/pages as its entry page, driven frame by frame as the player's
// ticker drives it.

#include "BenchFrameSink.h"
#include "BenchPageServer.h"
#include "BenchScript.h"
#include "engine/base/Log.h"
#include "engine/base/RuntimeOptions.h"
#include "engine/base/StageMetrics.h"
#include "engine/files/FileUtils.h"
#include "engine/render/gl/GLContext.h"
#include "engine/render/gl/ScreenGLContext.h"
#include "engine/runtime/BuiltinScripts.h"
#include "engine/runtime/NativeContext.h"
#include "engine/runtime/iOSNativeContext.h"
#include "engine/script/ScriptObject.h"
#include "os/foundation/Sandbox.h"
#include "os/gl/Drawable.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <time.h>
#include <unistd.h>

namespace bench {

// CPU seconds the calling thread has used.
inline double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A started runtime with the built-in browser scripts and a page of
// bench/pages loaded as the game's entry page from a loopback server; the
// page's benchmark object (`object`) is set up and ready. With a screen
// size the runtime draws to a screen of that size (the page's first canvas
// is the screen's, as in the player); without, it has none.
class PageRuntime {
public:
    PageRuntime(const char* pagePath, const std::string& pageName, const std::string& object, int screenWidth = 0,
        int screenHeight = 0)
        : m_server(pagePath)
    {
        ostrel::setLogLevel(ostrel::kLogWarning);
        // No sound device is needed.
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        m_home = std::filesystem::temp_directory_path() / ("ostrel-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_home / "work");
        foundation::setHomeDirectory(m_home.string());
        ostrel::FileUtils::shared().setWorkDirectory((m_home / "work").string());
        ostrel::NativeContext::setBuiltinScriptSource(&m_scripts);
        m_context = std::make_unique<ostrel::iOSNativeContext>();
        if (!m_context->screenContext() || !m_context->start()) {
            m_error = "the runtime did not start (no GL?)";
            return;
        }
        if (screenWidth > 0 && screenHeight > 0) {
            auto* screen = dynamic_cast<ostrel::ScreenGLContext*>(m_context->screenContext());
            if (!screen || !screen->setDrawable(gl::Drawable { screenWidth, screenHeight, &m_sink })) {
                m_error = "no screen to draw on";
                return;
            }
            // The view's size, as the player gives it after the start: the
            // screen canvas's picture is drawn into that much of the screen.
            ostrel::setViewSize(static_cast<float>(screenWidth), static_cast<float>(screenHeight), 1);
        }
        // The player's way in: the runtime downloads the page and runs its
        // script; "#manual" keeps the page from measuring by itself.
        if (m_server.port() == 0) {
            m_error = "cannot serve ";
            m_error += pagePath;
            return;
        }
        ostrel::setOption("Entry", "http://127.0.0.1:" + std::to_string(m_server.port()) + "/" + pageName + "#manual");
        m_context->launchGame();
        if (!waitFor("typeof " + object + " === 'object'")) {
            m_error = "the page did not load from ";
            m_error += pagePath;
            return;
        }
        eval(object + ".setup();");
        if (!waitFor(object + ".ready"))
            m_error = "the page did not get ready";
    }

    ~PageRuntime()
    {
        m_context.reset();
        ostrel::NativeContext::setBuiltinScriptSource(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_home, ignored);
    }

    const std::string& error() const { return m_error; }

    std::string eval(const std::string& source) { return evalScript(*m_context, source); }

    // Runs frames and the main queue until the script condition holds; false
    // after ten seconds without it.
    bool waitFor(const std::string& condition)
    {
        return waitForScript(*m_context, condition, [this] { frame(); });
    }

    // One frame the way the player's ticker runs it.
    void frame()
    {
        ostrel::GLContext* screen = m_context->screenContext();
        screen->makeCurrent();
        m_context->beginFrame();
        if (m_context->tick(1.0f / 60)) {
            screen->swapBuffers();
            ostrel::ScriptObject::advanceFrame();
        }
    }

private:
    PageServer m_server;
    HeadlessFrameSink m_sink;
    std::filesystem::path m_home;
    ostrel::BuiltinScripts m_scripts;
    std::unique_ptr<ostrel::iOSNativeContext> m_context;
    std::string m_error;
};

// The program's one page runtime, made at its first use. main lets it go
// (releaseProgramPageRuntime) before the program exits: torn down among the
// static objects at exit, after GL and the script engine have begun their own
// teardown, it corrupted the heap.
inline std::unique_ptr<PageRuntime>& programPageRuntimeSlot()
{
    static std::unique_ptr<PageRuntime> instance;
    return instance;
}

inline PageRuntime& programPageRuntime(const char* pagePath, const char* pageName, const char* global, int width,
    int height)
{
    std::unique_ptr<PageRuntime>& instance = programPageRuntimeSlot();
    if (!instance)
        instance = std::make_unique<PageRuntime>(pagePath, pageName, global, width, height);
    return *instance;
}

inline void releaseProgramPageRuntime()
{
    programPageRuntimeSlot().reset();
}

} // namespace bench
