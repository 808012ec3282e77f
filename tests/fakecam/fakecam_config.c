/* Parses FAKECAM_DEVICES entries into struct fc_config (see fakecam_config.h).
 * Relies on libc string functions and the V4L2 header for the fourcc codes. */
#define _GNU_SOURCE
#include "fakecam_config.h"

#include <errno.h>
#include <linux/videodev2.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Gate for both the fmt and the nospc option, through parse_formats; a code missing here makes the
   whole entry unreadable. */
static const uint32_t supported_formats[] = {
    V4L2_PIX_FMT_RGB24, V4L2_PIX_FMT_BGR24, V4L2_PIX_FMT_YUYV,
    V4L2_PIX_FMT_NV12, V4L2_PIX_FMT_YUV420, V4L2_PIX_FMT_MJPEG,
};

bool fc_format_supported(uint32_t fourcc)
{
    for (size_t i = 0; i < sizeof supported_formats / sizeof supported_formats[0]; i++)
        if (supported_formats[i] == fourcc)
            return true;
    return false;
}

/* "F1+F2..." into fourccs; false on an unknown or malformed code. */
static bool parse_formats(char *s, uint32_t *out, int *n)
{
    char *save = NULL;
    *n = 0;
    for (char *f = strtok_r(s, "+", &save); f; f = strtok_r(NULL, "+", &save)) {
        /* The length is checked first because the next step reads exactly four characters. A code
           beyond FC_MAX_FORMATS is an error, not silently dropped. */
        if (strlen(f) != 4 || *n == FC_MAX_FORMATS)
            return false;
        uint32_t code = v4l2_fourcc(f[0], f[1], f[2], f[3]);
        if (!fc_format_supported(code))
            return false;
        out[(*n)++] = code;
    }
    /* strtok_r skips empty pieces, so "RGB3++YUYV" gives two codes, while an empty value gives
       none and fails. */
    return *n > 0;
}

static bool parse_size(const char *s, struct fc_size *out)
{
    /* Catches trailing text: "640x480" converts two items and passes, "640x480p" converts three
       and fails. */
    char tail;
    return sscanf(s, "%dx%d%c", &out->width, &out->height, &tail) == 2 &&
           out->width > 0 && out->height > 0 && out->width <= 8192 && out->height <= 8192;
}

static bool parse_sizes(char *s, struct fc_config *cfg)
{
    char *save = NULL;
    /* Starts from zero so that the listed sizes replace the 640x480 default instead of adding to
       it. */
    cfg->nsizes = 0;
    for (char *f = strtok_r(s, "+", &save); f; f = strtok_r(NULL, "+", &save)) {
        if (cfg->nsizes == FC_MAX_SIZES || !parse_size(f, &cfg->sizes[cfg->nsizes]))
            return false;
        cfg->nsizes++;
    }
    return cfg->nsizes > 0;
}

/* A count >= 0 (or > 0 when positive is set) and nothing after it. */
static bool parse_count(const char *s, long *out, bool positive)
{
    char *end;
    /* strtol reports overflow only through errno, so an old value has to be cleared. The end != s
       test rejects text without digits. */
    errno = 0;
    *out = strtol(s, &end, 10);
    return errno == 0 && end != s && *end == '\0' && *out >= (positive ? 1 : 0);
}

static bool parse_option(char *opt, struct fc_config *cfg)
{
    /* Splits in place at the first '=': "size=1280x720" becomes "size" and "1280x720". Without '='
       value stays null and only the bare flags are accepted. */
    char *value = strchr(opt, '=');
    if (value)
        *value++ = '\0';
    const char *name = opt;
    long n;

    if (!value) {
        if (!strcmp(name, "meta")) cfg->meta = true;
        else if (!strcmp(name, "eacces")) cfg->eacces = true;
        else if (!strcmp(name, "ebusy")) cfg->ebusy = true;
        else return false;
        return true;
    }
    if (!strcmp(name, "fmt"))
        return parse_formats(value, cfg->formats, &cfg->nformats);
    if (!strcmp(name, "size"))
        return parse_sizes(value, cfg);
    if (!strcmp(name, "fps")) {
        /* The limit of 1000 also keeps the cast from long to int lossless. */
        if (!parse_count(value, &n, true) || n > 1000)
            return false;
        cfg->fps = (int)n;
        return true;
    }
    if (!strcmp(name, "nospc"))
        return parse_formats(value, cfg->nospc, &cfg->nnospc);
    /* Zero is allowed here because -1 stands for never; the every K-th frame options below need at
       least 1, their zero being the off state. */
    if (!strcmp(name, "unplug"))
        return parse_count(value, &cfg->unplug, false);
    if (!strcmp(name, "corrupt"))
        return parse_count(value, &cfg->corrupt, true);
    if (!strcmp(name, "truncate"))
        return parse_count(value, &cfg->truncate, true);
    if (!strcmp(name, "errflag"))
        return parse_count(value, &cfg->errflag, true);
    if (!strcmp(name, "bytesused")) {
        if (!strcmp(value, "0")) cfg->bytesused = FC_BYTESUSED_ZERO;
        else if (!strcmp(value, "huge")) cfg->bytesused = FC_BYTESUSED_HUGE;
        else return false;
        return true;
    }
    if (!strcmp(name, "lie"))
        return parse_size(value, &cfg->lie);
    if (!strcmp(name, "stall")) {
        /* "2:0.5" sets a start of 2 and a length of 0.5 seconds; anything after the second number
           fails. */
        char tail;
        cfg->stall = true;
        return sscanf(value, "%lf:%lf%c", &cfg->stall_start, &cfg->stall_length, &tail) == 2 &&
               cfg->stall_start >= 0 && cfg->stall_length >= 0;
    }
    if (!strcmp(name, "pattern")) {
        if (!strcmp(value, "coords")) cfg->pattern = FC_PATTERN_COORDS;
        else if (!strcmp(value, "gradient")) cfg->pattern = FC_PATTERN_GRADIENT;
        else return false;
        return true;
    }
    return false;
}

static void set_defaults(struct fc_config *cfg)
{
    /* Zero is the off state of the flags and frame intervals, and also selects the first
       enumerators, FC_BYTESUSED_TRUE and FC_PATTERN_COORDS. */
    memset(cfg, 0, sizeof *cfg);
    cfg->formats[0] = V4L2_PIX_FMT_RGB24;
    cfg->nformats = 1;
    cfg->sizes[0] = (struct fc_size){640, 480};
    cfg->nsizes = 1;
    cfg->fps = 30;
    cfg->unplug = -1;
}

/* Strips blanks at both ends in place. */
static char *trim(char *s)
{
    while (*s == ' ' || *s == '\t' || *s == '\n')
        s++;
    /* The result points into the caller's buffer, so it must not be freed itself. */
    char *end = s + strlen(s);
    while (end > s && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\n'))
        *--end = '\0';
    return s;
}

int fc_config_find(const char *devices, const char *path, struct fc_config *cfg)
{
    if (!devices || !*devices)
        return ENOENT;
    /* strtok_r writes terminators into the text it splits, so the caller's string is copied first. */
    char *copy = strdup(devices);
    if (!copy)
        return ENOMEM;

    int result = ENOENT;
    /* The entry loop and the option loop are nested, so each needs its own strtok_r state. */
    char *save_entry = NULL;
    for (char *entry = strtok_r(copy, ";", &save_entry); entry;
         entry = strtok_r(NULL, ";", &save_entry)) {
        entry = trim(entry);
        /* Lengths must agree as well, so "/dev/video1" does not match an entry for "/dev/video10". */
        size_t pathlen = strcspn(entry, ",");
        if (pathlen != strlen(path) || strncmp(entry, path, pathlen) != 0)
            continue;

        set_defaults(cfg);
        /* Has to come before the options are split, which would cut the entry at its commas. */
        snprintf(cfg->entry, sizeof cfg->entry, "%s", entry);
        snprintf(cfg->path, sizeof cfg->path, "%s", path);
        result = 0;
        char *save_opt = NULL;
        /* Without a comma this points at the terminator, so the loop finds no options and the
           defaults stand. */
        char *options = entry[pathlen] ? entry + pathlen + 1 : entry + pathlen;
        for (char *opt = strtok_r(options, ",", &save_opt); opt; opt = strtok_r(NULL, ",", &save_opt)) {
            /* parse_option overwrites the '=', so the text for the error message is saved
               beforehand. */
            char shown[128];
            snprintf(shown, sizeof shown, "%s", opt);
            if (!parse_option(opt, cfg)) {
                fprintf(stderr, "fakecam: %s: cannot read option '%s' in FAKECAM_DEVICES\n", path, shown);
                result = EINVAL;
                break;
            }
        }
        /* The first entry for a path wins; later ones are not read. If none matches, cfg is left
           untouched. */
        break;
    }
    free(copy);
    return result;
}
