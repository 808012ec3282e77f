// Test frames: an RGB picture encoded as a camera would deliver it (RGB24, BGR24,
// YUYV, NV12, YU12, MJPEG), in a heap buffer of exactly the frame's size, so that
// a sanitizer build catches any read past it. Relies on libyuv and TurboJPEG.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Rgb {
    uint8_t r, g, b;
};

// A width x height RGB picture, each pixel from paint(x, y).
std::vector<uint8_t> paintRGB(int width, int height, const std::function<Rgb(int, int)>& paint);

// rgb (tightly packed) in fourcc, rows padded to bytesPerLine (0: packed; not
// used for MJPEG). For MJPEG, quality 90 and 4:2:0 chroma.
std::vector<uint8_t> encodeFrame(uint32_t fourcc, const std::vector<uint8_t>& rgb, int width,
                                 int height, uint32_t bytesPerLine = 0);

std::string fourccName(uint32_t fourcc);
