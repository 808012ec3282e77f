// Row mirroring for packed RGB: a portable per-pixel loop and SSSE3 / AVX2
// versions built with target attributes, picked once at run time from what the
// CPU reports. Relies on GCC/Clang x86 intrinsics where available; elsewhere
// only the portable loop is compiled.
//
// The vector versions work on groups of 16 pixels (48 bytes). Output byte J of
// a group comes from source byte 45 - 3 * (J / 3) + J % 3. A 16-byte piece of
// the output that starts or ends inside a pixel needs bytes from an 18-byte
// stretch of the source, so each piece is put together from two overlapping
// 16-byte loads, each shuffled (pshufb) and the two or-ed. A row tail shorter
// than a group is done as one more group ending at the row's last pixel, which
// rewrites some already finished pixels with the same values.
#include "mirrorRows.h"

#include <cstddef>
#include <cstdint>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define MIRROR_X86 1
#include <immintrin.h>
#endif

namespace {

void mirrorRowsPortable(const unsigned char* src, unsigned char* dst, int width, int height) {
    const size_t rowBytes = size_t(width) * 3;
    for (int r = 0; r < height; ++r) {
        const unsigned char* s = src + r * rowBytes;
        unsigned char* d = dst + r * rowBytes + rowBytes;
        for (int c = 0; c < width; ++c, s += 3) {
            d -= 3;
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    }
}

#ifdef MIRROR_X86

// Where the two loads for output piece k (bytes 16k..16k+15 of a group) start.
constexpr int kLoadA[3] = {30, 15, 0};
constexpr int kLoadB[3] = {32, 17, 2};

// The pshufb masks for piece k: byte j picks from load A when the source byte
// lies in it, otherwise from load B; 0x80 makes pshufb write zero.
struct PieceMasks {
    alignas(16) uint8_t a[16];
    alignas(16) uint8_t b[16];
    constexpr PieceMasks(int k) : a{}, b{} {
        for (int j = 0; j < 16; ++j) {
            const int out = 16 * k + j;
            const int from = 45 - 3 * (out / 3) + out % 3;
            const bool inA = from - kLoadA[k] <= 15;
            a[j] = uint8_t(inA ? from - kLoadA[k] : 0x80);
            b[j] = uint8_t(inA ? 0x80 : from - kLoadB[k]);
        }
    }
};
constexpr PieceMasks kPiece[3] = {PieceMasks(0), PieceMasks(1), PieceMasks(2)};

__attribute__((target("ssse3"), always_inline)) inline __m128i loadMask(const uint8_t* m) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(m));
}

__attribute__((target("ssse3"), always_inline)) inline __m128i load16(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// One output piece of 16 bytes from the loads at s + offA and s + offB.
__attribute__((target("ssse3"), always_inline)) inline __m128i piece16(const unsigned char* s,
                                                                       int offA, int offB,
                                                                       __m128i ma, __m128i mb) {
    return _mm_or_si128(_mm_shuffle_epi8(load16(s + offA), ma),
                        _mm_shuffle_epi8(load16(s + offB), mb));
}

__attribute__((target("ssse3"), always_inline)) inline void store16(unsigned char* d, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
}

__attribute__((target("ssse3"))) void mirrorRowsSSSE3(const unsigned char* src, unsigned char* dst,
                                                      int width, int height) {
    if (width < 16) return mirrorRowsPortable(src, dst, width, height);
    const __m128i a0 = loadMask(kPiece[0].a), b0 = loadMask(kPiece[0].b);
    const __m128i a1 = loadMask(kPiece[1].a), b1 = loadMask(kPiece[1].b);
    const __m128i a2 = loadMask(kPiece[2].a), b2 = loadMask(kPiece[2].b);
    const size_t rowBytes = size_t(width) * 3;
    for (int r = 0; r < height; ++r) {
        const unsigned char* row = src + r * rowBytes;
        unsigned char* out = dst + r * rowBytes;
        for (int c = 0; c < width; c += 16) {
            // The last group of a row ends at its last pixel.
            const size_t at = c + 16 <= width ? 3 * size_t(c) : rowBytes - 48;
            const unsigned char* s = row + at;
            unsigned char* d = out + rowBytes - 48 - at;
            const __m128i p0 = piece16(s, kLoadA[0], kLoadB[0], a0, b0);
            const __m128i p1 = piece16(s, kLoadA[1], kLoadB[1], a1, b1);
            const __m128i p2 = piece16(s, kLoadA[2], kLoadB[2], a2, b2);
            store16(d, p0);
            store16(d + 16, p1);
            store16(d + 32, p2);
        }
    }
}

// AVX2: two groups (32 pixels, 96 bytes) at a time. The 96 output bytes are the
// mirrored upper group (48 bytes further on in the source) followed by the
// mirrored lower group; each 32-byte store holds two pieces, whose loads go into
// the two 128-bit lanes: (upper 0, upper 1), (upper 2, lower 0), (lower 1, lower 2).
__attribute__((target("avx2"), always_inline)) inline __m256i load2x16(const unsigned char* lane0,
                                                                      const unsigned char* lane1) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(load16(lane0)), load16(lane1), 1);
}

__attribute__((target("avx2"), always_inline)) inline __m256i piece32(const unsigned char* s,
                                                                      int lane0, int k0,
                                                                      int lane1, int k1,
                                                                      __m256i ma, __m256i mb) {
    const __m256i a = load2x16(s + lane0 + kLoadA[k0], s + lane1 + kLoadA[k1]);
    const __m256i b = load2x16(s + lane0 + kLoadB[k0], s + lane1 + kLoadB[k1]);
    return _mm256_or_si256(_mm256_shuffle_epi8(a, ma), _mm256_shuffle_epi8(b, mb));
}

__attribute__((target("avx2"), always_inline)) inline __m256i masks2(const uint8_t* lane0,
                                                                     const uint8_t* lane1) {
    return _mm256_set_m128i(loadMask(lane1), loadMask(lane0));
}

__attribute__((target("avx2"))) void mirrorRowsAVX2(const unsigned char* src, unsigned char* dst,
                                                    int width, int height) {
    if (width < 32) return mirrorRowsSSSE3(src, dst, width, height);
    const __m256i a01 = masks2(kPiece[0].a, kPiece[1].a), b01 = masks2(kPiece[0].b, kPiece[1].b);
    const __m256i a20 = masks2(kPiece[2].a, kPiece[0].a), b20 = masks2(kPiece[2].b, kPiece[0].b);
    const __m256i a12 = masks2(kPiece[1].a, kPiece[2].a), b12 = masks2(kPiece[1].b, kPiece[2].b);
    const size_t rowBytes = size_t(width) * 3;
    for (int r = 0; r < height; ++r) {
        const unsigned char* row = src + r * rowBytes;
        unsigned char* out = dst + r * rowBytes;
        for (int c = 0; c < width; c += 32) {
            const size_t at = c + 32 <= width ? 3 * size_t(c) : rowBytes - 96;
            const unsigned char* s = row + at;
            unsigned char* d = out + rowBytes - 96 - at;
            const __m256i p0 = piece32(s, 48, 0, 48, 1, a01, b01);
            const __m256i p1 = piece32(s, 48, 2, 0, 0, a20, b20);
            const __m256i p2 = piece32(s, 0, 1, 0, 2, a12, b12);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), p0);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32), p1);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 64), p2);
        }
    }
}

#endif  // MIRROR_X86

using MirrorFn = void (*)(const unsigned char*, unsigned char*, int, int);

MirrorFn mirrorFn(MirrorPath path) {
    switch (path) {
#ifdef MIRROR_X86
        case MirrorPath::AVX2: return mirrorRowsAVX2;
        case MirrorPath::SSSE3: return mirrorRowsSSSE3;
#endif
        default: return mirrorRowsPortable;
    }
}

}  // namespace

bool mirrorPathAvailable(MirrorPath path) {
    switch (path) {
        case MirrorPath::Portable: return true;
#ifdef MIRROR_X86
        case MirrorPath::SSSE3: __builtin_cpu_init(); return __builtin_cpu_supports("ssse3");
        case MirrorPath::AVX2: __builtin_cpu_init(); return __builtin_cpu_supports("avx2");
#endif
        default: return false;
    }
}

MirrorPath mirrorBestPath() {
    static const MirrorPath best = mirrorPathAvailable(MirrorPath::AVX2)    ? MirrorPath::AVX2
                                   : mirrorPathAvailable(MirrorPath::SSSE3) ? MirrorPath::SSSE3
                                                                            : MirrorPath::Portable;
    return best;
}

void mirrorRowsWith(MirrorPath path, const unsigned char* src, unsigned char* dst, int width,
                    int height) {
    mirrorFn(path)(src, dst, width, height);
}

void mirrorRowsBest(const unsigned char* src, unsigned char* dst, int width, int height) {
    static const MirrorFn best = mirrorFn(mirrorBestPath());
    best(src, dst, width, height);
}
