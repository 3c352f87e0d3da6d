#!/usr/bin/python3
"""Drives the game's programs in an X server of their own, with real input.

Each run starts Xvfb (it picks a free display itself), starts one program in it, sends input through
XTEST, reads the window back with GetImage and sends the window manager's close request by hand. Every
wait polls a condition with a generous bound and ends at once, with the program's exit status and
error stream, when the program it waits on has died; a loaded machine only makes a run slower.
The end-to-end tests, the screenshots, the reliability runs and the scripts all start their X server
and drive the programs through here. Needs Debian's python3-xlib and python3-pil (the system
/usr/bin/python3 has them).

As a command, it runs another command in an X server of its own:

    gamedrive.py xvfb-run -- COMMAND [ARG...]

COMMAND runs with DISPLAY set to a fresh Xvfb, which ends with it; the exit status is COMMAND's.
Xvfb is CAR_GAME_XVFB when that is set, else the Xvfb on PATH.
"""
import ctypes
import glob
import os
import re
import select
import signal
import subprocess
import sys
import tempfile
import time

from PIL import Image
from Xlib import X, XK, display, error, protocol
from Xlib.error import XError
from Xlib.ext import damage
from Xlib.ext import xtest

import xpixels

WIDTH = 840
HEIGHT = 650
WAIT_S = 60.0

# Where the menu's buttons are, in window pixels (their centres).
NEW_GAME = (150, 100)
SETTINGS = (400, 100)
EXIT = (650, 100)
# The edition-3 timer text and the edition-2 "GAME OVER" text.
TIMER_RECT = (0, 0, 200, 100)
GAME_OVER_RECT = (20, 162, 820, 362)
GAME_OVER_RED = (255, 50, 50)


def check(condition, message):
    """Fails the test with message unless condition holds."""
    if not condition:
        raise AssertionError(message)


def wait_until(condition, what, timeout=WAIT_S, interval=0.02):
    """Polls condition() until it returns something true and returns that; fails after timeout.
    An exception from condition ends the wait at once."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"waited {timeout:.0f} s in vain for {what}")
        time.sleep(interval)


def exit_text(status):
    """An exit status as a person reads it: a number, or the signal that ended the process."""
    if status is not None and status < 0:
        try:
            return f"killed by {signal.Signals(-status).name}"
        except ValueError:
            return f"killed by signal {-status}"
    return f"status {status}"


class GameEnded(AssertionError):
    """The game ended while something was waiting on it or reading its window."""


class XvfbFailed(AssertionError):
    """The X server did not start, or did not say which display it took."""


# The game's failure messages are its own, in French, and exact; what SDL adds after one of them is
# SDL's wording, which an SDL release may change: one line of some text that is not a message.
SDL_TEXT = r"(?:(?!Erreur )[^\n])+"


def messages_pattern(messages):
    """A pattern for an error stream of exactly these messages, in order, each with SDL's text after
    it: messages are (text, line_end) pairs, line_end being whether a line end follows SDL's text."""
    return re.compile("".join(re.escape(text) + SDL_TEXT + ("\n" if line_end else "")
                              for text, line_end in messages) + r"\Z")


def image_pixels(info, image):
    """The pixels of a GetImage reply (ZPixmap) as B, G, R, 0 each, read by the server's byte order and
    the masks of the picture's visual (a big-endian server sends pad, R, G, B). info is what the server
    said of itself at the connection (an Xlib Display's display.info)."""
    visual = next((v for screen in info.roots for depth in screen.allowed_depths for v in depth.visuals
                   if v.visual_id == image.visual), None)
    check(visual is not None, f"the picture's visual {image.visual:#x} is none of the server's")
    bits = next((f.bits_per_pixel for f in info.pixmap_formats if f.depth == image.depth), None)
    check(bits is not None, f"the server has no pixel format for the picture's depth {image.depth}")
    return xpixels.bgrx(image.data, info.image_byte_order, visual.red_mask, visual.green_mask,
                        visual.blue_mask, bits)


class Shot:
    """One picture of the window: WIDTH x HEIGHT pixels, 4 bytes each (B, G, R, 0) on any X server."""

    def __init__(self, data):
        self.data = bytes(data)

    def pixel(self, x, y):
        i = (y * WIDTH + x) * 4
        b, g, r = self.data[i], self.data[i + 1], self.data[i + 2]
        return (r, g, b)

    def row(self, y, x0=0, x1=WIDTH):
        return self.data[(y * WIDTH + x0) * 4:(y * WIDTH + x1) * 4]

    def diff(self, other, rect=(0, 0, WIDTH, HEIGHT), skip=None):
        """How many pixels of rect (x0, y0, x1, y1) differ; pixels inside the rect skip are not counted."""
        x0, y0, x1, y1 = rect
        count = 0
        for y in range(y0, y1):
            a = self.row(y, x0, x1)
            b = other.row(y, x0, x1)
            if a == b:
                continue
            for i in range(0, len(a), 4):
                if a[i:i + 4] != b[i:i + 4]:
                    x = x0 + i // 4
                    if skip and skip[0] <= x < skip[2] and skip[1] <= y < skip[3]:
                        continue
                    count += 1
        return count

    def same(self, other, rect=(0, 0, WIDTH, HEIGHT)):
        """Whether the two pictures are equal inside rect (x0, y0, x1, y1)."""
        x0, y0, x1, y1 = rect
        return all(self.row(y, x0, x1) == other.row(y, x0, x1) for y in range(y0, y1))

    def count(self, predicate, rect=(0, 0, WIDTH, HEIGHT), step=1):
        """How many pixels of rect (sampled every step pixels both ways) satisfy predicate(r, g, b)."""
        x0, y0, x1, y1 = rect
        n = 0
        for y in range(y0, y1, step):
            line = self.row(y, x0, x1)
            for i in range(0, len(line), 4 * step):
                if predicate(line[i + 2], line[i + 1], line[i]):
                    n += 1
        return n

    def count_colour(self, rgb, rect=(0, 0, WIDTH, HEIGHT)):
        """How many pixels of rect (x0, y0, x1, y1) are exactly the colour rgb."""
        x0, y0, x1, y1 = rect
        # The padding byte of every pixel is 0 and ends the pattern, so a match is always one whole pixel.
        pattern = bytes((rgb[2], rgb[1], rgb[0], 0))
        return sum(self.row(y, x0, x1).count(pattern) for y in range(y0, y1))

    def is_black(self):
        return self.data.count(0) == len(self.data)

    def save_png(self, path):
        """Writes the picture as an RGB PNG file."""
        Image.frombuffer("RGB", (WIDTH, HEIGHT), self.data, "raw", "BGRX", 0, 1).save(path, compress_level=9)


class Xvfb:
    """An X server of the run's own, on a display number it picks itself; ended by its PID.

    program is the Xvfb to start (default: CAR_GAME_XVFB, else Xvfb on PATH); timeout bounds the wait
    for it to report its display. Its name (":N") is in name once the with-block is entered.
    With CAR_GAME_XVFB_NO_MITSHM=1 the server leaves out its shared-memory extension (MIT-SHM), and
    SDL sends each frame over the socket instead: for memcheck under qemu-user, which reports errors
    inside SDL's shared-memory path that a real machine does not have. A picture may then catch a
    frame half sent, which only tests that wait for whole screens (the memcheck sessions) can bear.
    """

    def __init__(self, program=None, timeout=WAIT_S):
        self.program = program or os.environ.get("CAR_GAME_XVFB") or "Xvfb"
        self.no_mitshm = os.environ.get("CAR_GAME_XVFB_NO_MITSHM") == "1"
        self.timeout = timeout
        self.proc = None
        self.name = None

    def __enter__(self):
        self._log = tempfile.TemporaryFile()
        read_end, write_end = os.pipe()
        try:
            self.proc = subprocess.Popen(
                [self.program, "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                 "-nolisten", "tcp", "-noreset"] + (["-extension", "MIT-SHM"] if self.no_mitshm else []),
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=self._log, stderr=self._log)
        except OSError as e:
            os.close(read_end)
            self._log.close()
            raise XvfbFailed(f"could not start {self.program}: {e}") from None
        finally:
            os.close(write_end)
        try:
            self.name = ":" + self._read_display(read_end)
        except BaseException:
            self._stop()
            raise
        finally:
            os.close(read_end)
        return self

    def _read_display(self, read_end):
        number = b""
        deadline = time.monotonic() + self.timeout
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            ready, _, _ = select.select([read_end], [], [], max(left, 0))
            if not ready:
                raise XvfbFailed(f"{self.program} reported no display within {self.timeout:.0f} s"
                                 f"{self._log_text()}")
            part = os.read(read_end, 16)
            if not part:
                # The write end closes when the server ends: it died before it had a display.
                try:
                    status = self.proc.wait(timeout=self.timeout)
                except subprocess.TimeoutExpired:
                    status = None
                raise XvfbFailed(f"{self.program} ended ({exit_text(status)}) before reporting a display"
                                 f"{self._log_text()}")
            number += part
        text = number.decode(errors="replace").strip()
        if not text.isdigit():
            raise XvfbFailed(f"{self.program} reported the display {text!r}, not a number")
        return text

    def _log_text(self):
        self._log.seek(0)
        text = self._log.read().decode(errors="replace").strip()
        return f"; it said:\n{text}" if text else "; it said nothing"

    def _stop(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self._log.close()

    def __exit__(self, *exc):
        self._stop()
        return False


# A private runtime directory for the programs of this run, as a desktop session gives its user one
# (mode 0700): SDL looks there for a Wayland display first, and libwayland complains on the error
# stream when XDG_RUNTIME_DIR is unset. Removed when the driver ends.
XDG_RUNTIME = tempfile.TemporaryDirectory(prefix="xdg-")
os.chmod(XDG_RUNTIME.name, 0o700)


# The renderers a run can give the game, named by CAR_GAME_RENDERER: "software" (the default) is
# SDL's software renderer presenting without OpenGL, whose pixels are exact; "default" sets nothing and
# leaves SDL to its own choice, OpenGL, which in Xvfb (as on any machine without a graphics driver) is
# Mesa's llvmpipe: the game as a player gets it, with text and scaling a level off here and there.
RENDERERS = {
    "software": {"SDL_RENDER_DRIVER": "software", "SDL_FRAMEBUFFER_ACCELERATION": "0"},
    "default": {},
}


def renderer():
    """The renderer the run asks for (CAR_GAME_RENDERER, default "software")."""
    name = os.environ.get("CAR_GAME_RENDERER") or "software"
    check(name in RENDERERS, f"CAR_GAME_RENDERER={name!r} is none of {sorted(RENDERERS)}")
    return name


# A runtime directory of the runs' own, as a session gives each user, removed when the driver ends:
# without one, libwayland (which Mesa's OpenGL and SDL 3 load) prints "XDG_RUNTIME_DIR is invalid".
RUNTIME_DIR = tempfile.TemporaryDirectory(prefix="xdg-")
os.chmod(RUNTIME_DIR.name, 0o700)


def game_env(xvfb):
    env = dict(os.environ)
    env["XDG_RUNTIME_DIR"] = RUNTIME_DIR.name
    for variable in ("SDL_VIDEODRIVER", "SDL_RENDER_DRIVER", "SDL_FRAMEBUFFER_ACCELERATION"):
        env.pop(variable, None)
    env.update({
        "DISPLAY": xvfb.name,
        "XDG_RUNTIME_DIR": XDG_RUNTIME.name,
        "SDL_AUDIODRIVER": "dummy",
        "MESA_SHADER_CACHE_DISABLE": "true",
    })
    env.update(RENDERERS[renderer()])
    return env


class Game:
    """One running program in an Xvfb: its process, its window, input to it and pictures of it.

    program runs in cwd with game_env(xvfb) and extra_env, or with env in full when it is given;
    wrapper is a command put in front of it (valgrind, say). Its output streams go to files in out_dir,
    or in a folder of the game's own. timeout bounds every wait that is not given a bound of its own.
    """

    def __init__(self, xvfb, program, cwd, out_dir=None, extra_env=None, env=None, wrapper=(),
                 timeout=WAIT_S):
        env = dict(env) if env is not None else game_env(xvfb)
        if extra_env:
            env.update(extra_env)
        self.timeout = timeout
        if out_dir is None:
            self._logs = tempfile.TemporaryDirectory(prefix="game-streams-")
            out_dir = self._logs.name
        self.out_path = os.path.join(out_dir, "stdout.txt")
        self.err_path = os.path.join(out_dir, "stderr.txt")
        with open(self.out_path, "wb") as out, open(self.err_path, "wb") as err:
            self.proc = subprocess.Popen(list(wrapper) + [os.path.abspath(program)], cwd=cwd, env=env,
                                         stdout=out, stderr=err, stdin=subprocess.DEVNULL)
        self.started = time.monotonic()
        self.display = None
        try:
            self.display = display.Display(xvfb.name)
            self.root = self.display.screen().root
            self.find_window()
        except BaseException:
            self.stop()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def ended(self, what):
        """Fails at once with GameEnded, its exit status and its error stream, if the game has ended
        while waiting for what."""
        if self.proc.poll() is not None:
            raise GameEnded(f"the game ended ({exit_text(self.proc.returncode)}) while waiting for {what}; "
                            f"its error stream:\n{self.stderr_text()}")

    def wait_for(self, condition, what, timeout=None):
        """Polls condition() until it returns something true and returns that; fails after timeout
        (default: the game's), and at once if the game has ended."""
        def poll():
            self.ended(what)
            return condition()
        return wait_until(poll, what, self.timeout if timeout is None else timeout)

    def _find_window(self):
        self.ended("its window")
        pid_atom = self.display.intern_atom("_NET_WM_PID")
        for child in self.root.query_tree().children:
            try:
                prop = child.get_full_property(pid_atom, X.AnyPropertyType)
                if not prop or prop.value[0] != self.proc.pid:
                    continue
                attrs = child.get_attributes()
                geo = child.get_geometry()
            except XError:
                continue  # a window that went away while it was looked at
            if attrs.map_state != X.IsViewable or (geo.width, geo.height) != (WIDTH, HEIGHT):
                continue
            # SDL may replace the window it showed first by a new one as it sets up its renderer:
            # a window that vanishes before it has the focus and its place is not the one.
            caught = error.CatchError()
            child.set_input_focus(X.RevertToParent, X.CurrentTime, onerror=caught)
            try:
                origin = child.translate_coords(self.root, 0, 0)
            except XError:
                continue
            self.display.sync()
            if caught.get_error() is None:
                return child, (-origin.x, -origin.y)
        return None

    def find_window(self):
        """Looks up the game's shown window by its PID and gives it the keyboard focus."""
        self.window, self.origin = self.wait_for(self._find_window, "the game's window to appear")
        return self.window

    def shot(self):
        try:
            image = self.window.get_image(0, 0, WIDTH, HEIGHT, X.ZPixmap, 0xFFFFFFFF)
        except XError:
            # The window is gone: the game has ended, or SDL replaced it with a new one.
            self.ended("a picture of its window")
            self.find_window()
            image = self.window.get_image(0, 0, WIDTH, HEIGHT, X.ZPixmap, 0xFFFFFFFF)
        return Shot(image_pixels(self.display.display.info, image))

    def alive(self):
        return self.proc.poll() is None

    # Input, all through XTEST, as a player's devices would give it.
    def move(self, x, y):
        xtest.fake_input(self.display, X.MotionNotify, x=self.origin[0] + x, y=self.origin[1] + y)
        self.display.sync()

    def click(self, button=1):
        xtest.fake_input(self.display, X.ButtonPress, button)
        xtest.fake_input(self.display, X.ButtonRelease, button)
        self.display.sync()

    def click_at(self, pos):
        """Moves the pointer into the window, onto pos, and clicks there."""
        self.move(WIDTH // 2 + 7, HEIGHT // 2 + 11)
        self.move(pos[0] - 3, pos[1] + 2)
        self.move(*pos)
        self.click()

    def key(self, name, times=1):
        code = self.display.keysym_to_keycode(XK.string_to_keysym(name))
        for _ in range(times):
            xtest.fake_input(self.display, X.KeyPress, code)
            xtest.fake_input(self.display, X.KeyRelease, code)
        self.display.sync()

    def close_request(self):
        """The window manager's close request: WM_PROTOCOLS / WM_DELETE_WINDOW, sent by hand."""
        protocols = self.display.intern_atom("WM_PROTOCOLS")
        delete = self.display.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=self.window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        self.window.send_event(event, event_mask=X.NoEventMask)
        self.display.sync()

    # Waiting for pictures and for the end.
    def wait_shot(self, condition, what, timeout=None):
        """Takes pictures until condition(shot) holds and returns that picture."""
        def take():
            s = self.shot()
            return s if condition(s) else None
        return self.wait_for(take, what, timeout)

    def wait_still(self, what, frames_apart=10, timeout=None):
        """Waits for a drawn (not black) picture that is the same again frames_apart presented frames
        later."""
        def take():
            first = self.shot()
            if first.is_black():
                return None
            self.wait_frames(frames_apart, timeout)
            second = self.shot()
            return first if second.data == first.data else None
        return self.wait_for(take, what, timeout)

    def frame_watch(self):
        """Starts counting the frames the game presents into its window from now on: the X server's
        DAMAGE extension reports each drawing into the window, one report a frame (a report of several
        rectangles is counted once, at its last). Returns the watch and the function that reads the
        count so far; while the game runs, that follows it to a new window when SDL replaces the one it
        showed first."""
        self.display.damage_query_version()
        state = {"watch": self.window.damage_create(damage.DamageReportRawRectangles), "seen": 0}
        self.display.sync()
        # A watch ended before may have had the same id, and its last reports may still wait in the
        # queue: they are all in before the reply to the round trip, and set aside unread.
        while self.display.pending_events():
            self.display.next_event()

        def count(follow=True):
            while self.display.pending_events():
                event = self.display.next_event()
                if (event.type == self.display.extension_event.DamageNotify and event.damage == state["watch"]
                        and not event.level & 0x80):
                    state["seen"] += 1
            if follow and self.alive():
                try:
                    self.window.get_geometry()
                except XError:
                    # The window is gone, and its watch with it: SDL replaced it with a new one.
                    self.find_window()
                    state["watch"] = self.window.damage_create(damage.DamageReportRawRectangles)
                    self.display.sync()
            return state["seen"]
        return state, count

    def wait_frames(self, frames, timeout=None):
        """Waits until the game has presented this many frames from now on, whatever they show."""
        state, count = self.frame_watch()
        try:
            self.wait_for(lambda: count() >= frames, f"{frames} frames to be presented", timeout)
        finally:
            if self.alive():
                self.display.damage_destroy(state["watch"])
                self.display.sync()

    def frames_to_exit(self, timeout=None):
        """Waits for the game to end; returns its exit status and the number of frames it presented
        from now on until then. Fails after timeout."""
        timeout = self.timeout if timeout is None else timeout
        _, count = self.frame_watch()
        status = self.wait_exit(timeout)
        # Each frame reached the server before the game went on; a round trip brings in the reports
        # not read yet.
        self.display.sync()
        return status, count(follow=False)

    def rss_kib(self):
        """The program's resident memory now, in KiB (VmRSS of /proc/PID/status)."""
        self.ended("its memory")
        with open(f"/proc/{self.proc.pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        raise AssertionError(f"/proc/{self.proc.pid}/status has no VmRSS line")

    def frame_counter(self):
        """A FrameCounter on this game's window."""
        return FrameCounter(self)

    def wait_exit(self, timeout=None):
        """Waits for the game to end and returns its exit status; fails after timeout."""
        timeout = self.timeout if timeout is None else timeout
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the game did not end within {timeout:.0f} s; its error stream:\n"
                                 f"{self.stderr_text()}") from None

    def output(self):
        with open(self.out_path, "rb") as out, open(self.err_path, "rb") as err:
            return out.read(), err.read()

    def stderr_text(self):
        return self.output()[1].decode(errors="replace")

    def stop(self):
        """Ends a game that is still running (SIGKILL by its PID) and lets go of the display."""
        if self.proc.poll() is None:
            os.kill(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        if self.display is not None:
            self.display.close()
            self.display = None


class FrameCounter:
    """Counts the frames the game presents from its creation on, whatever they show, while the caller
    does other things: each call of count() reads the X server's DAMAGE reports that have come (one a
    frame, as in Game.wait_frames) and returns the frames seen so far. Use it in a with-block."""

    def __init__(self, game):
        self.game = game
        self.seen = 0
        game.display.damage_query_version()
        self.watch = game.window.damage_create(damage.DamageReportRawRectangles)
        game.display.sync()

    def count(self):
        d = self.game.display
        while d.pending_events():
            event = d.next_event()
            if (event.type == d.extension_event.DamageNotify and event.damage == self.watch
                    and not event.level & 0x80):
                self.seen += 1
        return self.seen

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.game.display is not None:
            self.game.display.damage_destroy(self.watch)
            self.game.display.sync()
        return False


# The start second and the roadblocks it decides.
BASE_SECOND = 1767268800  # 2026-01-01 12:00:00 UTC
ROADBLOCK_HALF_W = 105
ROADBLOCK_HALF_H = 54
CAR_X = 420
CAR_Y = 487
CAR_HALF_W = 22
CAR_HALF_H = 50


def layout(second):
    """The 50 roadblock centres a program started in that second gets, drawn as it draws them."""
    libc = ctypes.CDLL("libc.so.6")
    libc.srand(ctypes.c_uint(second & 0xFFFFFFFF))
    blocks = []
    for _ in range(50):
        r1 = libc.rand()
        r2 = libc.rand()
        blocks.append((r1 % 730, -(r2 % 100) * 650 - 500))
    return blocks


def in_lane(block, car_x=CAR_X):
    return abs(block[0] - car_x) < ROADBLOCK_HALF_W + CAR_HALF_W


# How far pick_second looks: a day of start seconds (the tests' layouts turn up within a few thousand).
PICK_SECONDS = 86400


def pick_second(condition):
    """The first second from BASE_SECOND on whose layout, and the next second's, satisfy condition."""
    for second in range(BASE_SECOND, BASE_SECOND + PICK_SECONDS):
        if condition(layout(second)) and condition(layout(second + 1)):
            return second
    raise AssertionError(f"no start second of the {PICK_SECONDS} from {BASE_SECOND} on gives the layout asked for")


def faketime_library():
    """libfaketime: CAR_GAME_FAKETIME_LIB when that is set, else Debian's copy."""
    path = os.environ.get("CAR_GAME_FAKETIME_LIB")
    found = [path] if path else glob.glob("/usr/lib/*/faketime/libfaketime.so.1")
    # A preload that is not there only draws a warning from the loader, and the run would go on
    # with the real clock: fail here instead.
    check(found and os.path.isfile(found[0]), f"libfaketime is not installed (looked for {path or found})")
    return found[0]


def _stamp(second):
    return time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(second))


def faketime_env(second):
    """Starts the program's clock at that second; it runs on at the normal rate from there."""
    return {"LD_PRELOAD": faketime_library(), "FAKETIME": "@" + _stamp(second), "TZ": "UTC"}


def stopped_clock_env(path):
    """The program's wall clock stands still at the second in the file path (set_stopped_clock), read
    again at every look at the clock; its monotonic clock, which SDL's ticks and sleeps use, runs."""
    return {"LD_PRELOAD": faketime_library(), "FAKETIME_TIMESTAMP_FILE": path, "FAKETIME_NO_CACHE": "1",
            "FAKETIME_DONT_FAKE_MONOTONIC": "1", "TZ": "UTC"}


def set_stopped_clock(path, second):
    """Sets the clock of stopped_clock_env(path) to second. The file is replaced whole, so that the
    program never reads half of it."""
    part = path + ".new"
    with open(part, "w") as f:
        f.write(_stamp(second) + "\n")
    os.replace(part, path)


# Roadblocks on screen: the red of their striped bar (the kerbs are red too, so the columns of the
# kerbs are left out, and so is the main car).
ROAD_X0 = 57
ROAD_X1 = 783
# The road ahead of the car, below the race's timer: compared between pictures to see it scroll.
AHEAD = (ROAD_X0, 110, ROAD_X1, 430)
_RED = re.compile(rb"[\x00-\x59][\x00-\x59][\x97-\xff]\x00", re.DOTALL)


def _red_xs(line, x0):
    xs = []
    for m in _RED.finditer(line):
        i = m.start()
        if i % 4:
            continue
        b, g = line[i], line[i + 1]
        if abs(g - b) < 16:
            xs.append(x0 + i // 4)
    return xs


def roadblock_bands(shot, car_x=CAR_X, y1=HEIGHT, step=2):
    """The striped bars on screen, as (top, bottom, [(left, right), ...]) with one interval per bar.

    The finish line's red bands (rows red over hundreds of pixels) are left out.
    """
    rows = []
    finish_rows = []
    car_x0, car_x1 = car_x - CAR_HALF_W - 2, car_x + CAR_HALF_W + 2
    for y in range(0, y1, step):
        xs = _red_xs(shot.row(y, ROAD_X0, ROAD_X1), ROAD_X0)
        if CAR_Y - CAR_HALF_H - 2 <= y <= CAR_Y + CAR_HALF_H + 2:
            xs = [x for x in xs if not car_x0 <= x <= car_x1]
        if len(xs) > 250:
            finish_rows.append(y)
        elif xs:
            rows.append((y, xs))
    rows = [(y, xs) for y, xs in rows if all(abs(y - f) > 14 for f in finish_rows)]
    bands = []
    for y, xs in rows:
        if bands and y - bands[-1][1] <= 6:
            bands[-1][1] = y
            bands[-1][2].extend(xs)
        else:
            bands.append([y, y, list(xs)])
    result = []
    for top, bottom, xs in bands:
        if bottom - top < 6:
            continue
        xs.sort()
        intervals = [[xs[0], xs[0]]]
        for x in xs[1:]:
            if x - intervals[-1][1] <= 14:
                intervals[-1][1] = x
            else:
                intervals.append([x, x])
        result.append((top, bottom, [tuple(i) for i in intervals if i[1] - i[0] >= 10]))
    return [b for b in result if b[2]]


def finish_line_visible(shot):
    """The chequered finish line shows: rows with long runs of near-black squares."""
    for y in range(0, HEIGHT, 10):
        line = shot.row(y, 0, 420)
        dark = sum(1 for i in range(0, len(line), 8)
                   if line[i] < 30 and line[i + 1] < 30 and line[i + 2] < 30)
        if dark > 60:
            return True
    return False


def rows_matching_shifted(before, after, shift, x0=ROAD_X0, x1=ROAD_X1, skip_rows=()):
    """Of the rows of before that stay on screen shifted down by shift, the share equal in after."""
    same = total = 0
    for y in range(0, HEIGHT - shift, 2):
        if any(a <= y < b or a <= y + shift < b for a, b in skip_rows):
            continue
        total += 1
        if before.row(y, x0, x1) == after.row(y + shift, x0, x1):
            same += 1
    return same / total if total else 0.0


def enemy_pixels(shot):
    """Pixels of the police blue of the enemy cars (nothing else on the road is blue)."""
    return shot.count(lambda r, g, b: b > 60 and b > r + 45 and b > g + 30, step=2)


def memory_slope(readings):
    """The least-squares slope of (shots, resident KiB) readings: KiB a shot."""
    n = len(readings)
    mx = sum(x for x, _ in readings) / n
    my = sum(y for _, y in readings) / n
    sxx = sum((x - mx) ** 2 for x, _ in readings)
    return sum((x - mx) * (y - my) for x, y in readings) / sxx if sxx else 0.0


def band_slope(shots, band_kib):
    """The steepest least-squares slope, in KiB a shot, that readings taken at these shots can show
    while they all stay within band_kib of one another: those past the mean at the top, the others
    at the bottom. A one-time rise of that size, or readings wandering among a few sizes, shows as no
    more than this; growth with every shot goes on past it."""
    mx = sum(shots) / len(shots)
    sxx = sum((x - mx) ** 2 for x in shots)
    return band_kib * sum(x - mx for x in shots if x > mx) / sxx if sxx else 0.0


def xvfb_run(command):
    """Runs command with DISPLAY set to an Xvfb of its own and returns its exit status (128 + N for
    a command ended by signal N, as a shell gives it)."""
    with Xvfb() as xvfb:
        try:
            status = subprocess.call(command, env=dict(os.environ, DISPLAY=xvfb.name))
        except OSError as e:
            print(f"gamedrive.py xvfb-run: cannot run {command[0]}: {e}", file=sys.stderr)
            return 127
    return 128 - status if status < 0 else status


def main(argv):
    if len(argv) < 3 or argv[:2] != ["xvfb-run", "--"]:
        print("usage: gamedrive.py xvfb-run -- COMMAND [ARG...]", file=sys.stderr)
        return 2
    try:
        return xvfb_run(argv[2:])
    except XvfbFailed as e:
        print(f"gamedrive.py xvfb-run: {e}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
