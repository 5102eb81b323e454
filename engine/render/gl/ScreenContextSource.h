#pragma once

#include "engine/base/Installed.h"

namespace ostrel {

class GLContext;

// Where code that must reach GL outside any current context (a texture
// upload, the texture cache's restores) finds the screen's context: the
// running runtime's. The runtime context installs itself when it is made and
// removes itself when it goes.
//
// Thread: main thread only.
class ScreenContextSource : public Installed<ScreenContextSource> {
public:
    // The screen's GL context, or null. Not owned.
    [[nodiscard]] virtual GLContext* screenContext() const = 0;

protected:
    ~ScreenContextSource() = default;
};

// The installed source's screen context, or null.
[[nodiscard]] inline GLContext* currentScreenContext()
{
    ScreenContextSource* source = ScreenContextSource::current();
    return source ? source->screenContext() : nullptr;
}

} // namespace ostrel
