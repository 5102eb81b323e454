#pragma once

namespace gl {

class FrameSink;

// What a colour renderbuffer gets its storage from and presents to: the
// stand-in for a view's drawing layer. It has the view's size in pixels and
// the sink that receives presented frames. The sink is not owned and must
// outlive every context that presents into it.
struct Drawable {
    int pixelWidth = 0;
    int pixelHeight = 0;
    FrameSink* sink = nullptr;
};

} // namespace gl
