"""One running program of the game in an X server: its process, its window, input to it through XTEST
as a player's devices would give it, pictures of its window, the frames it presents (FrameCounter)
and the renderer it draws with, seen from its own process."""
import contextlib
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK, display, error, protocol
from Xlib.error import XError
from Xlib.ext import damage, xinput, xtest
from Xlib.ext.ge import GenericEventCode

from cargame.pictures import Shot, image_pixels
from cargame.run import WAIT_S, check, exit_text, game_env, wait_until
from cargame.scene import HEIGHT, WIDTH


class GameEnded(AssertionError):
    """The game ended while something was waiting on it or reading its window."""


# What the process maps when it draws with OpenGL: Mesa's driver, swrast_dri.so on Debian 12 (llvmpipe
# inside it), from Mesa 24 on libdril_dri.so (which swrast_dri.so links to) with libgallium-*.so
# beside it. SDL's software renderer presenting without OpenGL maps none of them.
MESA_DRIVER = re.compile(r"/(?:[^/\s]+_dri\.so|libgallium[^/\s]*\.so)\s*$", re.MULTILINE)

# How long a pointer motion's report may take before another motion is sent (Game.delivered): far
# longer than the X server takes on a loaded machine, and no bound of the test as a whole.
MARK_RETRY_S = 10.0


def renderer_in_use(pid):
    """The renderer the process pid draws with, by what it maps: "default" (OpenGL, Mesa's driver
    loaded) or "software"."""
    with open(f"/proc/{pid}/maps") as maps:
        return "default" if MESA_DRIVER.search(maps.read()) else "software"


class Session:
    """What every running program of the game under test offers, whatever display it runs on: its
    process and streams, waits on its pictures and frames, the renderer it draws with. A display's
    own class gives _picture(), frames() and stop(), and sets proc, renderer, renderer_checked,
    timeout, out_path and err_path."""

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

    def check_renderer(self):
        """Fails unless the program draws with the renderer asked for, by what its process maps. A
        drawn picture shows that its renderer is made."""
        self.ended("its renderer")
        used = renderer_in_use(self.proc.pid)
        check(used == self.renderer, f"the game draws with the {used} renderer, not the {self.renderer} one asked for")
        self.renderer_checked = True

    def shot(self):
        """A picture of the game's window (a Shot). The first drawn one, not black, checks the
        renderer the program draws with, on every display: whatever the run goes on to test, it
        tests it under the renderer asked for."""
        shot = self._picture()
        if not self.renderer_checked and not shot.is_black():
            self.check_renderer()
        return shot

    def alive(self):
        return self.proc.poll() is None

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

    def wait_frames(self, frames, timeout=None):
        """Waits until the game has presented this many frames from now on, whatever they show."""
        with self.frames() as counter:
            self.wait_for(lambda: counter.count() >= frames, f"{frames} frames to be presented", timeout)

    def rss_kib(self):
        """The program's resident memory now, in KiB (VmRSS of /proc/PID/status)."""
        self.ended("its memory")
        with open(f"/proc/{self.proc.pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        raise AssertionError(f"/proc/{self.proc.pid}/status has no VmRSS line")

    def click_at(self, pos):
        """Moves the pointer into the window, onto pos, and clicks there: through two points on the
        way, so that the game sees the pointer move as a player's does."""
        self.move(WIDTH // 2 + 7, HEIGHT // 2 + 11)
        self.move(pos[0] - 3, pos[1] + 2)
        self.move(*pos)
        self.click()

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


class Game(Session):
    """One running program in an Xvfb: its process, its window, input to it and pictures of it.

    program runs in cwd in game_env(xvfb.name, renderer, extra_env): renderer names the renderer the
    test asks for, None the one CAR_GAME_RENDERER names (SDL's default one without it); the first
    drawn picture checks that the program draws with it. wrapper is a command put in front of it
    (valgrind, say). Its output streams go to files in out_dir, or in a folder of the game's own.
    timeout bounds every wait that is not given a bound of its own.
    """

    def __init__(self, xvfb, program, cwd, out_dir=None, extra_env=None, renderer=None, wrapper=(),
                 timeout=WAIT_S):
        self._stack = contextlib.ExitStack()
        env, self.renderer = self._stack.enter_context(game_env(xvfb.name, renderer, extra_env))
        self.renderer_checked = False
        self._counters = []
        self._mark = None
        self.pointer = (WIDTH // 2, HEIGHT // 2)
        self.timeout = timeout
        if out_dir is None:
            # Kept as long as the Game, for its streams to be read after it ended.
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
        """Looks up the game's shown window by its PID and gives it the keyboard focus. The pointer's
        motions over it are reported to this client too, as XInput 2 events, which the X server
        hands to every client that asks for them alongside SDL (see delivered)."""
        self.window, self.origin = self.wait_for(self._find_window, "the game's window to appear")
        self.display.xinput_query_version()
        self.window.xinput_select_events([(xinput.AllMasterDevices, xinput.MotionMask)])
        self.display.sync()
        return self.window

    def _picture(self):
        """The window's picture as the X server holds it."""
        try:
            image = self.window.get_image(0, 0, WIDTH, HEIGHT, X.ZPixmap, 0xFFFFFFFF)
        except XError:
            # The window is gone: the game has ended, or SDL replaced it with a new one.
            self.ended("a picture of its window")
            self.find_window()
            image = self.window.get_image(0, 0, WIDTH, HEIGHT, X.ZPixmap, 0xFFFFFFFF)
        return Shot(image_pixels(self.display.display.info, image))

    # Input, all through XTEST, as a player's devices would give it.
    def move(self, x, y):
        xtest.fake_input(self.display, X.MotionNotify, x=self.origin[0] + x, y=self.origin[1] + y)
        self.display.sync()
        self.pointer = (x, y)

    def delivered(self, counter):
        """Moves the pointer by a pixel and waits until the X server has delivered that motion to the
        game's window: the X server hands input to its clients in the order it came, so the game's
        connection has had all input sent before. Returns the frames counter had counted then.

        A motion that comes while the game holds the pointer grabbed (SDL grabs it while it handles
        a button press) goes to the game alone, and its report never comes: one whose report has not
        come within MARK_RETRY_S is followed by another one a pixel back. The report of any later
        motion proves the delivery of all input before it as well, at a later frame, so that a retry
        can only make the lag proven smaller. The wait as a whole is bounded by the game's timeout."""
        deadline = time.monotonic() + self.timeout
        x, y = self.pointer
        # The motions go to a neighbouring pixel and back, each a real move of the pointer.
        places = [(x, y + 1 if y % 2 == 0 else y - 1), (x, y)]
        tries = 0
        # The reports come so far are read first, those of the moves sent with the input among them:
        # a motion reported while the mark is set was sent after the input.
        counter.count()

        def reported():
            counter.count()  # reads the reports come so far, the motion's among them
            return self._mark["seen"] is not None
        try:
            while True:
                self._mark = {"at": places[tries % 2], "counter": counter, "seen": None}
                tries += 1
                self.move(*self._mark["at"])
                try:
                    self.wait_for(reported, "the X server to deliver a pointer motion to the game",
                                  timeout=max(0.0, min(MARK_RETRY_S, deadline - time.monotonic())))
                except GameEnded:
                    raise
                except AssertionError:
                    if time.monotonic() >= deadline:
                        raise
                    print(f"no report of the pointer motion to {self._mark['at']} within {MARK_RETRY_S:.0f} s; "
                          f"moving it again", file=sys.stderr)
                    continue
                return self._mark["seen"]
        finally:
            self._mark = None

    def click(self, button=1):
        xtest.fake_input(self.display, X.ButtonPress, button)
        xtest.fake_input(self.display, X.ButtonRelease, button)
        self.display.sync()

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
    def frames(self):
        """A FrameCounter on this game's window, counting from now on; use it in a with-block."""
        return FrameCounter(self)

    def _read_reports(self, follow=True, set_aside=()):
        """Reads the X server's DAMAGE reports that have come, each for the counters running, but for
        those of the watches in set_aside; with follow moves the watches to the game's new window
        when SDL has replaced the one it showed first."""
        d = self.display
        while d.pending_events():
            event = d.next_event()
            # A report of several rectangles is counted once, at its last.
            if (event.type == d.extension_event.DamageNotify and not event.level & 0x80
                    and event.damage not in set_aside):
                for counter in self._counters:
                    if counter.watch == event.damage:
                        counter.seen += 1
            elif (event.type == GenericEventCode and getattr(event, "evtype", None) == xinput.Motion
                    and self._mark is not None):
                self._mark["seen"] = self._mark["counter"].seen
        if follow and self._counters and self.alive():
            try:
                self.window.get_geometry()
            except XError:
                # The window is gone, and the watches with it. A new watch reports what the window
                # holds when it is made, before any frame: that report is set aside.
                self.find_window()
                for counter in self._counters:
                    counter.watch = self.window.damage_create(damage.DamageReportRawRectangles)
                d.sync()
                self._read_reports(follow=False, set_aside={counter.watch for counter in self._counters})

    def frames_to_exit(self, timeout=None):
        """Waits for the game to end; returns its exit status and the number of frames it presented
        from now on until then. Fails after timeout."""
        timeout = self.timeout if timeout is None else timeout
        with self.frames() as counter:
            status = self.wait_exit(timeout)
            # Each frame reached the server before the game went on; a round trip brings in the
            # reports not read yet.
            self.display.sync()
            return status, counter.count(follow=False)

    def stop(self):
        """Ends a game that is still running (SIGKILL by its PID) and lets go of the display."""
        if self.proc.poll() is None:
            os.kill(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        if self.display is not None:
            self.display.close()
            self.display = None
        self._stack.close()


class FrameCounter:
    """Counts the frames the game presents into its window from its creation on, whatever they show,
    while the caller does other things: the X server's DAMAGE extension reports each drawing into
    the window, one report a frame. Each call of count() reads the reports that have come and
    returns the frames seen so far. Counters running at once each count every frame; a counter
    follows the game to its new window when SDL replaces the one it showed first, and its watch is
    destroyed at the end of its with-block."""

    def __init__(self, game):
        self.game = game
        self.seen = 0
        d = game.display
        d.damage_query_version()
        self.watch = game.window.damage_create(damage.DamageReportRawRectangles)
        d.sync()
        # The new watch reports what the window holds when it is made, before any frame; and a watch
        # destroyed before may have had this one's id (python-xlib gives ids again), its last reports
        # still waiting in the queue. All of them are in before the reply to the round trip, and are
        # set aside now; the others are read for the counters running already.
        game._read_reports(follow=False, set_aside={self.watch})
        game._counters.append(self)

    def count(self, follow=True):
        """The frames presented since the counter began, as far as the reports come so far tell."""
        self.game._read_reports(follow)
        return self.seen

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        game = self.game
        if self in game._counters:
            game._counters.remove(self)
        if game.display is not None:
            # The watch went with the window where the game has ended: the server's refusal is
            # caught, not reported.
            d = game.display
            caught = error.CatchError()
            damage.DamageDestroy(display=d.display, onerror=caught, opcode=d.display.get_extension_major(damage.extname),
                                 damage=self.watch)
            d.sync()
            d.display.free_resource_id(self.watch)
        return False
