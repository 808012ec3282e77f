/* Reading FAKECAM_DEVICES: the devices the fake camera plays and how each one
 * behaves. One entry per device, ';' between entries, PATH[,option...] each.
 * Relies on nothing but libc. */
#pragma once

#include <stdbool.h>
#include <stdint.h>

#define FC_MAX_FORMATS 8
#define FC_MAX_SIZES 16
#define FC_ENTRY_MAX 512

enum fc_pattern { FC_PATTERN_COORDS, FC_PATTERN_GRADIENT };
enum fc_bytesused { FC_BYTESUSED_TRUE, FC_BYTESUSED_ZERO, FC_BYTESUSED_HUGE };

struct fc_size {
    int width, height;
};

struct fc_config {
    char path[FC_ENTRY_MAX];
    char entry[FC_ENTRY_MAX];  /* the whole entry as written: tells devices apart */
    uint32_t formats[FC_MAX_FORMATS];
    int nformats;
    struct fc_size sizes[FC_MAX_SIZES];
    int nsizes;
    int fps;
    bool meta, eacces, ebusy;
    uint32_t nospc[FC_MAX_FORMATS];
    int nnospc;
    long unplug;              /* frames dequeued before the device is gone; -1 never */
    long corrupt, truncate, errflag;  /* every K-th frame; 0 never */
    enum fc_bytesused bytesused;
    struct fc_size lie;       /* generated size when not 0x0 */
    bool stall;
    double stall_start, stall_length;  /* seconds after STREAMON */
    enum fc_pattern pattern;
};

/* Looks up path in devices (the FAKECAM_DEVICES value, may be NULL). Returns 0
 * with cfg filled in, ENOENT when path is not listed, EINVAL (after a message on
 * standard error) when its entry cannot be read. */
int fc_config_find(const char *devices, const char *path, struct fc_config *cfg);

/* True for the pixel formats the fake can produce. */
bool fc_format_supported(uint32_t fourcc);
