"""Runs one of the game's programs in an X server of its own and plays it with real input.

The X server is Xvfb on a display it picks itself. Input goes through XTEST; the window is read back
with GetImage to see which screen is up. Every wait polls a condition with a generous bound.
Needs Debian's python3-xlib (run with /usr/bin/python3).
"""
import os
import re
import select
import subprocess
import tempfile
import time

from Xlib import X, XK, display, protocol
from Xlib.ext import xtest

WIDTH = 840
HEIGHT = 650
NEW_GAME = (150, 100)
EXIT = (650, 100)


def wait_until(condition, what, timeout):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"waited {timeout:.0f} s in vain for {what}")
        time.sleep(0.05)


class Xvfb:
    """An X server of our own, ended by its PID."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 60
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise AssertionError("Xvfb did not start")
            ready, _, _ = select.select([read_end], [], [], 1.0)
            if ready:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()
        self.display = display.Display(self.name)

    def close(self):
        try:
            self.display.close()
        except Exception:
            pass
        self.proc.kill()
        self.proc.wait()


# A private runtime directory for the programs, removed when the driver ends.
XDG_RUNTIME = tempfile.TemporaryDirectory(prefix="xdg-")
os.chmod(XDG_RUNTIME.name, 0o700)


def game_env(x_display):
    """The environment the game is started in: the X display, SDL left to its defaults, no sound card."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("SDL_")}
    if x_display is None:
        env.pop("DISPLAY", None)
    else:
        env["DISPLAY"] = x_display
    env.pop("WAYLAND_DISPLAY", None)
    env["SDL_AUDIODRIVER"] = "dummy"
    env["MESA_SHADER_CACHE_DISABLE"] = "true"
    env["XDG_RUNTIME_DIR"] = XDG_RUNTIME.name
    if software_renderer():
        env["SDL_RENDER_DRIVER"] = "software"
        env["SDL_FRAMEBUFFER_ACCELERATION"] = "0"
    return env


def software_renderer():
    """RELIABILITY_SOFTWARE_RENDERER=1 keeps OpenGL (Mesa) out of the run: SDL's software renderer
    presenting through X11 shared memory. The sanitizer build asks for it, so that what LeakSanitizer
    reports is the game's and SDL's, not the OpenGL driver's."""
    return os.environ.get("RELIABILITY_SOFTWARE_RENDERER") == "1"


class Game:
    """One program running in the X server, its error stream kept in a file."""

    def __init__(self, xvfb, command, cwd, env, timeout):
        self.x = xvfb
        self.d = xvfb.display
        self.timeout = timeout
        self.logs = tempfile.TemporaryDirectory(prefix="game-streams-")
        self.err_path = os.path.join(self.logs.name, "stderr")
        self.out_path = os.path.join(self.logs.name, "stdout")
        self.proc = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                     stdout=open(self.out_path, "wb"), stderr=open(self.err_path, "wb"))
        self.window = None

    def stderr(self):
        with open(self.err_path, "rb") as f:
            return f.read().decode(errors="replace")

    def stdout(self):
        with open(self.out_path, "rb") as f:
            return f.read().decode(errors="replace")

    def _find_window(self):
        if self.proc.poll() is not None:
            raise AssertionError(f"the program ended early with status {self.proc.returncode}:\n{self.stderr()}")
        pid_atom = self.d.intern_atom("_NET_WM_PID")
        for w in self.d.screen().root.query_tree().children:
            try:
                prop = w.get_full_property(pid_atom, X.AnyPropertyType)
                if prop and prop.value[0] == self.proc.pid and w.get_attributes().map_state == X.IsViewable:
                    geo = w.get_geometry()
                    if geo.width == WIDTH and geo.height == HEIGHT:
                        return w
            except Exception:
                continue
        return None

    def find_window(self):
        """The game's shown window (looked up again each time: SDL may replace its first window)."""
        self.window = wait_until(self._find_window, "the game's window", self.timeout)
        self.window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.d.sync()
        return self.window

    def image(self):
        try:
            raw = self.window.get_image(0, 0, WIDTH, HEIGHT, X.ZPixmap, 0xFFFFFFFF).data
        except Exception:
            self.find_window()
            raw = self.window.get_image(0, 0, WIDTH, HEIGHT, X.ZPixmap, 0xFFFFFFFF).data
        data = bytearray(raw)
        data[3::4] = bytes(len(data) // 4)
        return bytes(data)

    def steady_image(self, what):
        """A picture that two looks in a row agree on and that is not all black."""
        state = {"last": None}

        def settled():
            img = self.image()
            same = img == state["last"] and img.count(0) != len(img)
            state["last"] = img
            return img if same else None
        return wait_until(settled, what, self.timeout)

    def move(self, x, y):
        origin = self.window.translate_coords(self.d.screen().root, 0, 0)
        xtest.fake_input(self.d, X.MotionNotify, x=x - origin.x, y=y - origin.y)
        self.d.sync()

    def click(self, button=1):
        xtest.fake_input(self.d, X.ButtonPress, button)
        xtest.fake_input(self.d, X.ButtonRelease, button)
        self.d.sync()

    def key(self, name):
        code = self.d.keysym_to_keycode(XK.string_to_keysym(name))
        xtest.fake_input(self.d, X.KeyPress, code)
        xtest.fake_input(self.d, X.KeyRelease, code)
        self.d.sync()

    def close_request(self):
        """What a window manager sends when the window's close button is pressed."""
        protocols = self.d.intern_atom("WM_PROTOCOLS")
        delete = self.d.intern_atom("WM_DELETE_WINDOW")
        ev = protocol.event.ClientMessage(window=self.window, client_type=protocols,
                                          data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        self.window.send_event(ev)
        self.d.sync()

    def wait_exit(self):
        deadline = time.monotonic() + self.timeout
        while self.proc.poll() is None:
            if time.monotonic() > deadline:
                self.kill()
                raise AssertionError(f"the program did not end within {self.timeout:.0f} s:\n{self.stderr()}")
            time.sleep(0.05)
        return self.proc.returncode

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def play_session(game, watch_screens=True):
    """Menu, New Game, a little driving and shooting, a close request, Escape, New Game again,
    Escape, Exit. With watch_screens each change of screen is awaited on the window's picture;
    without it (a window that stays black) the run relies on X delivering the input in order.
    Returns the exit status."""
    game.find_window()
    menu = game.steady_image("the menu screen") if watch_screens else None
    game.move(*NEW_GAME)
    game.click()
    if watch_screens:
        wait_until(lambda: game.image() != menu, "the game screen after New Game", game.timeout)
    for name in ("Up", "Left", "Right", "Right", "Down", "Up"):
        game.key(name)
    game.click()
    game.click(3)
    game.close_request()
    game.key("Escape")
    if watch_screens:
        wait_until(lambda: game.image() == menu, "the menu again after Escape", game.timeout)
    game.move(*NEW_GAME)
    game.click()
    if watch_screens:
        wait_until(lambda: game.image() != menu, "the game screen after the second New Game", game.timeout)
    game.click()
    game.key("Escape")
    if watch_screens:
        wait_until(lambda: game.image() == menu, "the menu after the second Escape", game.timeout)
    game.close_request()
    game.move(*EXIT)
    game.click()
    return game.wait_exit()


def without_sanitizer_noise(text):
    """Errors of the game itself, once the lines a sanitizer or valgrind adds are set aside."""
    return re.sub(r"(?m)^==\d+==.*\n?", "", text)
