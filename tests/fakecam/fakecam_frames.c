/* Test pattern drawing and conversion to the camera's pixel formats.
 * coords:   R = column & 255, G = row & 255,
 *           B = column bits 8-9 | row bits 8-9 << 2 | (frame & 15) << 4;
 * gradient: R and G ramp 0..255 across and down, B = frame * 8.
 * YUV formats use libyuv's BT.601 limited-range conversions (libyuv's "RAW" is
 * R,G,B in memory, its "ARGB" B,G,R,A); MJPG is TurboJPEG at quality 90, 4:2:2. */
#define _GNU_SOURCE
#include "fakecam_frames.h"

#include <linux/videodev2.h>
#include <stdbool.h>
#include <stdlib.h>
#include <string.h>
#include <turbojpeg.h>

#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <libyuv/planar_functions.h>

#define JPEG_SUBSAMP TJSAMP_422
#define JPEG_QUALITY 90

static int half_up(int v) { return (v + 1) / 2; }

uint32_t fc_bytesperline(uint32_t fourcc, int width)
{
    switch (fourcc) {
    case V4L2_PIX_FMT_RGB24:
    case V4L2_PIX_FMT_BGR24: return (uint32_t)width * 3;
    case V4L2_PIX_FMT_YUYV: return (uint32_t)half_up(width) * 4;
    case V4L2_PIX_FMT_NV12:
    case V4L2_PIX_FMT_YUV420: return (uint32_t)width;
    default: return 0;
    }
}

uint32_t fc_sizeimage(uint32_t fourcc, int width, int height)
{
    uint32_t chroma = (uint32_t)half_up(width) * (uint32_t)half_up(height);
    switch (fourcc) {
    case V4L2_PIX_FMT_NV12:
    case V4L2_PIX_FMT_YUV420: return (uint32_t)width * height + 2 * chroma;
    case V4L2_PIX_FMT_MJPEG: return (uint32_t)tjBufSize(width, height, JPEG_SUBSAMP);
    default: return fc_bytesperline(fourcc, width) * (uint32_t)height;
    }
}

/* Grows a scratch buffer to at least size bytes; false when out of memory. */
static bool reserve(unsigned char **buf, size_t *have, size_t size)
{
    if (*have >= size)
        return true;
    unsigned char *p = realloc(*buf, size);
    if (!p)
        return false;
    *buf = p;
    *have = size;
    return true;
}

static void draw_pattern(unsigned char *rgb, enum fc_pattern pattern, int w, int h, long n)
{
    for (int r = 0; r < h; r++) {
        unsigned char *p = rgb + (size_t)r * w * 3;
        for (int c = 0; c < w; c++, p += 3) {
            if (pattern == FC_PATTERN_COORDS) {
                p[0] = (unsigned char)(c & 255);
                p[1] = (unsigned char)(r & 255);
                p[2] = (unsigned char)(((c >> 8) & 3) | (((r >> 8) & 3) << 2) | ((n & 15) << 4));
            } else {
                p[0] = (unsigned char)(w > 1 ? c * 255 / (w - 1) : 0);
                p[1] = (unsigned char)(h > 1 ? r * 255 / (h - 1) : 0);
                p[2] = (unsigned char)((n * 8) & 255);
            }
        }
    }
}

/* Converts the R,G,B picture into f->out; returns its size or 0. */
static size_t convert(struct fc_frames *f, uint32_t fourcc, int w, int h)
{
    size_t size = fc_sizeimage(fourcc, w, h);
    if (!reserve(&f->out, &f->out_size, size))
        return 0;
    if (fourcc == V4L2_PIX_FMT_RGB24) {
        memcpy(f->out, f->rgb, size);
        return size;
    }
    if (fourcc == V4L2_PIX_FMT_BGR24) {
        RAWToRGB24(f->rgb, w * 3, f->out, w * 3, w, h);
        return size;
    }
    if (fourcc == V4L2_PIX_FMT_MJPEG) {
        if (!f->jpeg && !(f->jpeg = tjInitCompress()))
            return 0;
        unsigned long jpeg_size = size;
        unsigned char *out = f->out;
        if (tjCompress2(f->jpeg, f->rgb, w, w * 3, h, TJPF_RGB, &out, &jpeg_size,
                        JPEG_SUBSAMP, JPEG_QUALITY, TJFLAG_NOREALLOC) != 0)
            return 0;
        return jpeg_size;
    }

    if (!reserve(&f->argb, &f->argb_size, (size_t)w * h * 4))
        return 0;
    RAWToARGB(f->rgb, w * 3, f->argb, w * 4, w, h);
    unsigned char *y = f->out, *u = y + (size_t)w * h;
    int cw = half_up(w);
    size_t chroma = (size_t)cw * half_up(h);
    switch (fourcc) {
    case V4L2_PIX_FMT_YUYV:
        ARGBToYUY2(f->argb, w * 4, f->out, (int)fc_bytesperline(fourcc, w), w, h);
        break;
    case V4L2_PIX_FMT_NV12:
        ARGBToNV12(f->argb, w * 4, y, w, u, cw * 2, w, h);
        break;
    case V4L2_PIX_FMT_YUV420:
        ARGBToI420(f->argb, w * 4, y, w, u, cw, u + chroma, cw, w, h);
        break;
    default:
        return 0;
    }
    return size;
}

size_t fc_frames_draw(struct fc_frames *f, enum fc_pattern pattern, uint32_t fourcc,
                      int width, int height, long n, unsigned char *dst, size_t cap)
{
    if (!reserve(&f->rgb, &f->rgb_size, (size_t)width * height * 3))
        return 0;
    draw_pattern(f->rgb, pattern, width, height, n);
    size_t size = convert(f, fourcc, width, height);
    memcpy(dst, f->out, size < cap ? size : cap);
    return size;
}

size_t fc_frames_garbage(uint32_t fourcc, int width, int height, long n,
                         unsigned char *dst, size_t cap)
{
    size_t size = fc_sizeimage(fourcc, width, height);
    if (fourcc == V4L2_PIX_FMT_MJPEG)
        size /= 4;  /* about what a real picture of this size takes */
    if (size > cap)
        size = cap;
    uint32_t x = 2463534242u ^ (uint32_t)n;  /* xorshift: fixed per frame number */
    for (size_t i = 0; i < size; i++) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        dst[i] = (unsigned char)x;
    }
    if (size >= 2)
        dst[0] = dst[1] = 0;  /* never the JPEG start marker FF D8 */
    return size;
}

void fc_frames_free(struct fc_frames *f)
{
    free(f->rgb);
    free(f->argb);
    free(f->out);
    if (f->jpeg)
        tjDestroy(f->jpeg);
    memset(f, 0, sizeof *f);
}
