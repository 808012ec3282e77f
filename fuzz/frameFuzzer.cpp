// frameFuzzer: libFuzzer target over the camera's frame path. Each input is a
// driver's answer (format, frame size, bytesperline, bytesused; see frameInput.h)
// followed by the buffer it mapped; the converter is set up as the camera sets it
// up and then converts that buffer. A crash, a sanitizer report, a read or write
// past either buffer or a hang is a finding.
// Both the frame (its bytesused bytes) and the RGB output sit flush against an
// inaccessible page, so even libyuv and TurboJPEG, which are not instrumented,
// fault on the first byte they touch beyond them.
// FRAME_FUZZ_FORMAT=NV12 (a name from frameInput.h) fixes the format, so that
// each format can be fuzzed from its own corpus.
#include "frameInput.h"
#include "tkPixelConvert.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

int fixedFormat = -1;

// size bytes ending right before an inaccessible page, with another before them.
class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t size) : size_(size) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t dataPages = (size + page - 1) / page;
        mapped_ = (dataPages + 2) * page;
        void* m = mmap(nullptr, mapped_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) abort();
        base_ = static_cast<uint8_t*>(m);
        if (dataPages && mprotect(base_ + page, dataPages * page, PROT_READ | PROT_WRITE)) abort();
        data_ = base_ + page + dataPages * page - size;
    }
    ~GuardedBuffer() { munmap(base_, mapped_); }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    uint8_t* data() { return data_; }
    size_t size() const { return size_; }

private:
    size_t size_, mapped_;
    uint8_t* base_;
    uint8_t* data_;
};

bool sane(int side) { return side >= 1 && side <= 8192; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* name = getenv("FRAME_FUZZ_FORMAT")) {
        fixedFormat = frameInput::formatIndex(name);
        if (fixedFormat < 0) abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < frameInput::kHeaderBytes) return 0;
    const frameInput::Header h = frameInput::decode(input);
    const size_t index = fixedFormat >= 0 ? size_t(fixedFormat) : h.format % frameInput::kFormatCount;
    const uint32_t fourcc = frameInput::kFormats[index];

    // Sides the converter accepts but whose memory would make a run crawl.
    if (sane(h.srcWidth) && sane(h.srcHeight) && sane(h.dstWidth) && sane(h.dstHeight) &&
        size_t(h.srcWidth) * h.srcHeight + size_t(h.dstWidth) * h.dstHeight > (size_t(1) << 22))
        return 0;

    tkPixelConverter converter;
    if (!converter.init(fourcc, h.srcWidth, h.srcHeight, h.bytesPerLine, h.dstWidth, h.dstHeight))
        return 0;

    // The camera drops a buffer whose bytesused exceeds its length before
    // converting it, so a larger claim stands for the whole buffer here. The
    // frame ends at bytesused: reading further is a finding too.
    GuardedBuffer frame(std::min<size_t>(h.bytesUsed, size - frameInput::kHeaderBytes));
    if (frame.size()) memcpy(frame.data(), input + frameInput::kHeaderBytes, frame.size());

    GuardedBuffer rgb(size_t(h.dstWidth) * h.dstHeight * 3);
    converter.convert(frame.data(), frame.size(), rgb.data());
    converter.convert(frame.data(), frame.size(), rgb.data());  // a second frame into the same memory
    return 0;
}
