// frameInput: how the frame fuzzer reads its input, shared with the program that
// writes its seed corpus. The input starts with a 17-byte header that plays the
// driver's answers (format, sizes, bytesperline, bytesused); the rest is the
// buffer as the driver mapped it. Little-endian throughout.
#pragma once

#include <linux/videodev2.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace frameInput {

// The formats the camera converts, in the order of the header's format byte.
constexpr uint32_t kFormats[] = {V4L2_PIX_FMT_RGB24, V4L2_PIX_FMT_BGR24, V4L2_PIX_FMT_YUYV,
                                 V4L2_PIX_FMT_NV12,  V4L2_PIX_FMT_YUV420, V4L2_PIX_FMT_MJPEG};
constexpr const char* kNames[] = {"RGB3", "BGR3", "YUYV", "NV12", "YU12", "MJPG"};
constexpr size_t kFormatCount = sizeof(kFormats) / sizeof(kFormats[0]);

constexpr size_t kHeaderBytes = 17;

struct Header {
    uint8_t format;                // index into kFormats, taken modulo kFormatCount
    int16_t srcWidth, srcHeight;   // what S_FMT answered
    int16_t dstWidth, dstHeight;   // what the program asked for
    uint32_t bytesPerLine;         // what S_FMT answered
    uint32_t bytesUsed;            // what DQBUF answered
};

inline Header decode(const uint8_t* p) {
    auto u16 = [p](int at) { return uint16_t(p[at] | p[at + 1] << 8); };
    auto u32 = [p](int at) { return uint32_t(p[at] | p[at + 1] << 8 | p[at + 2] << 16 | uint32_t(p[at + 3]) << 24); };
    return Header{p[0], int16_t(u16(1)), int16_t(u16(3)), int16_t(u16(5)), int16_t(u16(7)),
                  u32(9), u32(13)};
}

inline std::string encode(const Header& h) {
    std::string s(kHeaderBytes, '\0');
    auto put = [&s](int at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) s[at + i] = char(v >> (8 * i) & 0xff);
    };
    put(0, h.format, 1);
    put(1, uint16_t(h.srcWidth), 2);
    put(3, uint16_t(h.srcHeight), 2);
    put(5, uint16_t(h.dstWidth), 2);
    put(7, uint16_t(h.dstHeight), 2);
    put(9, h.bytesPerLine, 4);
    put(13, h.bytesUsed, 4);
    return s;
}

// The index of a format name ("NV12"), or -1.
inline int formatIndex(const char* name) {
    for (size_t i = 0; i < kFormatCount; ++i)
        if (std::strcmp(name, kNames[i]) == 0) return int(i);
    return -1;
}

}  // namespace frameInput
