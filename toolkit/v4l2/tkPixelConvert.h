// tkPixelConvert: turns one camera frame, as the V4L2 driver hands it over, into
// width x height RGB (R,G,B bytes, top row first, no row padding). Pairs with
// tkV4l2Camera, which configures it once per negotiated format; benchmarks and
// fuzzers call it directly, without a device. Relies on libyuv and TurboJPEG.
//  [X] RGB24, BGR24, YUYV, NV12, YU12 (I420): strides from the driver's bytesperline
//  [X] MJPEG, decoded straight into the destination when no scaling is needed
//  [X] other device sizes: centre crop to the destination's aspect ratio, then
//      nearest-pixel scaling (every output pixel is a colour the camera saw)
//  [X] frames shorter than the format needs, undecodable JPEGs and JPEGs of
//      another size are dropped; nothing is read past bytesused
//  [X] all working memory is allocated by init; convert allocates nothing
//      (except inside TurboJPEG, whose decoder takes its memory per image)
//  [ ] planar multi-buffer formats (V4L2 *_MPLANE), odd sizes in YUV formats
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class tkConvertResult {
    ok,         // dstRGB holds the new frame
    tooShort,   // fewer bytes than the format needs: dropped, dstRGB untouched
    corrupt,    // not a decodable JPEG: dropped
    wrongSize,  // a JPEG whose header names another size: dropped, dstRGB untouched
};

class tkPixelConverter {
public:
    tkPixelConverter() = default;
    ~tkPixelConverter();
    tkPixelConverter(const tkPixelConverter&) = delete;
    tkPixelConverter& operator=(const tkPixelConverter&) = delete;

    // True for the fourccs (V4L2_PIX_FMT_*) that init accepts.
    static bool supports(uint32_t fourcc);
    static bool isCompressed(uint32_t fourcc);

    // Prepares frames of fourcc at srcWidth x srcHeight with rows of
    // bytesPerLine bytes (0: tightly packed; ignored for MJPEG) for output at
    // dstWidth x dstHeight. False, with nothing usable, when the format is not
    // supported or the sizes or line length are impossible.
    bool init(uint32_t fourcc, int srcWidth, int srcHeight, uint32_t bytesPerLine,
              int dstWidth, int dstHeight);

    // Converts the frame in data[0, bytesused) into dstRGB (dstWidth x
    // dstHeight x 3 bytes). A JPEG that fails part-way may leave dstRGB partly
    // written even though the frame is dropped.
    tkConvertResult convert(const uint8_t* data, size_t bytesused, uint8_t* dstRGB);

    // Bytes a raw frame must hold (0 for MJPEG, whose size varies).
    size_t frameBytes() const { return frameBytes_; }

private:
    void release();
    bool scaling() const { return srcW_ != dstW_ || srcH_ != dstH_; }
    void rawToRGB(const uint8_t* data, uint8_t* dstRGB);
    void rawCropToARGB(const uint8_t* data);
    tkConvertResult decodeJpeg(const uint8_t* data, size_t bytesused, uint8_t* dst,
                               int pitch, int pixelFormat);
    void scaleToRGB(const uint8_t* srcARGB, int srcStride, uint8_t* dstRGB);

    uint32_t fourcc_ = 0;
    int srcW_ = 0, srcH_ = 0, dstW_ = 0, dstH_ = 0;
    int stride_ = 0;            // bytes per source row (first plane)
    size_t frameBytes_ = 0;
    int cropX_ = 0, cropY_ = 0, cropW_ = 0, cropH_ = 0;
    std::vector<uint8_t> srcARGB_;  // source (or its crop) as libyuv ARGB
    std::vector<uint8_t> dstARGB_;  // scaled, before the final RGB pass
    void* jpeg_ = nullptr;          // TurboJPEG decompressor
};
