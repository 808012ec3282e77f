#!/usr/bin/env python3
"""Prints one table from the JSON files of one bench run (Google Benchmark
aggregates and wholeProgram.py's output): each figure's median and its ratio
to the reference named beside it. Usage: table.py FILE.json..."""
import json
import sys

MIRROR = [f"mirror/{{}}/{s}" for s in ("640/480", "1280/720", "1920/1080")]
ROWS = []
for m in MIRROR:
    for ref in ("memcpy", "RGB24Mirror", "plainLoop"):
        ROWS.append((m.format("mirrorRowsBest"), m.format(ref)))
for fmt in ("YUYV", "NV12", "I420", "RGB24", "BGR24", "MJPEG"):
    for ref in ("bare", "libv4lconvert"):
        ROWS.append((f"convert/{fmt}/tkPixelConverter", f"convert/{fmt}/{ref}"))
ROWS += [
    ("upload/tkTexture::loadData", "upload/glTexImage2D"),
    ("whole/program/cpu_us_per_frame", "whole/floor/cpu_us_per_frame"),
    ("whole/floorFill/cpu_us_per_frame", "whole/floor/cpu_us_per_frame"),
    ("whole/program/cpu_us_per_frame", "whole/floorFill/cpu_us_per_frame"),
    ("whole/program/fps", "whole/floor/fps"),
    ("whole/program/mirrored", "whole/program/delivered"),
    ("whole/program/repeated", None),
    ("whole/program/skipped", None),
]


def medians(paths):
    out = {}
    for path in paths:
        with open(path) as f:
            for b in json.load(f)["benchmarks"]:
                if b.get("aggregate_name", "median") == "median":
                    name = b.get("run_name", b["name"]).removesuffix("_median")
                    out[name] = (b["real_time"], b.get("time_unit", ""))
    return out


def show(value):
    v, unit = value
    return f"{v:,.1f} {unit}".strip() if unit else f"{v:,.0f}"


def main():
    m = medians(sys.argv[1:])
    rows = [("figure", "median", "reference", "median", "ratio")]
    for name, ref in ROWS:
        if name not in m:
            continue
        if ref is None or ref not in m:
            rows.append((name, show(m[name]), "", "", ""))
            continue
        ratio = m[name][0] / m[ref][0] if m[ref][0] else float("nan")
        rows.append((name, show(m[name]), ref, show(m[ref]), f"{ratio:.2f}x"))
    widths = [max(len(r[i]) for r in rows) for i in range(5)]
    for i, r in enumerate(rows):
        print("  ".join(c.ljust(w) if j in (0, 2) else c.rjust(w) for j, (c, w) in enumerate(zip(r, widths))))
        if i == 0:
            print("  ".join("-" * w for w in widths))


if __name__ == "__main__":
    main()
