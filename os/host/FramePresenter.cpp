/*
 * Builds the screen from the latest game frame with an overlay drawn over it, and hands it to an
 * output sink. Incoming frames are only checked, stored and marked as changed; showFrame later
 * decides whether there is anything new, composes into m_screen and passes that on. Snapshots
 * encode the same m_screen buffer, so they show the last composed screen rather than a frame
 * stored since.
 */
#include "os/host/FramePresenter.h"

#include "os/foundation/SystemLog.h"
#include "os/gl/PngCodec.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace host {
namespace {

bool isConsistent(const gl::RgbaImage& image)
{
    // Four bytes a pixel: a 2 by 3 image must hold exactly 24. Casting before multiplying keeps
    // the product out of int range limits.
    return image.width > 0 && image.height > 0
        && image.pixels.size() == static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4;
}

// Copies `source` into `target` with its top-left corner at (x, y), cutting
// what falls outside.
void blit(const gl::RgbaImage& source, gl::RgbaImage& target, int x, int y)
{
    // The visible rectangle in target coordinates. A source 100 wide at x = -20 on a target 60
    // wide gives left 0 and right 60, so each row copies 240 bytes starting at source column 20.
    int left = std::max(0, x);
    int top = std::max(0, y);
    int right = std::min(target.width, x + source.width);
    int bottom = std::min(target.height, y + source.height);
    if (left >= right || top >= bottom)
        return;
    size_t rowBytes = static_cast<size_t>(right - left) * 4;
    for (int row = top; row < bottom; ++row) {
        const uint8_t* from = &source.pixels[(static_cast<size_t>(row - y) * source.width + (left - x)) * 4];
        uint8_t* to = &target.pixels[(static_cast<size_t>(row) * target.width + left) * 4];
        std::memcpy(to, from, rowBytes);
    }
}

} // namespace

FramePresenter::FramePresenter(int pixelWidth, int pixelHeight, std::unique_ptr<gl::FrameSink> output)
    : m_pixelWidth(pixelWidth)
    , m_pixelHeight(pixelHeight)
    , m_output(std::move(output))
{
}

bool FramePresenter::presentFrame(const gl::RgbaImage& frame)
{
    if (!acceptFrame(frame))
        return false;
    m_gameFrame = frame;
    return true;
}

bool FramePresenter::takeFrame(gl::RgbaImage& frame)
{
    if (!acceptFrame(frame))
        return false;
    // Swapping avoids copying the pixels; the caller gets the previously stored frame's buffer
    // back in exchange.
    std::swap(m_gameFrame, frame);
    return true;
}

bool FramePresenter::acceptFrame(const gl::RgbaImage& frame)
{
    // A rejected frame leaves the flags and the stored frame untouched.
    if (!isConsistent(frame))
        return false;
    m_hasGameFrame = true;
    m_gameFrameChanged = true;
    return true;
}

bool FramePresenter::wantsPixels() const
{
    return m_keepsLastScreen || (m_output && m_output->wantsPixels());
}

bool FramePresenter::presentFrameWithoutPixels(int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    // m_hasGameFrame stays as it was, because no pixels arrived for composeScreen to draw.
    m_gameFrameChanged = true;
    return true;
}

void FramePresenter::setGameFrameOrigin(int x, int y)
{
    if (x == m_originX && y == m_originY)
        return;
    m_originX = x;
    m_originY = y;
    m_screenStale = true;
}

void FramePresenter::resizeScreen(int pixelWidth, int pixelHeight, std::unique_ptr<gl::FrameSink> output)
{
    m_pixelWidth = pixelWidth;
    m_pixelHeight = pixelHeight;
    // A null output keeps the current sink.
    if (output)
        m_output = std::move(output);
    m_screenStale = true;
}

bool FramePresenter::showFrame()
{
    bool overlayChanged = m_overlay && m_overlay->needsComposite();
    // A moved or resized screen counts only once there is a game frame or an overlay to draw.
    if (!m_gameFrameChanged && !overlayChanged && !(m_screenStale && (m_hasGameFrame || m_overlay)))
        return false;
    // Cleared before the sink is called, so a failed present is not repeated until something
    // changes again.
    m_gameFrameChanged = false;
    m_screenStale = false;
    ++m_shownCount;
    if (!wantsPixels()) {
        // OPTIMIZATION: no one sees or keeps the screen, so it is not built.
        if (m_overlay)
            m_overlay->skipComposite();
        return !m_output || m_output->presentFrameWithoutPixels(m_pixelWidth, m_pixelHeight);
    }
    composeScreen();
    if (m_output && !m_output->presentFrame(m_screen))
        return false;
    return true;
}

void FramePresenter::composeScreen()
{
    bool fillsScreen = m_hasGameFrame && m_originX == 0 && m_originY == 0 && m_gameFrame.width == m_pixelWidth
        && m_gameFrame.height == m_pixelHeight;
    // OPTIMIZATION: the screen is built in the same buffer every time (copy
    // and assign keep its capacity), so showing allocates nothing.
    if (fillsScreen) {
        m_screen = m_gameFrame;
    } else {
        // Opaque black where the game frame does not reach.
        m_screen.width = m_pixelWidth;
        m_screen.height = m_pixelHeight;
        m_screen.pixels.assign(static_cast<size_t>(m_pixelWidth) * m_pixelHeight * 4, 0);
        for (size_t i = 3; i < m_screen.pixels.size(); i += 4)
            m_screen.pixels[i] = 255;
        if (m_hasGameFrame)
            blit(m_gameFrame, m_screen, m_originX, m_originY);
    }
    // Runs last so that the overlay lands on top of the game frame.
    if (m_overlay)
        m_overlay->composite(m_screen);
}

bool FramePresenter::writeSnapshot(const std::string& path) const
{
    if (!hasShownFrame()) {
        foundation::systemLog("host: no frame was presented; snapshot " + path + " not written");
        return false;
    }
    if (!gl::writePngFile(path, m_screen)) {
        foundation::systemLog("host: cannot write snapshot " + path);
        return false;
    }
    return true;
}

} // namespace host
