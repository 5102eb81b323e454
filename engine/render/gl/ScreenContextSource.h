#pragma once

namespace ostrel {

class GLContext;

// Where code that must reach GL outside any current context (a texture
// upload, the texture cache's restores) finds the screen's context: the
// running runtime's. The runtime context installs itself when it is made and
// removes itself when it goes.
//
// Thread: main thread only.
class ScreenContextSource {
public:
    // The screen's GL context, or null. Not owned.
    [[nodiscard]] virtual GLContext* screenContext() const = 0;

    // The installed source, or null.
    [[nodiscard]] static ScreenContextSource* current();
    static void setCurrent(ScreenContextSource* source);

protected:
    ~ScreenContextSource() = default;
};

// The current source's screen context, or null.
[[nodiscard]] GLContext* currentScreenContext();

} // namespace ostrel
