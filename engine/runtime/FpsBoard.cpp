/*
 * Shows frame rates, the draw-call count and the runtime version in labels on a given view, and
 * reports once that the game has started presenting frames. The single board, held by board(), is
 * made by initWithEnabled() and dropped by destroy(). Each update() samples the counters, sends
 * the start report if it is due, and then refreshes the board if there is one, so the report does
 * not depend on a board.
 */
#include "engine/runtime/FpsBoard.h"

#include "engine/base/RuntimeOptions.h"
#include "engine/render/gl/GLCalls.h"
#include "engine/runtime/ExternalInterface.h"
#include "engine/runtime/NativeContext.h"
#include "engine/runtime/RuntimeVersion.h"
#include "os/ui/Label.h"

namespace ostrel {
namespace {

constexpr int kDefaultLogTime = 30;

std::unique_ptr<DARIzuduRaz>& board()
{
    static std::unique_ptr<DARIzuduRaz> instance;
    return instance;
}

// Kept apart from the board and left set by destroy(), so a board made anew does not cause a
// second report.
bool g_gameStartedReported = false;

std::shared_ptr<ui::Label> makeLabel(const ui::Rect& frame, float textSize, int lines)
{
    auto label = std::make_shared<ui::Label>(frame);
    label->setTextColor(ui::Color::whiteColor());
    label->setBackgroundColor(ui::Color::redColor().withAlpha(0.25));
    label->setFont(ui::Font::systemFont(textSize));
    label->setNumberOfLines(lines);
    return label;
}

std::string versionText()
{
    if (hasOption("ostrel.frameworkVersion"))
        return std::string("[") + kRuntimeVersion + "][" + getOptionString("ostrel.frameworkVersion") + "]";
    return std::string("[") + kRuntimeVersion + "." + kRuntimeBuild + kRuntimeBuildSuffix + "]";
}

} // namespace

void DARIzuduRaz::initWithEnabled(bool enabled, ui::View& superView)
{
    // Comes before the test, so passing false takes an existing board down.
    destroy();
    if (enabled)
        board() = std::make_unique<DARIzuduRaz>(superView);
}

void DARIzuduRaz::update(NativeContext& context)
{
    const int nativeFPS = context.logsExternalCalls() ? context.frameCounter().fps() : -1;
    const int jsFPS = context.presentCounter().fps();
    if (jsFPS >= 1 && !g_gameStartedReported) {
        // Set before dispatch(), whose notification observers run synchronously and could enter
        // update() again. A name without a handler at this point still uses up the report, so the
        // handler has to be registered earlier.
        g_gameStartedReported = true;
        ExternalInterface::dispatch(kGameStartedInterface, std::to_string(nativeFPS));
    }
    // Looked up after dispatch(), so a board that an observer has just destroyed is not touched.
    if (DARIzuduRaz* current = board().get()) {
        current->updateFPS(nativeFPS, jsFPS, static_cast<int>(lastFrameDrawCalls()));
        current->m_fpsLog->update(context.frameDelta());
    }
}

void DARIzuduRaz::destroy()
{
    if (!board())
        return;
    // The defaulted destructor does not call this, so the views are detached before the reset.
    board()->removeAllViews();
    board().reset();
}

void DARIzuduRaz::onNativeRenderInitialized()
{
    if (board())
        board()->setBackgroundColor(ui::Color::greenColor().withAlpha(0.25));
}

void DARIzuduRaz::sendFpsLog(const char* text, int type)
{
    if (text && board())
        board()->m_fpsLog->sendLog(text, type);
}

DARIzuduRaz* DARIzuduRaz::current()
{
    return board().get();
}

void DARIzuduRaz::resetGameStartedForTesting()
{
    g_gameStartedReported = false;
}

DARIzuduRaz::DARIzuduRaz(ui::View& superView)
    : m_superView(&superView)
{
    int rowHeight = 15;
    float labelWidth = 150;
    const int height = static_cast<int>(superView.bounds().height());
    // Rows scale below 450 and meet the fixed size there, as 450 / 30 = 15. A height of 300 gives
    // rows of 10, text size 7.5 and width 100.
    if (height < 450) {
        rowHeight = height / 30;
        m_textSize = static_cast<float>(rowHeight) * 0.75f;
        labelWidth = static_cast<float>(rowHeight) * 10;
    }
    m_fpsLabel = makeLabel(ui::Rect(0, 0, labelWidth, 2.0 * rowHeight), m_textSize, 2);
    m_fpsLabel->setText("FPS: 0\nDraw: 0");
    superView.addSubview(m_fpsLabel);
    m_versionLabel = makeLabel(ui::Rect(0, 2.0 * rowHeight, labelWidth, rowHeight), m_textSize, 1);
    m_versionLabel->setText(versionText());
    superView.addSubview(m_versionLabel);
    m_fpsLog = std::make_unique<FPSLog>(superView, m_textSize, 3.0f * static_cast<float>(rowHeight),
        getOptionInt("fps.logTime", kDefaultLogTime));
}

DARIzuduRaz::~DARIzuduRaz() = default;

void DARIzuduRaz::updateFPS(int nativeFPS, int jsFPS, int drawcall)
{
    if (nativeFPS == m_nativeFPS && jsFPS == m_jsFPS && drawcall == m_drawcall)
        return;
    std::string text = "FPS: ";
    // Rates of 60 and 30 read "FPS: 60 / 30"; the -1 that update() passes when calls are not
    // logged leaves "FPS: 30".
    if (nativeFPS >= 0)
        text += std::to_string(nativeFPS) + " / ";
    text += std::to_string(jsFPS) + "\nDraw: " + std::to_string(drawcall);
    ui::Color color = ui::Color::orangeColor();
    // The order of the tests matters: 60 against 20 is white although the second test holds too,
    // 40 against 20 is yellow, and 30 against 30 stays orange.
    if (nativeFPS >= 58)
        color = ui::Color::whiteColor();
    else if (nativeFPS > jsFPS)
        color = ui::Color::yellowColor();
    m_fpsLabel->setText(text);
    m_fpsLabel->setTextColor(color);
    m_nativeFPS = nativeFPS;
    m_jsFPS = jsFPS;
    m_drawcall = drawcall;
}

void DARIzuduRaz::setBackgroundColor(const ui::Color& color)
{
    m_fpsLabel->setBackgroundColor(color);
    m_versionLabel->setBackgroundColor(color);
}

void DARIzuduRaz::removeAllViews()
{
    m_fpsLabel->removeFromSuperview();
    m_versionLabel->removeFromSuperview();
    // The log's label goes too, so a destroyed board leaves nothing on screen.
    m_fpsLog->removeAllViews();
}

void sendFpsLogToBoard(const std::string& text, int type)
{
    // c_str() points into this local, which therefore has to live until the call returns.
    const std::string line = text + "\n";
    DARIzuduRaz::sendFpsLog(line.c_str(), type);
}

} // namespace ostrel
