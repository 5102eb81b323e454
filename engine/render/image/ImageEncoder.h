#pragma once

#include "engine/base/ByteBuffer.h"

#include <cstdint>
#include <string>

namespace ostrel {

// Encodes `width` × `height` RGBA pixels (rows top first, no padding) as an
// 8-bit RGBA PNG, default compression and filtering. With `flipY` the last
// row is written first. Empty when libpng fails or a size is not positive.
// Any thread.
[[nodiscard]] ByteBuffer encodePng(bool flipY, const uint8_t* rgba, int32_t width, int32_t height);

// The quality the JPEG writer uses for a requested one on the 1..100 scale:
// truncated to a whole number, 0 meaning 90, then limited to 1..100.
[[nodiscard]] int32_t jpegWriterQuality(double quality);

// Scripts give JPEG qualities as numbers in (0, 1] (1 by default). This turns
// one into the writer's scale once, where it enters native code: q · 100
// rounded and limited to 1..100; a value outside (0, 1] counts as 1, so it
// gives 100.
[[nodiscard]] int32_t scriptJpegQuality(double scriptQuality);

// Writes `pixels` (`width` × `height` pixels of `channels` 8-bit samples,
// rows top first) to `path`, scaled first when `destWidth` × `destHeight`
// differs from the source size. JPEG (`isJpeg`): a baseline JFIF file
// through stb_image_write at jpegWriterQuality(`quality`), colour only (grey
// sources repeat their first sample, alpha is dropped), 1 to 4 channels; the
// file is created even when nothing can be written into it. FIXME: the
// system's stb_image_write subsamples chroma (4:2:0) at qualities up to 90
// and keeps full chroma (4:4:4) only above; the writer offers no switch. PNG: 4 channels
// only, written with encodePng. `flipY` writes the rows bottom first.
// Failures leave no file or an empty one and are not reported. Main thread or
// worker; the path is the caller's to choose.
void saveImageFile(const std::string& path, const uint8_t* pixels, int32_t width, int32_t height, bool flipY,
    int32_t destWidth, int32_t destHeight, int32_t channels, double quality, bool isJpeg);

} // namespace ostrel
