#pragma once

#include "engine/render/image/ImageDecoder.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <optional>

namespace ostrel {

class CanvasRenderingContext2D;

// The picture of a 2D canvas as a texture upload takes it: width × height
// pixels read from the canvas's top-left corner, rows top first unless
// `flipY`, colours with straight alpha unless `premultiply` (the canvas
// keeps them premultiplied), reduced to the channels of `format` (ALPHA,
// RGB, RGBA, LUMINANCE, LUMINANCE_ALPHA; luminance is the red channel) and
// packed into `type` when that is one of the 16-bit types. Nothing for an
// empty size, a size over the image pixel limit, a format outside that
// list or a type the format cannot take.
//
// Thread: main thread. Reading makes the canvas's GL context current; the
// caller makes its own current again before it uploads.
[[nodiscard]] std::optional<DecodedImage> readCanvasForUpload(CanvasRenderingContext2D& source, int32_t width,
    int32_t height, GLenum format, GLenum type, bool premultiply, bool flipY);

} // namespace ostrel
