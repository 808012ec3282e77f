// Mirror of one RGB frame at 640x480, 1280x720 and 1920x1080: the view's own
// mirrorRowsRGB side by side with memcpy of the same bytes, libyuv's
// RGB24Mirror and a plain per-pixel loop. Relies on Google Benchmark and libyuv.
#include <benchmark/benchmark.h>
#include <libyuv/planar_functions.h>

#include <cstring>
#include <vector>

#include "mirrorGrabber.h"

namespace {

struct Frame {
    int width, height;
    std::vector<unsigned char> src, dst;
    Frame(int w, int h) : width(w), height(h), src(size_t(w) * h * 3), dst(src.size()) {
        for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<unsigned char>(i * 7);
    }
    size_t bytes() const { return src.size(); }
};

// The loop the mirror started out as: one pixel, three bytes, at a time.
void plainLoop(const unsigned char* src, unsigned char* dst, int width, int height) {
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

template <typename Fn>
void run(benchmark::State& state, Fn fn) {
    Frame f(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        fn(f);
        benchmark::DoNotOptimize(f.dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes()));
}

void mirrorRowsRGB_(benchmark::State& s) {
    run(s, [](Frame& f) { mirrorRowsRGB(f.src.data(), f.dst.data(), f.width, f.height); });
}
void memcpy_(benchmark::State& s) {
    run(s, [](Frame& f) { std::memcpy(f.dst.data(), f.src.data(), f.bytes()); });
}
void RGB24Mirror_(benchmark::State& s) {
    run(s, [](Frame& f) {
        libyuv::RGB24Mirror(f.src.data(), f.width * 3, f.dst.data(), f.width * 3, f.width, f.height);
    });
}
void plainLoop_(benchmark::State& s) {
    run(s, [](Frame& f) { plainLoop(f.src.data(), f.dst.data(), f.width, f.height); });
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({640, 480})->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(mirrorRowsRGB_)->Name("mirror/mirrorRowsRGB")->Apply(sizes);
BENCHMARK(memcpy_)->Name("mirror/memcpy")->Apply(sizes);
BENCHMARK(RGB24Mirror_)->Name("mirror/RGB24Mirror")->Apply(sizes);
BENCHMARK(plainLoop_)->Name("mirror/plainLoop")->Apply(sizes);

}  // namespace
