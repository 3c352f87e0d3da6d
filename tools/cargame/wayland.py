"""A Wayland desktop of a run's own: sway on wlroots' headless backend (pixman renderer), run as an
unprivileged user, with a keyboard and a pointer made through the virtual-keyboard and virtual-pointer
protocols, pictures taken by grim (screencopy), and the game connected through a relay that reads
what passes between it and the compositor: the frames its window presents and the input handed to it.

    Sway           the compositor, started and ended by its PID, with its IPC (swaymsg)
    VirtualInput   one keyboard (a full US keymap, as a real keyboard gives) and one pointer, kept
                   for the whole run, so that the seat has both while the game runs
    Relay          the game's Wayland socket: it passes every byte and file descriptor on unchanged,
                   and counts the commits of the game's window and the input events sent to it
    WaylandGame    one running program under that compositor
"""
import array
import contextlib
import ctypes
import fcntl
import json
import os
import pwd
import re
import select
import shutil
import socket
import struct
import subprocess
import tempfile
import termios
import threading
import time


from cargame.game import Session
from cargame.pictures import Shot
from cargame.run import WAIT_S, check, exit_text, game_env, stop_server, wait_until
from cargame.scene import HEIGHT, WIDTH

# The headless output: larger than the window, which sway floats centred at its own size.
OUTPUT_W, OUTPUT_H = 1280, 1024
SWAY_CONFIG = f"""\
output HEADLESS-1 resolution {OUTPUT_W}x{OUTPUT_H} position 0 0 scale 1
xwayland disable
default_border none
default_floating_border none
for_window [app_id=".*"] floating enable
"""
# The account the compositor runs as when the tests run as root, which sway refuses ("Unable to drop
# root"): nobody, which owns nothing on Debian; only the run's own runtime directory is given to it.
COMPOSITOR_USER = "nobody"

# evdev key codes (linux/input-event-codes.h) of the keys the tests press, and the left button.
KEY_CODES = {"Escape": 1, "Up": 103, "Left": 105, "Right": 106, "Down": 108}
BTN_LEFT = 0x110


def _pad(n):
    return (n + 3) & ~3


def message(obj, opcode, *args):
    """One Wayland message: args are ints (int, uint, object, new_id, fixed already scaled) and str
    (a string); file descriptors go beside it."""
    body = b""
    for a in args:
        if isinstance(a, str):
            raw = a.encode() + b"\0"
            body += struct.pack("=I", len(raw)) + raw.ljust(_pad(len(raw)), b"\0")
        else:
            body += struct.pack("=I", a & 0xFFFFFFFF)
    return struct.pack("=II", obj, (8 + len(body)) << 16 | opcode) + body


def split_messages(buf):
    """The whole messages at the start of buf, as (object, opcode, body), and the bytes left over."""
    out = []
    at = 0
    while len(buf) - at >= 8:
        obj, word = struct.unpack_from("=II", buf, at)
        size = word >> 16
        if size < 8 or len(buf) - at < size:
            break
        out.append((obj, word & 0xFFFF, buf[at + 8:at + size], at + size))
        at += size
    return out, buf[at:]


def read_string(body, at):
    """The string at offset at of a message body, and the offset after it."""
    (length,) = struct.unpack_from("=I", body, at)
    return body[at + 4:at + 4 + length - 1].decode(errors="replace"), at + 4 + _pad(length)


def swaymsg():
    return os.environ.get("CAR_GAME_SWAYMSG") or "swaymsg"


def sdl_over_sdl3():
    """Whether the system's SDL 2 is sdl2-compat over SDL 3, which numbers its versions from patch
    level 50 on (2.32.74 on Debian unstable; SDL 2 itself is 2.26.5 on 12, 2.32.4 on 13)."""
    sdl = ctypes.CDLL("libSDL2-2.0.so.0")
    version = (ctypes.c_uint8 * 3)()
    sdl.SDL_GetVersion(version)
    return version[0] == 2 and version[2] >= 50


class Sway:
    """sway on the headless backend, as an unprivileged user, in a runtime directory of its own."""

    def __init__(self, program=None, timeout=WAIT_S):
        self.program = program or os.environ.get("CAR_GAME_SWAY") or "sway"
        self.timeout = timeout
        self.proc = None

    def __enter__(self):
        self._dir = tempfile.mkdtemp(prefix="car-game-sway-")
        try:
            self._start()
        except BaseException:
            self._stop()
            raise
        return self

    def _start(self):
        os.chmod(self._dir, 0o755)
        self.runtime = os.path.join(self._dir, "runtime")
        os.mkdir(self.runtime, 0o700)
        user = {}
        if os.geteuid() == 0:
            account = pwd.getpwnam(COMPOSITOR_USER)
            os.chown(self.runtime, account.pw_uid, account.pw_gid)
            user = {"user": account.pw_uid, "group": account.pw_gid, "extra_groups": []}
        config = os.path.join(self._dir, "config")
        with open(config, "w") as f:
            f.write(SWAY_CONFIG)
        os.chmod(config, 0o644)
        self._log = tempfile.TemporaryFile()
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.runtime, "XDG_RUNTIME_DIR": self.runtime,
               "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        try:
            self.proc = subprocess.Popen([self.program, "--config", config], env=env, cwd="/",
                                         stdin=subprocess.DEVNULL, stdout=self._log, stderr=self._log, **user)
        except OSError as e:
            raise AssertionError(f"could not start {self.program}: {e}") from None

        def sockets():
            if self.proc.poll() is not None:
                raise AssertionError(f"{self.program} ended ({exit_text(self.proc.returncode)}) before it "
                                     f"opened its sockets; it said:\n{self.log_text()}")
            names = os.listdir(self.runtime)
            wayland = [n for n in names if re.fullmatch(r"wayland-\d+", n)]
            ipc = [n for n in names if n.startswith("sway-ipc.") and n.endswith(".sock")]
            return (wayland[0], ipc[0]) if wayland and ipc else None
        wayland, ipc = wait_until(sockets, f"{self.program} to open its sockets", self.timeout)
        self.socket = os.path.join(self.runtime, wayland)
        self.ipc_socket = os.path.join(self.runtime, ipc)
        wait_until(lambda: self._answers(), f"{self.program} to answer on its IPC socket", self.timeout)

    def _answers(self):
        if self.proc.poll() is not None:
            raise AssertionError(f"{self.program} ended ({exit_text(self.proc.returncode)}); it said:\n"
                                 f"{self.log_text()}")
        return subprocess.run([swaymsg(), "-s", self.ipc_socket, "-t", "get_version"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0

    def ipc(self, kind, *args):
        """swaymsg's answer to a message of that type, read as JSON."""
        out = subprocess.run([swaymsg(), "-s", self.ipc_socket, "-r", "-t", kind, *args], check=True,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout
        return json.loads(out)

    def views(self):
        """Every window on the desktop, as sway's tree has it."""
        found = []

        def walk(node):
            if node.get("type") in ("con", "floating_con") and node.get("shell"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(self.ipc("get_tree"))
        return found

    def env(self):
        """What a client of this compositor needs: its socket, by full path."""
        return {"WAYLAND_DISPLAY": self.socket, "XDG_RUNTIME_DIR": self.runtime}

    def log_text(self):
        self._log.seek(0)
        return self._log.read().decode(errors="replace")[-4000:]

    def _stop(self):
        stop_server(self.proc)
        shutil.rmtree(self._dir, ignore_errors=True)

    def __exit__(self, *exc):
        self._stop()
        return False


class Client:
    """A bare Wayland client connection: requests out, events in, the globals of the registry."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.next_id = 2
        self.buf = b""
        self.globals = {}
        self.errors = []
        registry = self.new_id()
        self.send(message(1, 1, registry))  # wl_display.get_registry
        self.registry = registry
        self.roundtrip()

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, data, fds=()):
        if fds:
            self.sock.sendmsg([data], [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array("i", fds))])
        else:
            self.sock.sendall(data)

    def roundtrip(self, timeout=WAIT_S):
        """wl_display.sync, then reads events until its callback is done; fails on a protocol error."""
        callback = self.new_id()
        self.send(message(1, 0, callback))
        deadline = time.monotonic() + timeout
        while True:
            ready, _, _ = select.select([self.sock], [], [], max(0.0, deadline - time.monotonic()))
            check(ready, f"the compositor did not answer a round trip within {timeout:.0f} s")
            data, fds, _, _ = socket.recv_fds(self.sock, 65536, 16)
            for fd in fds:
                os.close(fd)
            check(data, "the compositor closed the connection")
            messages, self.buf = split_messages(self.buf + data)
            done = False
            for obj, opcode, body, _ in messages:
                if obj == self.registry and opcode == 0:  # wl_registry.global
                    (name,) = struct.unpack_from("=I", body)
                    interface, at = read_string(body, 4)
                    (version,) = struct.unpack_from("=I", body, at)
                    self.globals[interface] = (name, version)
                elif obj == 1 and opcode == 0:  # wl_display.error
                    self.errors.append(body)
                elif obj == callback and opcode == 0:
                    done = True
            check(not self.errors, f"the compositor refused a request: {self.errors}")
            if done:
                return

    def bind(self, interface, version):
        check(interface in self.globals, f"the compositor offers no {interface}")
        name, offered = self.globals[interface]
        new = self.new_id()
        self.send(message(self.registry, 0, name, interface, min(version, offered), new))
        return new

    def close(self):
        self.sock.close()


def us_keymap():
    """A full keymap of a US keyboard as text, compiled by libxkbcommon from its default names (evdev
    rules, pc105, us), as a real keyboard of that layout hands it to the compositor."""
    xkb = ctypes.CDLL("libxkbcommon.so.0")
    xkb.xkb_context_new.restype = ctypes.c_void_p
    xkb.xkb_keymap_new_from_names.restype = ctypes.c_void_p
    xkb.xkb_keymap_new_from_names.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
    xkb.xkb_keymap_get_as_string.restype = ctypes.c_void_p
    xkb.xkb_keymap_get_as_string.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xkb.xkb_keymap_unref.argtypes = [ctypes.c_void_p]
    xkb.xkb_context_unref.argtypes = [ctypes.c_void_p]
    libc = ctypes.CDLL("libc.so.6")
    libc.free.argtypes = [ctypes.c_void_p]
    context = xkb.xkb_context_new(0)
    check(context, "libxkbcommon could not make a context")
    keymap = xkb.xkb_keymap_new_from_names(context, None, 0)
    check(keymap, "libxkbcommon could not compile the default keymap (is xkb-data installed?)")
    text = xkb.xkb_keymap_get_as_string(keymap, 1)
    try:
        return ctypes.string_at(text)
    finally:
        libc.free(text)
        xkb.xkb_keymap_unref(keymap)
        xkb.xkb_context_unref(context)


class VirtualInput:
    """A keyboard and a pointer on the compositor's seat, made through zwp_virtual_keyboard_v1 and
    zwlr_virtual_pointer_v1 by one connection that stays for the whole run: a headless seat has no
    device until a client makes one, and a device dropped at once takes its input with it."""

    def __init__(self, compositor):
        self.client = c = Client(compositor.socket)
        seat = c.bind("wl_seat", 1)
        keyboards = c.bind("zwp_virtual_keyboard_manager_v1", 1)
        pointers = c.bind("zwlr_virtual_pointer_manager_v1", 1)
        self.keyboard = c.new_id()
        c.send(message(keyboards, 0, seat, self.keyboard))
        self.pointer = c.new_id()
        c.send(message(pointers, 0, seat, self.pointer))
        keymap = us_keymap() + b"\0"
        fd = os.memfd_create("car-game-keymap")
        try:
            os.write(fd, keymap)
            c.send(message(self.keyboard, 0, 1, len(keymap)), [fd])  # XKB_V1
        finally:
            os.close(fd)
        c.roundtrip()
        self.started = time.monotonic()

    def _ms(self):
        return int((time.monotonic() - self.started) * 1000)

    def key(self, code, pressed):
        self.client.send(message(self.keyboard, 1, self._ms(), code, 1 if pressed else 0))
        self.client.roundtrip()

    def move(self, x, y):
        """The pointer to (x, y) of the output, which is the whole desktop."""
        c = self.client
        c.send(message(self.pointer, 1, self._ms(), x, y, OUTPUT_W, OUTPUT_H) + message(self.pointer, 4))
        c.roundtrip()

    def button(self, code, pressed):
        c = self.client
        c.send(message(self.pointer, 2, self._ms(), code, 1 if pressed else 0) + message(self.pointer, 4))
        c.roundtrip()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.client.close()
        return False


class Relay:
    """The game's Wayland socket, in its runtime directory under name: each connection to it is
    passed on to the compositor byte for byte, file descriptors with the bytes they came with. What
    passes is read on the way: the windows made (xdg_surface) and their commits, one a presented
    frame, and the keys, pointer motions and buttons the compositor sends to them. peers holds the PID
    of each process connected, from the kernel (SO_PEERCRED)."""

    def __init__(self, compositor, runtime, name="wayland-0"):
        self.target = compositor.socket
        self.path = os.path.join(runtime, name)
        self.name = name
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(self.path)
        self.listener.listen(4)
        self.lock = threading.Condition()
        self.commits = 0
        self.windows = 0
        self.inputs = []  # (event, commits counted before the compositor had handed it to the game)
        self.peers = []
        self.failure = None
        self._stop_r, self._stop_w = os.pipe()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def close(self):
        os.write(self._stop_w, b"x")
        self._thread.join(timeout=10)
        self.listener.close()
        os.close(self._stop_r)
        os.close(self._stop_w)
        with contextlib.suppress(FileNotFoundError):
            os.unlink(self.path)

    def _run(self):
        ends = {}  # socket -> (its other end, the connection's state, whether it is the game's end)
        try:
            while True:
                ready, _, _ = select.select([self.listener, self._stop_r] + list(ends), [], [])
                if self._stop_r in ready:
                    break
                if self.listener in ready:
                    game, _ = self.listener.accept()
                    pid, _, _ = struct.unpack("=iII", game.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, 12))
                    upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                    upstream.connect(self.target)
                    state = _Connection(self, game)
                    ends[game] = (upstream, state, True)
                    ends[upstream] = (game, state, False)
                    with self.lock:
                        self.peers.append(pid)
                for sock in [s for s in ready if s in ends]:
                    other, state, from_game = ends[sock]
                    try:
                        data, fds, _, _ = socket.recv_fds(sock, 65536, 64)
                    except ConnectionError:
                        data, fds = b"", []
                    try:
                        if data:
                            (state.from_game if from_game else state.from_compositor)(data)
                            if fds:
                                other.sendmsg([data], [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array("i", fds))])
                            else:
                                other.sendall(data)
                            if not from_game:
                                state.sent()
                    except ConnectionError:
                        data = b""
                    finally:
                        for fd in fds:
                            os.close(fd)
                    if not data:
                        for end in (sock, other):
                            ends.pop(end, None)
                            end.close()
        except BaseException as e:  # reported to the test by its waits
            with self.lock:
                self.failure = e
                self.lock.notify_all()
        finally:
            for sock in ends:
                sock.close()


class _Connection:
    """What the relay knows of one connection: the type of each object the client made that the relay
    follows, its windows, and the inputs handed to it whose count of commits before them is not yet
    known."""

    def __init__(self, relay, game_socket):
        self.relay = relay
        self.game_socket = game_socket
        self.objects = {1: "wl_display"}
        self.windows = set()
        self.up = b""
        self.down = b""
        self.up_bytes = 0  # bytes of the game's stream read so far
        self.pending = []  # [event, the byte of the game's stream it waits for, or None]

    def from_game(self, data):
        relay = self.relay
        start = self.up_bytes - len(self.up)
        messages, self.up = split_messages(self.up + data)
        self.up_bytes += len(data)
        for obj, opcode, body, end in messages:
            kind = self.objects.get(obj)
            if kind == "wl_surface" and opcode == 6 and obj in self.windows:  # commit
                self._settle(start + end - 1)
                with relay.lock:
                    relay.commits += 1
                    relay.lock.notify_all()
            elif kind == "wl_display" and opcode == 1:  # get_registry
                self.objects[struct.unpack_from("=I", body)[0]] = "wl_registry"
            elif kind == "wl_registry" and opcode == 0:  # bind
                interface, at = read_string(body, 4)
                self.objects[struct.unpack_from("=I", body, at + 4)[0]] = interface
            elif kind == "wl_compositor" and opcode == 0:  # create_surface
                self.objects[struct.unpack_from("=I", body)[0]] = "wl_surface"
            elif kind == "xdg_wm_base" and opcode == 2:  # get_xdg_surface
                self.windows.add(struct.unpack_from("=II", body)[1])
                with relay.lock:
                    relay.windows += 1
            elif kind == "wl_seat" and opcode in (0, 1):  # get_pointer, get_keyboard
                self.objects[struct.unpack_from("=I", body)[0]] = ("wl_pointer", "wl_keyboard")[opcode]
        self._settle(self.up_bytes)

    def _settle(self, upto):
        """The inputs that wait for a byte of the game's stream at or before upto take the commits
        counted until now: every commit of the game's before that byte was written before the input
        reached it, and a commit after it may have been written after."""
        with self.relay.lock:
            for entry in [p for p in self.pending if p[1] is not None and p[1] <= upto]:
                self.pending.remove(entry)
                self.relay.inputs.append((entry[0], self.relay.commits))
                self.relay.lock.notify_all()

    def from_compositor(self, data):
        messages, self.down = split_messages(self.down + data)
        for obj, opcode, body, _ in messages:
            kind = self.objects.get(obj)
            event = None
            if kind == "wl_display" and opcode == 1:  # delete_id: the id may be given again
                gone = struct.unpack_from("=I", body)[0]
                self.objects.pop(gone, None)
                self.windows.discard(gone)
            elif kind == "wl_keyboard" and opcode == 3:  # key
                _, _, key, state = struct.unpack_from("=IIII", body)
                event = ("key", key, state)
            elif kind == "wl_pointer" and opcode == 0:  # enter
                x, y = struct.unpack_from("=ii", body, 8)
                event = ("motion", x >> 8, y >> 8)
            elif kind == "wl_pointer" and opcode == 1:  # leave
                event = ("leave",)
            elif kind == "wl_pointer" and opcode == 2:  # motion
                x, y = struct.unpack_from("=ii", body, 4)
                event = ("motion", x >> 8, y >> 8)
            elif kind == "wl_pointer" and opcode == 3:  # button
                _, _, button, state = struct.unpack_from("=IIII", body)
                event = ("button", button, state)
            if event is not None:
                self.pending.append([event, None])

    def sent(self):
        """Called once data from the compositor is in the game's socket: what the game has written
        by then is waiting in its socket, or read already; the inputs in that data wait for the end
        of it."""
        if not any(p[1] is None for p in self.pending):
            return
        waiting = bytearray(4)
        fcntl.ioctl(self.game_socket, termios.FIONREAD, waiting)
        upto = self.up_bytes + struct.unpack("=i", bytes(waiting))[0]
        for p in self.pending:
            if p[1] is None:
                p[1] = upto
        self._settle(self.up_bytes)


class FrameCounter:
    """Counts the commits of the game's windows from its creation on, one a frame presented, as the
    relay reads them on their way to the compositor. Counters running at once each count every
    frame; use it in a with-block, as the X server's counter is used."""

    def __init__(self, game):
        self.game = game
        self.start = game.relay.commits

    def count(self, follow=True):
        return self.game.relay.commits - self.start

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        return False


def ppm_to_bgrx(data):
    """The pixels of a binary PPM picture (P6, 8 bits a channel) as B, G, R, 0 each, and its size."""
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    check(m is not None, f"grim's picture is no 8-bit PPM: {data[:20]!r}")
    w, h = int(m.group(1)), int(m.group(2))
    rgb = data[m.end():m.end() + w * h * 3]
    check(len(rgb) == w * h * 3, f"grim's picture of {w}x{h} is cut short")
    out = bytearray(w * h * 4)
    out[0::4] = rgb[2::3]
    out[1::4] = rgb[1::3]
    out[2::4] = rgb[0::3]
    return bytes(out), (w, h)


class WaylandGame(Session):
    """One running program under the compositor: its process, its window, input through the virtual
    keyboard and pointer, pictures of its window taken by grim.

    program runs in cwd in game_env without an X display, renderer and extra_env as for the X
    server's Game, with WAYLAND_DISPLAY naming the relay's socket in its runtime directory, as a
    desktop session names the compositor's. Its output streams go to files in out_dir."""

    def __init__(self, compositor, devices, program, cwd, out_dir, extra_env=None, renderer=None, timeout=WAIT_S):
        self._stack = contextlib.ExitStack()
        self.compositor = compositor
        self.devices = devices
        self.timeout = timeout
        self.proc = None
        env, self.renderer = self._stack.enter_context(game_env(None, renderer, extra_env))
        self.renderer_checked = False
        self.relay = Relay(compositor, env["XDG_RUNTIME_DIR"])
        self._stack.callback(self.relay.close)
        env["WAYLAND_DISPLAY"] = self.relay.name
        self.out_path = os.path.join(out_dir, "stdout.txt")
        self.err_path = os.path.join(out_dir, "stderr.txt")
        self._expected = None
        self._inputs_seen = 0
        # The pointer waits in the desktop's corner, off the window the compositor opens centred.
        devices.move(0, 0)
        self.pointer = None
        with open(self.out_path, "wb") as out, open(self.err_path, "wb") as err:
            self.proc = subprocess.Popen([os.path.abspath(program)], cwd=cwd, env=env, stdout=out, stderr=err,
                                         stdin=subprocess.DEVNULL)
        try:
            self.find_window()
        except BaseException:
            self.stop()
            raise

    def _view(self):
        self.ended("its window")
        check(self.relay.failure is None, f"the relay failed: {self.relay.failure!r}")
        mine = [v for v in self.compositor.views() if v.get("pid") == os.getpid() and v.get("visible")]
        for view in mine:
            rect = view["rect"]
            if (rect["width"], rect["height"]) == (WIDTH, HEIGHT):
                return view
        return None

    def find_window(self):
        """Waits for the game's window on the desktop, at its own size, and takes its place."""
        view = self.wait_for(self._view, "the game's window to appear at its size")
        self.view_id = view["id"]
        self.origin = (view["rect"]["x"], view["rect"]["y"])
        return view

    def check_driver(self):
        """Fails unless the game's own process draws through the compositor: it is the one
        connected to the relay (the kernel's word, SO_PEERCRED), made a window there and presents
        frames into it."""
        with self.relay.lock:
            peers, windows, commits = list(self.relay.peers), self.relay.windows, self.relay.commits
        check(self.proc.pid in peers, f"the game (PID {self.proc.pid}) never connected to the Wayland display; "
                                      f"the processes that did: {peers}")
        check(windows >= 1 and commits > 0, f"the game made {windows} Wayland windows and presented "
                                            f"{commits} frames in them")

    def _picture(self):
        """The window's place on the desktop, as grim takes it from the compositor."""
        x, y = self.origin
        done = subprocess.run([os.environ.get("CAR_GAME_GRIM") or "grim", "-t", "ppm", "-g", f"{x},{y} {WIDTH}x{HEIGHT}", "-"],
                              env=dict(os.environ, **self.compositor.env()), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
        check(done.returncode == 0, f"grim failed: {done.stderr.decode(errors='replace')}")
        data, size = ppm_to_bgrx(done.stdout)
        check(size == (WIDTH, HEIGHT), f"grim's picture is {size[0]}x{size[1]}, not the window's {WIDTH}x{HEIGHT}")
        return Shot(data)

    def frames(self):
        return FrameCounter(self)

    # Input, through the virtual devices, as a player's keyboard and mouse give it.
    def move(self, x, y):
        """The pointer to (x, y) of the window; a place off the window takes it out of it."""
        self.devices.move(self.origin[0] + x, self.origin[1] + y)
        inside = 0 <= x < WIDTH and 0 <= y < HEIGHT
        if inside or (self.pointer is not None and self.pointer[2]):
            self._expected = ("motion", x, y) if inside else ("leave",)
        self.pointer = (x, y, inside)

    def over_sdl3(self):
        """Whether SDL 3 is under the game's SDL 2 (sdl2-compat), by what its process maps."""
        self.ended("its libraries")
        with open(f"/proc/{self.proc.pid}/maps") as maps:
            return "/libSDL3.so" in maps.read()

    def click(self, button=BTN_LEFT):
        self.devices.button(button, True)
        self.devices.button(button, False)
        self._expected = ("button", button, 0)

    def key(self, name, times=1):
        code = KEY_CODES[name]
        for _ in range(times):
            self.devices.key(code, True)
            self.devices.key(code, False)
        self._expected = ("key", code, 0)

    def close_request(self):
        """The compositor's close request (xdg_toplevel.close), as a window's close button sends it."""
        self.compositor.ipc("command", f"[con_id={self.view_id}] kill")

    def delivered(self, counter):
        """Waits until the compositor has handed the game the last input sent, as the relay saw it
        go into the game's socket, and returns the frames counter had counted before: every commit
        counted after it was written after the input reached the game."""
        check(self._expected is not None, "no input was sent to wait for")

        def reached():
            check(self.relay.failure is None, f"the relay failed: {self.relay.failure!r}")
            with self.relay.lock:
                inputs = self.relay.inputs[self._inputs_seen:]
            for i, (event, commits) in enumerate(inputs):
                if event == self._expected:
                    self._inputs_seen += i + 1
                    return (commits,)
            return None
        (commits,) = self.wait_for(reached, f"the compositor to hand the game the input {self._expected}")
        self._expected = None
        return commits - counter.start

    def stop(self):
        """Ends a game that is still running (SIGKILL by its PID)."""
        if self.proc is not None and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self._stack.close()
