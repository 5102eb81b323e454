/*
 * Gives the UI tests readable failure messages, a colour comparison with tolerance, and two scope
 * objects that undo their effects. The printers turn geometry and colour values into text for
 * GoogleTest and for colorNear. ScreenScope and TempFolder do their work in the constructor and
 * reverse it in the destructor, so a test that stops early still cleans up.
 */
#pragma once

#include "os/ui/Color.h"
#include "os/ui/Geometry.h"
#include "os/ui/Screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

namespace ui {

// These printers sit in the namespace of the types they print, because GoogleTest finds them by
// argument-dependent lookup.
inline std::ostream& operator<<(std::ostream& out, const Color& c)
{
    return out << "rgba(" << c.red << ", " << c.green << ", " << c.blue << ", " << c.alpha << ")";
}

inline std::ostream& operator<<(std::ostream& out, const Point& p)
{
    return out << "(" << p.x << ", " << p.y << ")";
}

inline std::ostream& operator<<(std::ostream& out, const Size& s)
{
    return out << s.width << "x" << s.height;
}

inline std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << "{" << r.origin << " " << r.size << "}";
}

inline std::ostream& operator<<(std::ostream& out, const EdgeInsets& e)
{
    return out << "insets(" << e.top << ", " << e.left << ", " << e.bottom << ", " << e.right << ")";
}

} // namespace ui

namespace ui::test {

// Within one 8-bit step per channel, the rounding pixels allow.
inline ::testing::AssertionResult colorNear(const Color& actual, const Color& expected, double tolerance = 1.5 / 255)
{
    // The limit is inclusive and applies to each channel alone. At 1.5 / 255 a difference of one
    // step passes and two steps fail.
    const bool near = std::abs(actual.red - expected.red) <= tolerance
        && std::abs(actual.green - expected.green) <= tolerance
        && std::abs(actual.blue - expected.blue) <= tolerance
        && std::abs(actual.alpha - expected.alpha) <= tolerance;
    if (near)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

// Sets the main screen for a test and puts the previous metrics back after.
class ScreenScope {
public:
    ScreenScope(Size size, double scale, EdgeInsets insets = {})
    {
        Screen& screen = Screen::mainScreen();
        // The old metrics must be read before the setters below overwrite them.
        m_size = screen.bounds().size;
        m_scale = screen.scale();
        m_insets = screen.safeAreaInsets();
        screen.setBounds(size);
        screen.setScale(scale);
        screen.setSafeAreaInsets(insets);
    }
    ~ScreenScope()
    {
        Screen& screen = Screen::mainScreen();
        screen.setBounds(m_size);
        screen.setScale(m_scale);
        screen.setSafeAreaInsets(m_insets);
    }
    // A copy would restore the screen a second time, at the wrong moment.
    ScreenScope(const ScreenScope&) = delete;
    ScreenScope& operator=(const ScreenScope&) = delete;

private:
    Size m_size;
    double m_scale = 1;
    EdgeInsets m_insets;
};

// A folder of its own under the test's temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp writes the chosen name over the X's, so it needs a mutable string rather than a
        // temporary.
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / "os-ui-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data()))
            m_path = made;
    }
    ~TempFolder()
    {
        // The overload taking an error code is used so that a failed removal does not throw out of
        // the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

} // namespace ui::test
