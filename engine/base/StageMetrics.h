#pragma once

#include <cstdint>
#include <functional>

namespace ostrel {

class NativeContext;

// The process-wide record that maps the game's design pixels to the view's
// pixels: view size (points and pixels), design size, the canvas's style box
// and transform, and the stage transform computed from them (scale and offset
// in view pixels). Every setter marks the record dirty and recomputes the
// stage transform.
//
// Thread: main thread only; no locks.
struct StageMetrics {
    int32_t viewWidth = 0;
    int32_t viewHeight = 0;
    int32_t viewPixelWidth = 0;
    int32_t viewPixelHeight = 0;
    int32_t designWidth = 1;
    int32_t designHeight = 1;
    int32_t styleLeft = 0;
    int32_t styleTop = 0;
    int32_t styleWidth = 0;
    int32_t styleHeight = 0;
    float styleA = 1;
    float styleB = 0;
    float styleC = 0;
    float styleD = 1;
    float styleTx = 0;
    float styleTy = 0;
    float devicePixelRatio = 1;
    float canvasScaleX = 1;
    float canvasScaleY = 1;
    float stageScaleX = 1;
    float stageScaleY = 1;
    float stageOffsetX = 0;
    float stageOffsetY = 0;
    bool dirty = false;
    bool transformActive = false;
    // Whether the page gave the style size itself; until it does the style
    // size follows the design size, as a canvas without a CSS size is shown
    // at its own size.
    bool styleWidthSet = false;
    bool styleHeightSet = false;
    // Quarter turns (0 to 3, clockwise on the screen) by which the page's
    // CSS transform turns the canvas; the style box is then the turned
    // box's place on the screen.
    int32_t styleQuarterTurns = 0;
    // The runtime context that started last; not owned.
    NativeContext* context = nullptr;
};

// The record itself, for readers that want several fields at once.
const StageMetrics& stageMetrics();

// Puts every field back to its initial value and records the context (the
// runtime does this at every start).
void resetStageMetrics(NativeContext* context);

// Recomputes the stage scale and offset when the record is dirty, then clears
// the flag. The setters call it.
void updateStageMetrics();

// The view's size: the view in points and its content scale. Pixel sizes are
// the points times the scale, truncated; the point sizes are then derived
// back from the pixels so both agree.
void setViewSize(float widthPoints, float heightPoints, float contentScale);

void setDesignWidth(int32_t width);
void setDesignHeight(int32_t height);
void setStyleLeft(int32_t left);
void setStyleTop(int32_t top);
// Store the absolute value (that of INT32_MIN as INT32_MAX).
void setStyleWidth(int32_t width);
void setStyleHeight(int32_t height);
// A scale-and-translate transform (b and c both 0) is stored and sizes the
// style box from the design size. A quarter turn sets the quarter turns
// alone; another rotation or a skew stores nothing.
void setStyleTransform(float a, float b, float c, float d, float tx, float ty);
void setCanvasScaleX(float scale);
void setCanvasScaleY(float scale);

// Quarter turns (taken modulo 4; clockwise on the screen) by which the page
// turns the screen canvas; the style box is then where the turned picture
// shows. A change asks the rotated-stage handler to fit the view.
void setStyleQuarterTurns(int32_t turns);

// Called for a rotating style transform, and for a change of the quarter
// turns, with the view's size in points. The runtime installs a handler that
// fits the host view in a later frame; with none installed the request is
// dropped. An empty function removes it.
using RotatedStageHandler = std::function<void(int32_t viewWidth, int32_t viewHeight)>;
void setRotatedStageHandler(RotatedStageHandler handler);

// Where the screen shows the screen canvas's picture, in view pixels with
// rows counted from the top. Along an axis where the page gave the canvas a
// CSS size, or a scaling transform gave it the design size scaled, the
// picture has that size and starts at the canvas's offset (left, top,
// margins, translation); along any other
// axis it fills the view less that offset on each side, so a canvas of any
// size shows whole. A turned picture fills its box turned by its quarter
// turns.
struct StagePictureRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t quarterTurns = 0;
};
StagePictureRect stagePictureRect();

int32_t stageViewWidth();
int32_t stageViewHeight();
int32_t stageViewPixelWidth();
int32_t stageViewPixelHeight();
int32_t stageDesignWidth();
int32_t stageDesignHeight();
int32_t stageStyleLeft();
int32_t stageStyleTop();
int32_t stageStyleWidth();
int32_t stageStyleHeight();
float stageDevicePixelRatio();
float stageCanvasScaleX();
float stageCanvasScaleY();
float stageScaleX();
float stageScaleY();
float stageOffsetX();
float stageOffsetY();
int32_t stageQuarterTurns();
NativeContext* stageContext();

} // namespace ostrel
