// tkPixelConvert: camera frame to RGB, with libyuv and TurboJPEG. See the header
// for what is supported. Naming trap: libyuv's "RAW" is R,G,B in memory (our
// output and V4L2's RGB24), its "RGB24" is B,G,R (V4L2's BGR24), and its "ARGB"
// is B,G,R,A in memory (TurboJPEG's TJPF_BGRX).
#include "tkPixelConvert.h"

#include <libyuv.h>
#include <linux/videodev2.h>
#include <turbojpeg.h>

namespace {

constexpr int kMaxSide = 8192;                 // larger frames are refused
constexpr uint32_t kMaxBytesPerLine = 1u << 17;

// Bytes per pixel of the first plane for raw formats, 0 for others.
int bytesPerPixel(uint32_t fourcc) {
    switch (fourcc) {
    case V4L2_PIX_FMT_RGB24:
    case V4L2_PIX_FMT_BGR24: return 3;
    case V4L2_PIX_FMT_YUYV: return 2;
    case V4L2_PIX_FMT_NV12:
    case V4L2_PIX_FMT_YUV420: return 1;
    default: return 0;
    }
}

bool chromaSubsampled(uint32_t fourcc) {
    return fourcc == V4L2_PIX_FMT_YUYV || fourcc == V4L2_PIX_FMT_NV12 ||
           fourcc == V4L2_PIX_FMT_YUV420;
}

}  // namespace

tkPixelConverter::~tkPixelConverter() { release(); }

void tkPixelConverter::release() {
    if (jpeg_) tjDestroy(jpeg_);
    jpeg_ = nullptr;
    srcARGB_.clear();
    srcARGB_.shrink_to_fit();
    dstARGB_.clear();
    dstARGB_.shrink_to_fit();
    fourcc_ = 0;
    frameBytes_ = 0;
}

bool tkPixelConverter::supports(uint32_t fourcc) {
    return bytesPerPixel(fourcc) > 0 || isCompressed(fourcc);
}

bool tkPixelConverter::isCompressed(uint32_t fourcc) {
    return fourcc == V4L2_PIX_FMT_MJPEG || fourcc == V4L2_PIX_FMT_JPEG;
}

bool tkPixelConverter::init(uint32_t fourcc, int srcWidth, int srcHeight,
                            uint32_t bytesPerLine, int dstWidth, int dstHeight) {
    release();
    if (!supports(fourcc)) return false;
    for (int side : {srcWidth, srcHeight, dstWidth, dstHeight})
        if (side < 1 || side > kMaxSide) return false;
    // Subsampled chroma covers pixel pairs: such frames have even sides.
    if (chromaSubsampled(fourcc) && (srcWidth % 2 || srcHeight % 2)) return false;

    const bool jpeg = isCompressed(fourcc);
    if (!jpeg) {
        const uint32_t minLine = uint32_t(srcWidth) * bytesPerPixel(fourcc);
        if (bytesPerLine == 0) bytesPerLine = minLine;
        if (bytesPerLine < minLine || bytesPerLine > kMaxBytesPerLine) return false;
        if (fourcc == V4L2_PIX_FMT_YUV420 && bytesPerLine % 2) return false;
        size_t lines = size_t(bytesPerLine) * size_t(srcHeight);
        if (fourcc == V4L2_PIX_FMT_NV12) lines += lines / 2;          // interleaved UV
        if (fourcc == V4L2_PIX_FMT_YUV420) lines += 2 * (bytesPerLine / 2) * (srcHeight / 2);
        frameBytes_ = lines;
        stride_ = int(bytesPerLine);
    }

    fourcc_ = fourcc;
    srcW_ = srcWidth;
    srcH_ = srcHeight;
    dstW_ = dstWidth;
    dstH_ = dstHeight;

    // Centre crop to the destination's aspect ratio, on even offsets so that
    // chroma samples stay paired with their pixels.
    cropW_ = srcW_;
    cropH_ = srcH_;
    if (int64_t(srcW_) * dstH_ > int64_t(dstW_) * srcH_)
        cropW_ = int(int64_t(srcH_) * dstW_ / dstH_);
    else
        cropH_ = int(int64_t(srcW_) * dstH_ / dstW_);
    if (cropW_ < 1) cropW_ = 1;
    if (cropH_ < 1) cropH_ = 1;
    cropX_ = ((srcW_ - cropW_) / 2) & ~1;
    cropY_ = ((srcH_ - cropH_) / 2) & ~1;

    // Working memory: YUYV passes through ARGB; scaling needs the source (a
    // JPEG decodes whole, then is cropped) and the scaled result as ARGB.
    if (fourcc_ == V4L2_PIX_FMT_YUYV || scaling())
        srcARGB_.assign(size_t(srcW_) * srcH_ * 4, 0);
    if (scaling()) dstARGB_.assign(size_t(dstW_) * dstH_ * 4, 0);
    if (jpeg) {
        jpeg_ = tjInitDecompress();
        if (!jpeg_) {
            release();
            return false;
        }
    }
    return true;
}

tkConvertResult tkPixelConverter::convert(const uint8_t* data, size_t bytesused,
                                          uint8_t* dstRGB) {
    if (!fourcc_ || !data) return tkConvertResult::tooShort;
    if (jpeg_) {
        if (!scaling()) return decodeJpeg(data, bytesused, dstRGB, dstW_ * 3, TJPF_RGB);
        tkConvertResult r = decodeJpeg(data, bytesused, srcARGB_.data(), srcW_ * 4, TJPF_BGRX);
        if (r == tkConvertResult::ok)
            scaleToRGB(srcARGB_.data() + (size_t(cropY_) * srcW_ + cropX_) * 4, srcW_ * 4, dstRGB);
        return r;
    }
    if (bytesused < frameBytes_) return tkConvertResult::tooShort;
    if (!scaling()) {
        rawToRGB(data, dstRGB);
    } else {
        rawCropToARGB(data);
        scaleToRGB(srcARGB_.data(), cropW_ * 4, dstRGB);
    }
    return tkConvertResult::ok;
}

// Same size: one pass straight into the destination (two for YUYV).
void tkPixelConverter::rawToRGB(const uint8_t* y, uint8_t* dst) {
    const int w = srcW_, h = srcH_, s = stride_, d = w * 3;
    switch (fourcc_) {
    case V4L2_PIX_FMT_RGB24:
        libyuv::CopyPlane(y, s, dst, d, w * 3, h);
        break;
    case V4L2_PIX_FMT_BGR24:
        libyuv::RAWToRGB24(y, s, dst, d, w, h);  // swaps R and B: either way round
        break;
    case V4L2_PIX_FMT_YUYV:
        libyuv::YUY2ToARGB(y, s, srcARGB_.data(), w * 4, w, h);
        libyuv::ARGBToRAW(srcARGB_.data(), w * 4, dst, d, w, h);
        break;
    case V4L2_PIX_FMT_NV12:
        libyuv::NV12ToRAW(y, s, y + size_t(s) * h, s, dst, d, w, h);
        break;
    case V4L2_PIX_FMT_YUV420: {
        const uint8_t* u = y + size_t(s) * h;
        const uint8_t* v = u + size_t(s / 2) * (h / 2);
        libyuv::I420ToRAW(y, s, u, s / 2, v, s / 2, dst, d, w, h);
        break;
    }
    }
}

// The crop rectangle of a raw frame into srcARGB_ (rows of cropW_ pixels).
void tkPixelConverter::rawCropToARGB(const uint8_t* y) {
    const int s = stride_, x = cropX_, r = cropY_, w = cropW_, h = cropH_;
    uint8_t* out = srcARGB_.data();
    const int o = w * 4;
    switch (fourcc_) {
    case V4L2_PIX_FMT_RGB24:
        libyuv::RAWToARGB(y + size_t(r) * s + x * 3, s, out, o, w, h);
        break;
    case V4L2_PIX_FMT_BGR24:
        libyuv::RGB24ToARGB(y + size_t(r) * s + x * 3, s, out, o, w, h);
        break;
    case V4L2_PIX_FMT_YUYV:
        libyuv::YUY2ToARGB(y + size_t(r) * s + x * 2, s, out, o, w, h);
        break;
    case V4L2_PIX_FMT_NV12: {
        const uint8_t* uv = y + size_t(s) * srcH_;
        libyuv::NV12ToARGB(y + size_t(r) * s + x, s, uv + size_t(r / 2) * s + x, s, out, o, w, h);
        break;
    }
    case V4L2_PIX_FMT_YUV420: {
        const int cs = s / 2;
        const uint8_t* u = y + size_t(s) * srcH_;
        const uint8_t* v = u + size_t(cs) * (srcH_ / 2);
        const size_t c = size_t(r / 2) * cs + x / 2;
        libyuv::I420ToARGB(y + size_t(r) * s + x, s, u + c, cs, v + c, cs, out, o, w, h);
        break;
    }
    }
}

// libyuv's filtering scalers allocate a row per call; nearest-pixel sampling
// does not, and keeps every picked colour one that the camera delivered.
void tkPixelConverter::scaleToRGB(const uint8_t* src, int srcStride, uint8_t* dstRGB) {
    libyuv::ARGBScale(src, srcStride, cropW_, cropH_, dstARGB_.data(), dstW_ * 4, dstW_, dstH_,
                      libyuv::kFilterNone);
    libyuv::ARGBToRAW(dstARGB_.data(), dstW_ * 4, dstRGB, dstW_ * 3, dstW_, dstH_);
}

// A decoder warning (say, a missing end marker) still gives a picture; an error
// or a header naming another size drops the frame.
tkConvertResult tkPixelConverter::decodeJpeg(const uint8_t* data, size_t bytesused, uint8_t* dst,
                                             int pitch, int pixelFormat) {
    if (bytesused == 0 || bytesused > 0xffffffffu) return tkConvertResult::corrupt;
    unsigned char* jpeg = const_cast<unsigned char*>(data);  // TurboJPEG 2 lacks const
    int w = 0, h = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(jpeg_, jpeg, (unsigned long)bytesused, &w, &h, &subsamp, &colorspace))
        return tkConvertResult::corrupt;
    if (w <= 0 || h <= 0) return tkConvertResult::corrupt;  // tables only, no picture
    if (w != srcW_ || h != srcH_) return tkConvertResult::wrongSize;
    if (tjDecompress2(jpeg_, jpeg, (unsigned long)bytesused, dst, w, pitch, h, pixelFormat, 0) &&
        tjGetErrorCode(jpeg_) != TJERR_WARNING)
        return tkConvertResult::corrupt;
    return tkConvertResult::ok;
}
