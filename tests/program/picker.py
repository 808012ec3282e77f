"""What the colour picker's window should show, for the end-to-end tests.

The fake camera's "coords" pattern says in every pixel which camera column and
row it came from, so a window pixel can be traced back exactly to the camera
pixel it shows: the view sits at (20, 20) and shows the frame mirrored.
"""
import os
import unittest

import harness

VIEW_X, VIEW_Y, VIEW_W, VIEW_H = 20, 20, 640, 480
WINDOW_W, WINDOW_H = 680, 520
BLACK = (0, 0, 0)
GREY = (100, 100, 100)
CAMERA = "/dev/video0,fmt=RGB3,size=640x480,fps=30"


def in_view(x, y):
    return VIEW_X <= x < VIEW_X + VIEW_W and VIEW_Y <= y < VIEW_Y + VIEW_H


def camera_source(x, y):
    """The camera (column, row) that window point (x, y) inside the view shows."""
    return VIEW_W - 1 - (x - VIEW_X), y - VIEW_Y


def margin_sample(px, py):
    """A window point in the margin, as far from the crosshair at (px, py) as can be."""
    corners = [(2, 2), (WINDOW_W - 3, 2), (2, WINDOW_H - 3), (WINDOW_W - 3, WINDOW_H - 3)]
    return max(corners, key=lambda c: (c[0] - px) ** 2 + (c[1] - py) ** 2)


def fill_colour(image, px, py):
    return image.pixel(*margin_sample(px, py))


def picks_from(image, px, py):
    """True when the window fill is the mirrored camera pixel under (px, py)."""
    fill = fill_colour(image, px, py)
    if not in_view(px, py):
        return fill == BLACK
    column, row, _ = harness.decode_coords(fill)
    return (column, row) == camera_source(px, py) and fill == image.pixel(px, py)


def view_mismatches(image, away_from=None, step=1):
    """View pixels that are not the mirrored camera pixel of one and the same frame,
    skipping the 41 by 41 square round the crosshair at away_from."""
    bad, frames = [], set()
    for y in range(VIEW_Y, VIEW_Y + VIEW_H, step):
        for x in range(VIEW_X, VIEW_X + VIEW_W, step):
            if away_from and abs(x - away_from[0]) <= 20 and abs(y - away_from[1]) <= 20:
                continue
            column, row, frame = harness.decode_coords(image.pixel(x, y))
            frames.add(frame)
            if (column, row) != camera_source(x, y):
                bad.append((x, y))
    if len(frames) > 1:
        bad.append(("frames", sorted(frames)))
    return bad


class PickerTest(unittest.TestCase):
    """Starts the program under a private X server for each test."""

    cameras = CAMERA

    def setUp(self):
        self.display = harness.Display()
        self.display.__enter__()
        self.addCleanup(self.display.__exit__, None, None, None)
        self.start()

    def start(self, *arguments):
        self.app = harness.App(self.display, argv=[os.environ["COLORPICKER"], *arguments],
                               cameras=self.cameras)
        self.addCleanup(self.app.kill)

    def point_at(self, x, y):
        self.app.move(x, y)
        return self.app.wait_until(lambda im: picks_from(im, x, y), timeout=5)

    def assertPicks(self, x, y):
        image = self.point_at(x, y)
        self.assertTrue(picks_from(image, x, y),
                        f"pointer at ({x}, {y}): fill {fill_colour(image, x, y)}")
        return image

    def assertQuitsWithEscape(self):
        self.app.key("Escape")
        self.assertEqual(self.app.wait_exit(timeout=5), 0)
