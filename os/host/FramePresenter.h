#pragma once

#include "os/gl/FrameSink.h"

#include <cstdint>
#include <memory>
#include <string>

namespace host {

// Draws the app's UI windows over the game's frame. The view layer implements
// it and registers with the presenter; until then nothing is drawn over the
// game.
//
// Thread: called on the main thread, from the main loop's refresh.
class OverlayCompositor {
public:
    virtual ~OverlayCompositor() = default;

    // True when the windows changed since the last composite, so the screen
    // must be drawn again even without a new game frame.
    virtual bool needsComposite() const = 0;
    // Draws the windows, by level, over `screen`: the screen's pixel size,
    // rows top first, holding the game's frame (black where it has none).
    virtual void composite(gl::RgbaImage& screen) = 0;
    // Called instead of composite when a screen is shown without its pixels
    // (no one sees or keeps them): the windows count as drawn.
    virtual void skipComposite() { }
};

// The host's end of presenting: the frame sink the GL layer presents into
// (give `this` as a drawable's sink), and the one place that shows frames.
// Presented game frames are kept; once per screen refresh the main loop calls
// showFrame, which builds the screen (game frame, then the overlay over it)
// and hands it to the output (the window; none when headless). The last
// screen shown is kept for the snapshot taken at exit.
//
// When neither the output nor anyone else needs the pixels (a headless run
// without a snapshot), the presenter says so to the GL layer, which then
// skips reading frames back, and showFrame only counts the frames.
//
// Thread: main thread.
class FramePresenter final : public gl::FrameSink {
public:
    // A screen of `pixelWidth` x `pixelHeight` (both positive) showing into
    // `output`, which may be null (frames are then only kept). Owns the output.
    FramePresenter(int pixelWidth, int pixelHeight, std::unique_ptr<gl::FrameSink> output);

    // Keeps a game frame to show at the next refresh. False for a frame whose
    // size and pixel count disagree or that is empty.
    bool presentFrame(const gl::RgbaImage& frame) override;
    // The same, taking the frame by exchange: `frame` gets the previous game
    // frame's buffer back.
    bool takeFrame(gl::RgbaImage& frame) override;
    // True when the output shows pixels or the last screen is kept.
    bool wantsPixels() const override;
    // Counts a frame that was not read back; the screen keeps its pixels.
    bool presentFrameWithoutPixels(int width, int height) override;

    // Whether the last screen shown is kept for lastShownFrame and
    // writeSnapshot even when the output shows no pixels. True by default;
    // turned off before the first frame by a run that takes no snapshot, it
    // lets a headless run present without reading frames back.
    void setKeepsLastScreen(bool keep) { m_keepsLastScreen = keep; }

    // Where the game frame's top-left corner sits on the screen, in pixels (the
    // game view's origin); (0, 0) by default. Parts outside the screen are cut.
    void setGameFrameOrigin(int x, int y);
    // The overlay is not owned; null removes it.
    void setOverlay(OverlayCompositor* overlay) { m_overlay = overlay; }
    // A new screen size (a rotation) and, when not null, a new output. The
    // next refresh draws the screen again.
    void resizeScreen(int pixelWidth, int pixelHeight, std::unique_ptr<gl::FrameSink> output);

    // The output lost what it showed (its window changed size or was
    // uncovered): the next refresh shows the screen again, changed or not.
    void showAgain() { m_screenStale = true; }
    // Shows the screen when a game frame arrived since the last call or the
    // overlay needs it. True when a screen was handed to the output.
    bool showFrame();

    bool hasShownFrame() const { return m_shownCount > 0; }
    uint64_t shownFrameCount() const { return m_shownCount; }
    // The last screen shown (empty before the first, and while no pixels are
    // wanted).
    const gl::RgbaImage& lastShownFrame() const { return m_screen; }
    // Writes the last screen shown as PNG. False when none was shown yet, its
    // pixels were not kept, or the file cannot be written.
    [[nodiscard]] bool writeSnapshot(const std::string& path) const;

    int pixelWidth() const { return m_pixelWidth; }
    int pixelHeight() const { return m_pixelHeight; }

private:
    bool acceptFrame(const gl::RgbaImage& frame);
    void composeScreen();

    int m_pixelWidth;
    int m_pixelHeight;
    std::unique_ptr<gl::FrameSink> m_output;
    OverlayCompositor* m_overlay = nullptr;
    gl::RgbaImage m_gameFrame;
    bool m_hasGameFrame = false;
    bool m_gameFrameChanged = false;
    bool m_screenStale = false;
    bool m_keepsLastScreen = true;
    int m_originX = 0;
    int m_originY = 0;
    gl::RgbaImage m_screen;
    uint64_t m_shownCount = 0;
};

} // namespace host
