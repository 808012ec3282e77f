"""The colour picker under valgrind's memcheck for a few seconds with the fake
camera, raw and JPEG frames (some of them corrupt or cut short): the pointer
moves, the fill follows, Escape ends it, and memcheck finds no invalid read or
write, no use of unset memory and no bad system call argument. Leaks are the
sanitizer tree's business. Suppressions: valgrind.supp."""
import os
import unittest

import harness
from faults import LIVE, POINTS, FaultTest

SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "valgrind.supp")
MEMCHECK = ["valgrind", "--tool=memcheck", "--error-exitcode=99", "--errors-for-leak-kinds=none",
            "--num-callers=40", "--suppressions=" + SUPPRESSIONS]
CAMERAS = [
    ("raw frames", "/dev/video0,fmt=RGB3"),
    ("JPEG frames, some corrupt or short", "/dev/video0,fmt=MJPG,pattern=gradient,corrupt=3,truncate=5"),
]


class Memcheck(FaultTest):
    patience = 60  # everything runs many times slower under memcheck

    def setUp(self):
        super().setUp()
        harness.WINDOW_TIMEOUT = self.patience

    def test_no_memory_errors(self):
        for name, cameras in CAMERAS:
            with self.subTest(name):
                app = self.start(cameras, wrapper=MEMCHECK)
                try:
                    for x, y in POINTS:
                        self.assertRedrawnFor(app, x, y, LIVE, exact=False)
                    self.assertQuitsWithEscape(app)
                    self.assertRegex(app.output(), r"ERROR SUMMARY: 0 errors")
                finally:
                    app.kill()


if __name__ == "__main__":
    unittest.main()
