// frameSeeds: writes the frame fuzzer's seed corpus, a few frames of each format
// as the fake camera draws them, each behind the header of frameInput.h.
// Usage: frameSeeds CORPUS_DIR (makes CORPUS_DIR/<format>/<case>).
#include "frameInput.h"

extern "C" {
#include "fakecam_frames.h"
}

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The rows of a tightly packed raw frame, plane by plane: count and bytes each.
struct Plane {
    int rows, rowBytes;
};

std::vector<Plane> planes(uint32_t fourcc, int w, int h) {
    switch (fourcc) {
    case V4L2_PIX_FMT_RGB24:
    case V4L2_PIX_FMT_BGR24: return {{h, w * 3}};
    case V4L2_PIX_FMT_YUYV: return {{h, w * 2}};
    case V4L2_PIX_FMT_NV12: return {{h, w}, {h / 2, w}};
    case V4L2_PIX_FMT_YUV420: return {{h, w}, {h / 2, w / 2}, {h / 2, w / 2}};
    default: return {};
    }
}

// The tight frame laid out again with pad bytes after every row of the first
// plane (half as many after chroma rows of YU12, whose lines are half as long).
std::string padRows(const std::string& tight, uint32_t fourcc, int w, int h, int pad) {
    std::string out;
    size_t at = 0;
    const std::vector<Plane> ps = planes(fourcc, w, h);
    for (size_t p = 0; p < ps.size(); ++p) {
        const int extra = (fourcc == V4L2_PIX_FMT_YUV420 && p > 0) ? pad / 2 : pad;
        for (int r = 0; r < ps[p].rows; ++r) {
            out.append(tight, at, size_t(ps[p].rowBytes));
            out.append(size_t(extra), '\x5a');
            at += size_t(ps[p].rowBytes);
        }
    }
    return out;
}

bool write(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    mkdir(root.c_str(), 0755);
    fc_frames frames = {};

    struct Case {
        const char* name;
        int w, h, dstW, dstH, pad;
        long n;
    };
    const Case cases[] = {
        {"same-size", 64, 48, 64, 48, 0, 0},
        {"padded-rows", 64, 48, 64, 48, 16, 1},
        {"crop-and-scale", 80, 48, 32, 24, 0, 2},
    };

    for (size_t f = 0; f < frameInput::kFormatCount; ++f) {
        const uint32_t fourcc = frameInput::kFormats[f];
        const std::string dir = root + "/" + frameInput::kNames[f];
        mkdir(dir.c_str(), 0755);
        for (const Case& c : cases) {
            std::string picture(fc_sizeimage(fourcc, c.w, c.h), '\0');
            const size_t made = fc_frames_draw(&frames, FC_PATTERN_GRADIENT, fourcc, c.w, c.h, c.n,
                                               reinterpret_cast<unsigned char*>(&picture[0]),
                                               picture.size());
            if (made == 0 || made > picture.size()) {
                fprintf(stderr, "%s %s: the fake camera drew nothing\n", frameInput::kNames[f], c.name);
                return 1;
            }
            picture.resize(made);
            uint32_t bytesPerLine = fc_bytesperline(fourcc, c.w);
            if (c.pad && fourcc != V4L2_PIX_FMT_MJPEG) {
                picture = padRows(picture, fourcc, c.w, c.h, c.pad);
                bytesPerLine += uint32_t(c.pad);
            }
            const frameInput::Header h = {uint8_t(f), int16_t(c.w), int16_t(c.h), int16_t(c.dstW),
                                          int16_t(c.dstH), bytesPerLine, uint32_t(picture.size())};
            if (!write(dir + "/" + c.name, frameInput::encode(h) + picture)) {
                perror((dir + "/" + c.name).c_str());
                return 1;
            }
        }
    }
    fc_frames_free(&frames);
    return 0;
}
