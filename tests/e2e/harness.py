"""End-to-end test harness: runs a program under a private Xvfb, optionally with
the fake camera preloaded, drives it with real X input (xdotool) and reads its
window back (xgrab).

    with harness.Display() as d:
        app = harness.App(d, argv=[os.environ["COLORPICKER"]], cameras="/dev/video0")
        app.move(100, 80)
        image = app.wait_until(lambda im: im.pixel(5, 5) != (0, 0, 0))
        app.key("Escape")
        self.assertEqual(app.wait_exit(), 0)

Relies on Xvfb, xdotool and the programs named by the environment: XGRAB (the
window grabber) and FAKECAM_LIB (the fake camera library). There is no window
manager: a program's window is a mapped child of the root window, found by its
_NET_WM_PID or as the newest such window. Failures raise AssertionError, so a
unittest case reports them as failures, with the program's output attached.
"""
import os
import pty
import re
import subprocess
import tempfile
import termios
import threading
import time
import struct
import zlib

XGRAB = os.environ.get("XGRAB", "xgrab")
FAKECAM_LIB = os.environ.get("FAKECAM_LIB", "")
SCREEN = (1280, 1024)
WINDOW_TIMEOUT = 20  # seconds for a program to map its window
DRAW_SETTLE = 1.0    # seconds to wait for a first non-black picture
TOOL_TIMEOUT = 10    # seconds for one xdotool or xgrab run


# ---- the fake camera's "coords" pattern ----

def coords_pixel(column, row, frame):
    """The colour the fake camera's coords pattern gives at (column, row) of frame."""
    return (column & 255, row & 255,
            ((column >> 8) & 3) | ((row >> 8) & 3) << 2 | (frame & 15) << 4)


def decode_coords(rgb):
    """(column, row, frame % 16) of a coords-pattern colour."""
    r, g, b = rgb
    return (r | (b & 3) << 8, g | ((b >> 2) & 3) << 8, b >> 4)


# ---- images ----

class Image:
    """An RGB picture, 3 bytes per pixel, top row first."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, bytes(data)

    @classmethod
    def from_ppm(cls, blob):
        m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", blob)
        if not m:
            raise AssertionError("xgrab gave no PPM picture")
        width, height = int(m.group(1)), int(m.group(2))
        data = blob[m.end():m.end() + width * height * 3]
        if len(data) != width * height * 3:
            raise AssertionError("xgrab's picture is short")
        return cls(width, height, data)

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError(f"({x}, {y}) outside {self.width}x{self.height}")
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def region(self, x, y, w, h):
        """Rows of (r, g, b) for the w x h rectangle at (x, y)."""
        return [[self.pixel(x + i, y + j) for i in range(w)] for j in range(h)]

    def save_png(self, path):
        def chunk(kind, payload):
            body = kind + payload
            return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body))
        stride = self.width * 3
        raw = b"".join(b"\0" + self.data[y * stride:(y + 1) * stride] for y in range(self.height))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
            f.write(chunk(b"IEND", b""))


# ---- the X server ----

class Window:
    def __init__(self, line):
        self.id, self.x, self.y, self.width, self.height, self.pid = map(int, line.split())


class Display:
    """A private Xvfb (1280x1024x24) from construction until close() or the end
    of a with block; no window manager. d.env is os.environ plus its DISPLAY."""

    def __init__(self):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % SCREEN,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            self.xvfb.wait()
            raise AssertionError("Xvfb did not start")
        self.name = ":" + number
        self.env = dict(os.environ, DISPLAY=self.name)
        self.apps = []

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        for app in self.apps:
            app.kill()
        if self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()

    def run(self, *argv, check=True):
        """Runs a tool against this display; returns its standard output (bytes)."""
        done = subprocess.run(argv, env=self.env, capture_output=True, timeout=TOOL_TIMEOUT)
        if check and done.returncode != 0:
            raise AssertionError("%s failed: %s" % (" ".join(map(str, argv)),
                                                   done.stderr.decode(errors="replace").strip()))
        return done.stdout

    def windows(self):
        """The mapped top-level windows, oldest first."""
        return [Window(line) for line in self.run(XGRAB, "--list").decode().splitlines()]


# ---- the program under test ----

class App:
    """A program started on a Display with its output captured through a pseudo
    terminal (so it is line-buffered, as at a real terminal); see the module
    comment. cameras: the FAKECAM_DEVICES value, or None for no fake camera."""

    def __init__(self, display, argv, cameras=None, env=None, stats=False, wait_window=True):
        self.display = display
        self.argv = [str(a) for a in argv]
        self._dir = tempfile.TemporaryDirectory(prefix="e2e-")
        self.log_path = os.path.join(self._dir.name, "output.log")
        self.stats_path = os.path.join(self._dir.name, "stats") if stats else None
        self.window = None

        full_env = dict(display.env)
        if cameras is not None:
            preload = full_env.get("LD_PRELOAD")
            full_env["LD_PRELOAD"] = preload + ":" + FAKECAM_LIB if preload else FAKECAM_LIB
            full_env["FAKECAM_DEVICES"] = cameras
        if self.stats_path:
            full_env["FAKECAM_STATS"] = self.stats_path
        full_env.update(env or {})

        # X reuses the ids of windows that are gone, so only live windows count
        known = {w.id for w in display.windows()} | {a.window for a in display.apps if a.alive()}
        master, slave = pty.openpty()
        attrs = termios.tcgetattr(slave)
        attrs[1] &= ~termios.OPOST  # keep "\n" as it is
        termios.tcsetattr(slave, termios.TCSANOW, attrs)
        self._output = bytearray()
        self._changed = threading.Condition()
        try:
            self.proc = subprocess.Popen(self.argv, env=full_env, stdin=subprocess.DEVNULL,
                                         stdout=slave, stderr=slave)
        finally:
            os.close(slave)
        self._master = master
        self._reader = threading.Thread(target=self._read_output, daemon=True)
        self._reader.start()
        display.apps.append(self)
        if wait_window:
            try:
                self._find_window(known)
                self._wait_drawn()
            except BaseException:
                self.kill()
                raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()

    # -- output --

    def _read_output(self):
        with open(self.log_path, "wb") as log:
            while True:
                try:
                    data = os.read(self._master, 65536)
                except OSError:  # EIO: the last writer has gone
                    data = b""
                if not data:
                    break
                log.write(data)
                log.flush()
                with self._changed:
                    self._output += data
                    self._changed.notify_all()
        os.close(self._master)
        with self._changed:
            self._changed.notify_all()

    def output(self):
        """Everything the program printed so far (standard output and error)."""
        with self._changed:
            return self._output.decode(errors="replace")

    def _fail(self, message):
        status = self.proc.poll()
        state = "still running" if status is None else "exited with status %d" % status
        raise AssertionError("%s\n%s (%s); its output:\n%s" % (
            message, " ".join(self.argv), state, self.output()))

    def wait_output(self, regex, timeout=10):
        """Waits until the output matches regex; returns the match."""
        pattern = re.compile(regex)
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                m = pattern.search(self._output.decode(errors="replace"))
                if m:
                    return m
                left = deadline - time.monotonic()
                if left <= 0 or (not self._reader.is_alive() and self.proc.poll() is not None):
                    break
                self._changed.wait(min(left, 0.1))
        self._fail("output never matched %r within %ss" % (regex, timeout))

    # -- the window --

    def _find_window(self, known):
        deadline = time.monotonic() + WINDOW_TIMEOUT
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                self._reader.join(2)
                self._fail("the program ended before it opened a window")
            fresh = [w for w in self.display.windows()
                     if w.id not in known and w.width >= 16 and w.height >= 16]
            own = [w for w in fresh if w.pid == self.proc.pid] or fresh
            if own:
                window = own[-1]
                self.window = window.id
                if window.x < 0 or window.y < 0:  # freeglut's default spot is -1,-1
                    self.display.run("xdotool", "windowmove", str(self.window),
                                     str(max(window.x, 0)), str(max(window.y, 0)))
                self.display.run("xdotool", "windowfocus", str(self.window), check=False)
                return
            time.sleep(0.05)
        self._fail("no window appeared within %ss" % WINDOW_TIMEOUT)

    def _wait_drawn(self):
        deadline = time.monotonic() + DRAW_SETTLE
        while time.monotonic() < deadline:
            image = self._try_grab()
            if image and image.data.count(0) != len(image.data):
                return
            time.sleep(0.05)

    def geometry(self):
        """(x, y, width, height) of the window on the screen."""
        out = self.display.run(XGRAB, "--geometry", str(self.window))
        return tuple(int(v) for v in out.split())

    def _try_grab(self):
        done = subprocess.run([XGRAB, str(self.window)], env=self.display.env,
                              capture_output=True, timeout=TOOL_TIMEOUT)
        return Image.from_ppm(done.stdout) if done.returncode == 0 else None

    def grab(self):
        """The window's current content as an Image."""
        image = self._try_grab()
        if image is None:
            self._fail("cannot read the window's pixels")
        return image

    def wait_until(self, pred, timeout=5, interval=0.05):
        """Grabs the window until pred(image) holds; returns that image."""
        deadline = time.monotonic() + timeout
        while True:
            image = self.grab()
            if pred(image):
                return image
            if time.monotonic() >= deadline:
                fd, path = tempfile.mkstemp(prefix="e2e-last-", suffix=".png")
                os.close(fd)
                image.save_png(path)
                self._fail("the window never showed what was waited for within %ss "
                           "(last picture: %s)" % (timeout, path))
            time.sleep(interval)

    # -- input --

    def _xdotool(self, *args):
        if not self.alive():
            self._fail("cannot send input: the program is not running")
        self.display.run("xdotool", *map(str, args))

    def move(self, x, y):
        """Pointer to (x, y) in window pixels."""
        self._xdotool("mousemove", "--window", self.window, x, y)

    def down(self, button):
        self._xdotool("mousedown", button)

    def up(self, button):
        self._xdotool("mouseup", button)

    def drag(self, button, points):
        """Button down at the first point, moving through the rest, up at the last."""
        self.move(*points[0])
        self.down(button)
        for p in points[1:]:
            self.move(*p)
        self.up(button)

    def key(self, name):
        self._xdotool("key", name)

    def keydown(self, name):
        self._xdotool("keydown", name)

    def keyup(self, name):
        self._xdotool("keyup", name)

    def resize(self, w, h):
        """Resizes the window and waits until the server has done it."""
        self._xdotool("windowsize", self.window, w, h)
        deadline = time.monotonic() + 5
        while self.geometry()[2:] != (w, h):
            if time.monotonic() >= deadline:
                self._fail("the window did not take the size %dx%d" % (w, h))
            time.sleep(0.02)

    # -- the process --

    def stats(self):
        """The fake camera's counters as a dict of ints, or None when there are none."""
        try:
            with open(self.stats_path) as f:
                return {k: int(v) for k, v in re.findall(r"(\w+)=(\d+)", f.read())}
        except (TypeError, OSError):
            return None

    def alive(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=5):
        """The exit status (negative: the signal); fails when still running after timeout."""
        try:
            status = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            self._fail("the program did not end within %ss" % timeout)
        self._reader.join(2)
        return status

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self._reader.join(2)
