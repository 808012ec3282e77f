"""The fault runs' fixture: the colour picker under a private X server with a fake
camera that misbehaves in one way per case, and what each run must still show.

Whatever the camera does, the window goes on being redrawn (the fill and the
crosshair follow the pointer), the program prints why it lost frames, nothing
reports a sanitizer finding, and Escape ends it with status 0. Which picture a
case shows decides how the redrawing is seen:
  NONE   no frame ever arrives: the view stays black and only the crosshair moves;
  LIVE   frames keep coming: the fill is the view's pixel under the pointer, and
         the picture changes;
  STILL  frames came and then stopped for good: the fill still follows the pointer.
"""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "program"))

import harness  # noqa: E402
from picker import BLACK, fill_colour, in_view, picks_from  # noqa: E402

NONE, LIVE, STILL = "no picture", "live picture", "picture that stopped"
SANITIZER_REPORT = r"ERROR: (Address|Leak)Sanitizer|runtime error:"
# Two pointer positions inside the view, far apart, and a point of the picture
# well away from both crosshairs.
POINTS = [(150, 130), (520, 400)]
PICTURE_SAMPLE = (500, 120)


def crosshair_at(image, x, y):
    """True when the crosshair's light stroke below (x, y) stands out against the
    same column further down, where no crosshair is."""
    return image.pixel(x + 1, y + 13) != image.pixel(x + 1, y + 30)


def fill_follows(image, x, y, exact):
    """The fill is the picture's pixel under the pointer; exact: and that pixel is the
    one the fake camera's coords pattern puts there."""
    if exact:
        return picks_from(image, x, y)
    return fill_colour(image, x, y) == image.pixel(x, y)


class FaultCase:
    """One row of a fault table: a name, the fake camera's FAKECAM_DEVICES value, a
    regex that the program's output must match (None: nothing to say) and the
    picture that results. exact: the frames carry the coords pattern unchanged."""

    def __init__(self, name, cameras, message, picture, exact=True):
        self.name, self.cameras, self.message = name, cameras, message
        self.picture, self.exact = picture, exact


class FaultTest(unittest.TestCase):
    """One private X server per test; run_cases starts the program once per case.
    patience: seconds to wait for each thing the window should show."""

    patience = 5

    def setUp(self):
        self.display = harness.Display()
        self.addCleanup(self.display.close)

    def start(self, cameras, stats=False, wrapper=(), env=None):
        app = harness.App(self.display, argv=[*wrapper, os.environ["COLORPICKER"]],
                          cameras=cameras, stats=stats, env=env)
        self.addCleanup(app.kill)
        return app

    def run_cases(self, cases):
        for case in cases:
            with self.subTest(case.name, cameras=case.cameras):
                app = self.start(case.cameras)
                try:
                    self.check(app, case)
                finally:
                    app.kill()

    def check(self, app, case):
        if case.message:
            app.wait_output(case.message, timeout=10)
        for x, y in POINTS:
            self.assertRedrawnFor(app, x, y, case.picture, case.exact)
        if case.picture == LIVE:
            self.assertPictureChanges(app)
        self.assertQuitsWithEscape(app)

    def assertRedrawnFor(self, app, x, y, picture, exact=True):
        app.move(x, y)
        if picture == NONE:
            image = app.wait_until(lambda im: crosshair_at(im, x, y), timeout=self.patience)
            self.assertEqual(fill_colour(image, x, y), BLACK)
            if in_view(x, y):
                self.assertEqual(image.pixel(x, y), BLACK)
        else:
            app.wait_until(lambda im: fill_follows(im, x, y, exact), timeout=self.patience)

    def assertPictureChanges(self, app):
        first = app.grab().pixel(*PICTURE_SAMPLE)
        app.wait_until(lambda im: im.pixel(*PICTURE_SAMPLE) != first, timeout=self.patience)

    def assertQuitsWithEscape(self, app):
        app.key("Escape")
        status = app.wait_exit(timeout=2 * self.patience)
        self.assertNotRegex(app.output(), SANITIZER_REPORT)
        self.assertEqual(status, 0, app.output())


def frame_number(image, point=PICTURE_SAMPLE):
    """The coords pattern's frame counter (mod 16) shown at a view point."""
    return harness.decode_coords(image.pixel(*point))[2]


def wait_still(app, timeout=10, looks=3, step=0.2):
    """Waits until `looks` grabs, step seconds apart, show one and the same frame;
    returns its number."""
    deadline = time.monotonic() + timeout
    seen = []
    while time.monotonic() < deadline:
        seen = (seen + [frame_number(app.grab())])[-looks:]
        if len(seen) == looks and len(set(seen)) == 1:
            return seen[0]
        time.sleep(step)
    raise AssertionError("the picture never stood still within %ss: frames %s" % (timeout, seen))
