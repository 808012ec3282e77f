"""The pick: the window fill is exactly the mirrored camera pixel under the pointer
inside the view and black outside it; the picture is live and mirrored pixel for pixel."""
import time
import unittest

import harness
from picker import BLACK, PickerTest, fill_colour, margin_sample, picks_from, view_mismatches


class Picking(PickerTest):
    def test_corners_and_centre_of_the_view(self):
        # (459, 220) shows camera pixel (200, 200): channels above 127 reach the fill as they are.
        for x, y in [(20, 20), (659, 20), (20, 499), (659, 499), (340, 260), (459, 220)]:
            with self.subTest(point=(x, y)):
                self.assertPicks(x, y)

    def test_margin_and_one_past_each_edge_is_black(self):
        for x, y in [(10, 10), (670, 260), (340, 510), (19, 260), (340, 19), (660, 260), (340, 500)]:
            with self.subTest(point=(x, y)):
                image = self.assertPicks(x, y)
                self.assertEqual(fill_colour(image, x, y), BLACK)

    def test_view_shows_the_mirrored_frame_away_from_the_crosshair(self):
        image = self.assertPicks(200, 150)
        self.assertEqual(view_mismatches(image, away_from=(200, 150)), [])

    def test_picture_and_fill_are_live(self):
        first = self.assertPicks(300, 300)
        time.sleep(0.3)
        second = self.assertPicks(300, 300)
        frame = lambda im, x, y: harness.decode_coords(im.pixel(x, y))[2]
        self.assertNotEqual(frame(first, 100, 100), frame(second, 100, 100))
        # In one window image the fill and the picture come from the same frame.
        self.assertEqual(frame(second, *margin_sample(300, 300)), frame(second, 100, 100))


class Resized(PickerTest):
    def test_grey_beyond_680_by_520_everything_else_in_place(self):
        self.assertPicks(340, 260)
        self.app.resize(900, 700)
        image = self.app.wait_until(lambda im: (im.width, im.height) == (900, 700), timeout=5)
        image = self.app.wait_until(lambda im: picks_from(im, 340, 260), timeout=5)
        for x, y in [(680, 0), (899, 519), (0, 520), (679, 699), (899, 699), (800, 600)]:
            self.assertEqual(image.pixel(x, y), (100, 100, 100), (x, y))
        self.assertEqual(view_mismatches(image, away_from=(340, 260), step=7), [])
        # The crosshair follows the pointer into the grey area, where the pick is black.
        self.assertPicks(800, 600)


if __name__ == "__main__":
    unittest.main()
