/* The pictures the fake camera sends: the test patterns drawn as R,G,B and
 * turned into each offered pixel format, plus the garbage of corrupt frames.
 * Relies on libyuv for the YUV formats and TurboJPEG for MJPG. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "fakecam_config.h"

/* Row length and whole-frame size a driver reports for fourcc at width x
 * height; for MJPG bytesperline is 0 and the size a bound on any picture. */
uint32_t fc_bytesperline(uint32_t fourcc, int width);
uint32_t fc_sizeimage(uint32_t fourcc, int width, int height);

/* Scratch space kept between frames; zero-initialise, release with fc_frames_free. */
struct fc_frames {
    unsigned char *rgb, *argb, *out;
    size_t rgb_size, argb_size, out_size;
    void *jpeg;  /* TurboJPEG compressor */
};

/* Draws frame n of pattern at width x height in fourcc and copies at most cap
 * bytes of it to dst. Returns the size of the whole picture (the JPEG's size
 * for MJPG), 0 when it could not be made. */
size_t fc_frames_draw(struct fc_frames *f, enum fc_pattern pattern, uint32_t fourcc,
                      int width, int height, long n, unsigned char *dst, size_t cap);

/* Fills dst with bytes that are no picture (for MJPG not even a JPEG) and
 * returns how many a frame of that format would carry, at most cap. */
size_t fc_frames_garbage(uint32_t fourcc, int width, int height, long n,
                         unsigned char *dst, size_t cap);

void fc_frames_free(struct fc_frames *f);
