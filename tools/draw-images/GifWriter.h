#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

// A small GIF89a writer for the animated pictures of the bundle: frames of
// one size as straight (not premultiplied) RGBA bytes (4 bytes a pixel, rows
// top to bottom), each with its own delay, played without end. Colours are
// mapped to one fixed palette (6 levels of red, green and blue), and pixels
// under half opacity become transparent; each frame replaces the one before
// it entirely.
struct GifFrame {
    std::vector<uint8_t> rgba;
    int delayCentiseconds = 10;
};

// The GIF file bytes; empty when the size or a frame's length is wrong.
std::vector<uint8_t> encodeGif(int width, int height, const std::vector<GifFrame>& frames);

// Writes the bytes to path; false when it cannot.
bool writeGifFile(const std::string& path, int width, int height, const std::vector<GifFrame>& frames);

// A Cairo image surface's premultiplied native-endian ARGB pixels as the
// straight RGBA bytes a frame takes.
std::vector<uint8_t> gifRgbaOfSurface(cairo_surface_t* surface);
