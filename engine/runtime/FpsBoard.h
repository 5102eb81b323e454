#pragma once

#include "engine/runtime/FpsLog.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ui {
class Label;
class View;
struct Color;
}

namespace ostrel {

class NativeContext;

// The FPS board: an overlay in the top-left corner of the game view with the
// measured frame rates and the draw calls of the last frame, the engine
// version, and the FPS log of recent messages under them. At most one board
// exists in the process; the root view creates it and the player destroys
// it. The frame tick calls update() once per frame, which also makes the
// one-time "@ostrelGameStarted" report whether or not a board exists.
//
// Thread: main thread only.
class DARIzuduRaz {
public:
    // The host interface told once per process of the first measured frame
    // rate.
    static constexpr const char* kGameStartedInterface = "@ostrelGameStarted";

    // When enabled, makes a board over `superView` and makes it the process's
    // board, replacing (and removing from the screen) an earlier one. When not
    // enabled, an existing board is destroyed, so the switch can turn the
    // board off again.
    static void initWithEnabled(bool enabled, ui::View& superView);
    // The per-frame update: the game-started report, then the board's labels
    // and log.
    static void update(NativeContext& context);
    // Removes the board's views and drops it; nothing without a board.
    static void destroy();
    // Tints both labels green when the native display list starts.
    static void onNativeRenderInitialized();
    // Queues a line in the board's log; nothing for a null text or without a
    // board.
    static void sendFpsLog(const char* text, int type);
    // The process's board, or null. Not owned.
    static DARIzuduRaz* current();
    // Lets the next update make the game-started report again. Tests only.
    static void resetGameStartedForTesting();

    // Adds the two labels and the log to `superView`, sized for its height.
    explicit DARIzuduRaz(ui::View& superView);
    ~DARIzuduRaz();
    DARIzuduRaz(const DARIzuduRaz&) = delete;
    DARIzuduRaz& operator=(const DARIzuduRaz&) = delete;

    // Shows the rates and draw calls; nothing when all three are unchanged.
    // A negative native rate (outside debug mode) is left out of the text.
    void updateFPS(int nativeFPS, int jsFPS, int drawcall);
    void setBackgroundColor(const ui::Color& color);
    // Removes both labels and the log's label from the superview.
    void removeAllViews();

    const ui::Label& fpsLabel() const { return *m_fpsLabel; }
    const ui::Label& versionLabel() const { return *m_versionLabel; }
    FPSLog& fpsLog() { return *m_fpsLog; }
    float textSize() const { return m_textSize; }

private:
    std::unique_ptr<FPSLog> m_fpsLog;
    std::shared_ptr<ui::Label> m_versionLabel;
    std::shared_ptr<ui::Label> m_fpsLabel;
    ui::View* m_superView = nullptr;
    int32_t m_nativeFPS = 0;
    int32_t m_jsFPS = 0;
    int32_t m_drawcall = 0;
    float m_textSize = 12;
};

// Sends a line to the board's log with a line break appended. The script
// function sendFpsLog, the script engine's error reports and the network's
// failures use it. Main thread.
void sendFpsLogToBoard(const std::string& text, int type);

} // namespace ostrel
