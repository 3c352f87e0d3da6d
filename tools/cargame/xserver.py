"""An X server of a run's own: Xvfb, on a display number it picks itself (-displayfd), ended by its PID."""
import os
import select
import subprocess
import sys
import tempfile
import time

from cargame.run import WAIT_S, exit_text, stop_server, with_renderer


class XvfbFailed(AssertionError):
    """The X server did not start, or did not say which display it took."""


class Xvfb:
    """An X server of the run's own, on a display number it picks itself; ended by its PID.

    program is the Xvfb to start (default: CAR_GAME_XVFB, else Xvfb on PATH), its screen of depth bits
    a pixel; timeout bounds the wait for it to report its display. Its name (":N") is in name once the with-block is entered.
    With CAR_GAME_XVFB_NO_MITSHM=1 the server leaves out its shared-memory extension (MIT-SHM), and
    SDL sends each frame over the socket instead: for memcheck under qemu-user, which reports errors
    inside SDL's shared-memory path that a real machine does not have. A picture may then catch a
    frame half sent, which only tests that wait for whole screens (the memcheck sessions) can bear.
    """

    def __init__(self, program=None, timeout=WAIT_S, depth=24):
        self.depth = depth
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
                [self.program, "-displayfd", str(write_end), "-screen", "0", f"1024x768x{self.depth}",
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
        stop_server(self.proc)
        self._log.close()

    def __exit__(self, *exc):
        self._stop()
        return False


def xvfb_run(command, renderer_name=None):
    """Runs command with DISPLAY set to an Xvfb of its own, and the renderer renderer_name of
    run.RENDERERS when one is named, and returns its exit status (128 + N for a command ended by
    signal N, as a shell gives it)."""
    env = dict(os.environ)
    if renderer_name is not None:
        env = with_renderer(env, renderer_name)
    with Xvfb() as xvfb:
        try:
            status = subprocess.call(command, env=dict(env, DISPLAY=xvfb.name))
        except OSError as e:
            print(f"xvfb_run: cannot run {command[0]}: {e}", file=sys.stderr)
            return 127
    return 128 - status if status < 0 else status
