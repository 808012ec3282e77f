// Texture upload of one 640x480 RGB frame, under X (make bench runs it in
// Xvfb): tkTexture::loadData, which refills the texture allocated once by
// sub-image, side by side with a reallocating glTexImage2D per frame on the
// same kind of texture. glFinish after each upload so the GL's work is inside
// the timing. Relies on the toolkit's window set-up, GLEW and Google Benchmark.
#include <benchmark/benchmark.h>

#include <vector>

#include "tkAppRunner.h"
#include "tkTexture.h"

namespace {

constexpr int W = 640, H = 480;

std::vector<unsigned char> frame() {
    std::vector<unsigned char> f(size_t(W) * H * 3);
    for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<unsigned char>(i * 13);
    return f;
}

void subImage(benchmark::State& state) {
    const auto f = frame();
    tkTexture texture;
    texture.allocate(W, H, GL_RGB);
    for (auto _ : state) {
        texture.loadData(f.data(), W, H, GL_RGB);
        glFinish();
    }
}

void reallocating(benchmark::State& state) {
    const auto f = frame();
    const GLenum target = GLEW_ARB_texture_rectangle ? GL_TEXTURE_RECTANGLE_ARB : GL_TEXTURE_2D;
    GLuint id;
    glGenTextures(1, &id);
    glBindTexture(target, id);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (auto _ : state) {
        glTexImage2D(target, 0, GL_RGB, W, H, 0, GL_RGB, GL_UNSIGNED_BYTE, f.data());
        glFinish();
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(target, 0);
    glDeleteTextures(1, &id);
}

BENCHMARK(subImage)->Name("upload/tkTexture::loadData")->Unit(benchmark::kMicrosecond);
BENCHMARK(reallocating)->Name("upload/glTexImage2D")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    tkSetupOpenGL(680, 520, TK_WINDOW);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
