"""Checks, bounded waits and the environment a program of the game starts in.

Every wait polls a condition with a generous bound: a loaded machine only makes a run slower.
"""
import contextlib
import os
import signal
import subprocess
import sys
import tempfile
import time

WAIT_S = 60.0


def check(condition, message):
    """Fails the test with message unless condition holds."""
    if not condition:
        raise AssertionError(message)


def run_cases(cases, run, name):
    """Runs run(case) for every case of a test, each to its end whatever the others gave, printing
    "ok   NAME" or "FAIL NAME: its failure" for it (name(case) gives NAME); then ends the test with
    status 1 if any failed, and prints PASS if none did."""
    failed = []
    for case in cases:
        try:
            run(case)
            print(f"ok   {name(case)}")
        except AssertionError as e:
            failed.append(name(case))
            print(f"FAIL {name(case)}: {e}")
    if failed:
        sys.exit(1)
    print("PASS")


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


def stop_server(proc):
    """Ends a server the tests started (an X server, a compositor): asked to end first, killed if it
    has not within ten seconds."""
    if proc is not None and proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def exit_text(status):
    """An exit status as a person reads it: a number, or the signal that ended the process."""
    if status is not None and status < 0:
        try:
            return f"killed by {signal.Signals(-status).name}"
        except ValueError:
            return f"killed by signal {-status}"
    return f"status {status}"


# The renderers a run can give the game: "default" sets nothing and leaves SDL to its own choice,
# OpenGL, which in Xvfb (as on any machine without a graphics driver) is Mesa's llvmpipe: the game
# as a player gets it, with text and scaling a level off here and there. "software" is SDL's
# software renderer presenting without OpenGL, whose pixels are exact.
RENDERERS = {
    "default": {},
    "software": {"SDL_RENDER_DRIVER": "software", "SDL_FRAMEBUFFER_ACCELERATION": "0"},
}


def with_renderer(env, name):
    """env with the renderer name in it, and no setting that another renderer of RENDERERS makes."""
    check(name in RENDERERS, f"the renderer {name!r} is none of {sorted(RENDERERS)}")
    others = {key for settings in RENDERERS.values() for key in settings}
    return dict({k: v for k, v in env.items() if k not in others}, **RENDERERS[name])


def renderer(asked=None):
    """The renderer of a run: the one asked for, else CAR_GAME_RENDERER, else SDL's default one."""
    name = asked or os.environ.get("CAR_GAME_RENDERER") or "default"
    check(name in RENDERERS, f"the renderer {name!r} is none of {sorted(RENDERERS)}")
    return name


@contextlib.contextmanager
def game_env(display=None, asked_renderer=None, extra=None):
    """The environment a program of the game starts in, for the with-block: the X display named
    display (none without it), no SDL setting of the caller's and no Wayland display, no sound card,
    the renderer of renderer(asked_renderer), Mesa's shader cache off (it would be written in the
    home directory), and a runtime directory of the run's own (mode 0700, as a desktop session
    gives its user one: SDL looks there for a Wayland display first, and libwayland complains on
    the error stream when XDG_RUNTIME_DIR is unset), removed at the end; extra comes last.
    Yields (env, name of the renderer)."""
    name = renderer(asked_renderer)
    with tempfile.TemporaryDirectory(prefix="car-game-runtime-") as runtime:
        os.chmod(runtime, 0o700)
        env = {k: v for k, v in os.environ.items() if not k.startswith("SDL_") and k != "WAYLAND_DISPLAY"}
        env.pop("DISPLAY", None)
        if display is not None:
            env["DISPLAY"] = display
        env.update({"SDL_AUDIODRIVER": "dummy", "MESA_SHADER_CACHE_DISABLE": "true", "XDG_RUNTIME_DIR": runtime})
        env = with_renderer(env, name)
        env.update(extra or {})
        yield env, name
