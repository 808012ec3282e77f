"""Makes docs/screenshot.png: the program under a private Xvfb, its camera played
by the fake camera's smooth test picture, the pointer over the picture.

    ./scripts/with-xvfb.sh true && python3 docs/screenshot.py [build]
"""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build"))
os.environ.setdefault("XGRAB", os.path.join(build, "tests", "tools", "xgrab"))
os.environ.setdefault("FAKECAM_LIB", os.path.join(build, "tests", "fakecam", "libfakecam.so"))
sys.path.insert(0, os.path.join(here, "..", "tests", "e2e"))

import harness  # noqa: E402

with harness.Display() as display:
    app = harness.App(display, argv=[os.path.join(build, "colorpicker")],
                      cameras="/dev/video0,fmt=YUYV,size=640x480,pattern=gradient")
    app.move(230, 170)
    image = app.wait_until(lambda im: im.pixel(2, 2) == im.pixel(230, 170))
    app.key("Escape")
    app.wait_exit()
image.save_png(os.path.join(here, "screenshot.png"))
print("wrote", os.path.join(here, "screenshot.png"))
