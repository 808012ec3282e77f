"""Soak run: the colour picker with a fake camera at 30 fps for SOAK_SECONDS
(default 60; `make soak` runs 600). Every 10 s it samples the program's resident
memory (VmRSS) and checks that frames still arrive and are shown and that the
fill follows the pointer. It fails if memory grows by more than 1 MiB over what
it was once warmed up (after the first minute, or a third of a shorter run), or
if frames stop.

Mesa's software renderer allocates large blocks per frame, and glibc's allocator
would keep on its heap the high-water mark of those, which rises in steps with the
machine's load. A fixed mmap threshold hands freed large blocks back at once, so
that resident memory follows what is actually in use."""
import os
import time
import unittest

from faults import LIVE, FaultTest

SECONDS = int(os.environ.get("SOAK_SECONDS", "60"))
INTERVAL = 10
WARM_UP = min(60, SECONDS // 3)
MAX_GROWTH_KIB = 1024
ALLOCATOR = {"GLIBC_TUNABLES": "glibc.malloc.mmap_threshold=131072"}
POINTS = [(100, 100), (560, 120), (560, 440), (100, 440), (340, 260)]


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS for process %d" % pid)


class Soak(FaultTest):
    def test_memory_and_frames_hold_steady(self):
        app = self.start("/dev/video0,fmt=RGB3,size=640x480,fps=30", stats=True, env=ALLOCATOR)
        start = time.monotonic()
        baseline, dequeued, n = None, 0, 0
        print("\n   time  VmRSS(KiB)  frames taken")
        while True:
            n += 1
            time.sleep(max(0.0, start + n * INTERVAL - time.monotonic()))
            elapsed = time.monotonic() - start
            rss = resident_kib(app.proc.pid)
            taken = (app.stats() or {}).get("dequeued", 0)
            print("  %5.0fs  %10d  %12d" % (elapsed, rss, taken), flush=True)

            self.assertGreater(taken, dequeued, "no camera frame taken in the last %ds" % INTERVAL)
            dequeued = taken
            self.assertRedrawnFor(app, *POINTS[n % len(POINTS)], LIVE)
            self.assertPictureChanges(app)

            if baseline is None and elapsed >= WARM_UP:
                baseline = rss
            elif baseline is not None:
                self.assertLessEqual(rss - baseline, MAX_GROWTH_KIB,
                                     "resident memory grew from %d KiB to %d KiB" % (baseline, rss))
            if elapsed >= SECONDS:
                break
        self.assertQuitsWithEscape(app)


if __name__ == "__main__":
    unittest.main()
