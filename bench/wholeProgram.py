#!/usr/bin/env python3
"""Whole-program figures under the X server named by DISPLAY: the program
against the fake camera at 30 fps, and the floor (one textured quad per
frame), each run for a fixed time after a short settle. Reads CPU time from
/proc, frames shown and frames mirrored from the frameCounter preload, frames
delivered from the fake camera's FAKECAM_STATS. Prints the medians over the
repetitions as Google Benchmark style JSON, for table.py. The floor runs twice:
as is, and with the full-window fill the program also draws ("floorFill"), so
the table shows how much of the gap that inherent pass is.

Usage: wholeProgram.py PROGRAM FLOOR COUNTER_LIB FAKECAM_LIB [SECONDS [REPETITIONS]]"""
import json
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time

SETTLE = 1.5
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime + stime, all threads


def counters(path):
    try:
        with open(path, "rb") as f:
            data = f.read(32)
    except OSError:
        data = b""
    return struct.unpack("<4Q", data) if len(data) == 32 else (0, 0, 0, 0)


def wait_for_frames(proc, count_file, timeout=20):
    end = time.monotonic() + timeout
    while counters(count_file)[0] == 0:
        if proc.poll() is not None or time.monotonic() > end:
            sys.exit(f"wholeProgram: {proc.args[0]} showed no frame (exit status {proc.poll()})")
        time.sleep(0.05)


def dequeued(path):
    try:
        with open(path) as f:
            fields = dict(kv.split("=") for kv in f.read().split())
        return int(fields["dequeued"])
    except (OSError, KeyError, ValueError):
        return 0


def sample(pid, count_file, stats_file):
    return cpu_seconds(pid), counters(count_file), dequeued(stats_file)


def run_once(argv, preload, seconds, camera):
    with tempfile.TemporaryDirectory() as tmp:
        count_file, stats_file = os.path.join(tmp, "count"), os.path.join(tmp, "stats")
        env = dict(os.environ, LD_PRELOAD=":".join(preload), FRAMECOUNT_FILE=count_file)
        if camera:
            env.update(FAKECAM_DEVICES="/dev/video0,fmt=RGB3,size=640x480,fps=30",
                       FAKECAM_STATS=stats_file)
        proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for_frames(proc, count_file)
            time.sleep(SETTLE)
            cpu0, (sw0, up0, rep0, sk0), dq0 = sample(proc.pid, count_file, stats_file)
            t0 = time.monotonic()
            time.sleep(seconds)
            cpu1, (sw1, up1, rep1, sk1), dq1 = sample(proc.pid, count_file, stats_file)
            t1 = time.monotonic()
        finally:
            proc.kill()
            proc.wait()
        shown = max(sw1 - sw0, 1)
        return {
            "cpu_us_per_frame": (cpu1 - cpu0) * 1e6 / shown,
            "fps": shown / (t1 - t0),
            "delivered": dq1 - dq0,
            "mirrored": up1 - up0,
            "repeated": rep1 - rep0,
            "skipped": sk1 - sk0,
        }


def main():
    program, floor, counter, fakecam = sys.argv[1:5]
    seconds = float(sys.argv[5]) if len(sys.argv) > 5 else 5
    reps = int(sys.argv[6]) if len(sys.argv) > 6 else 3
    results = {"program": [], "floor": [], "floorFill": []}
    for _ in range(reps):
        results["program"].append(run_once([program], [fakecam, counter], seconds, True))
        results["floor"].append(run_once([floor], [counter], seconds, False))
        results["floorFill"].append(run_once([floor, "fill"], [counter], seconds, False))
    rows = []
    for who, runs in results.items():
        for key in runs[0]:
            if who != "program" and key not in ("cpu_us_per_frame", "fps"):
                continue
            unit = "us" if key == "cpu_us_per_frame" else ""
            rows.append({"name": f"whole/{who}/{key}", "aggregate_name": "median",
                         "real_time": statistics.median(r[key] for r in runs), "time_unit": unit,
                         "repetitions": reps, "seconds": seconds})
    json.dump({"benchmarks": rows}, sys.stdout, indent=1)


if __name__ == "__main__":
    main()
