// Mirror of one RGB frame at 640x480, 1280x720 and 1920x1080: the kernel the view
// uses (mirrorRowsBest) side by side with memcpy of the same bytes, libyuv's
// RGB24Mirror and the portable per-pixel loop. Relies on Google Benchmark and libyuv.
#include <benchmark/benchmark.h>
#include <libyuv/planar_functions.h>

#include <cstring>
#include <vector>

#include "mirrorRows.h"

namespace {

struct Frame {
    int width, height;
    std::vector<unsigned char> src, dst;
    Frame(int w, int h) : width(w), height(h), src(size_t(w) * h * 3), dst(src.size()) {
        for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<unsigned char>(i * 7);
    }
    size_t bytes() const { return src.size(); }
};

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

void mirrorRowsBest_(benchmark::State& s) {
    run(s, [](Frame& f) { mirrorRowsBest(f.src.data(), f.dst.data(), f.width, f.height); });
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
    // The portable path: one pixel, three bytes, at a time.
    run(s, [](Frame& f) { mirrorRowsWith(MirrorPath::Portable, f.src.data(), f.dst.data(), f.width, f.height); });
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({640, 480})->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(mirrorRowsBest_)->Name("mirror/mirrorRowsBest")->Apply(sizes);
BENCHMARK(memcpy_)->Name("mirror/memcpy")->Apply(sizes);
BENCHMARK(RGB24Mirror_)->Name("mirror/RGB24Mirror")->Apply(sizes);
BENCHMARK(plainLoop_)->Name("mirror/plainLoop")->Apply(sizes);

}  // namespace
