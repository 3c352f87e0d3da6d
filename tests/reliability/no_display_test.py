"""The real program started where no window can be had: init_sdl's message says why (no display at
all, or which display named in the environment would not open, or SDL's own text when SDL_VIDEODRIVER
picks the driver), one line follows saying that the game cannot start, and the program ends with
status 1, leaving nothing allocated and printing nothing on the standard output. The README's
Troubleshooting quotes the message of every case as it is printed.

usage: no_display_test.py PROGRAM RUN_DIR README CASE
  CASE is one of the names of CASES below.
"""
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xrun  # noqa: E402

SDL_INIT = xrun.SDL_INIT
CANNOT_START = xrun.CANNOT_START
WAIT_S = 60.0
# An X display nothing listens on, and a Wayland socket that cannot exist in the private runtime
# directory of the run (tests/reliability/xrun.py).
DEAD_X = "dead X display"
DEAD_WAYLAND = "car-game-no-such-wayland"

# The environment of each case (over one without DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER) and
# what init_sdl says after SDL_INIT, {VARIABLE} standing for that variable's value.
CASES = {
    "no_display": ({}, xrun.NO_DISPLAY),
    "empty_display": ({"DISPLAY": "", "WAYLAND_DISPLAY": ""}, xrun.NO_DISPLAY),
    "dead_x11": ({"DISPLAY": DEAD_X}, "impossible d'ouvrir l'affichage {DISPLAY} (DISPLAY)"),
    "dead_wayland": ({"WAYLAND_DISPLAY": DEAD_WAYLAND},
                     "impossible d'ouvrir l'affichage {WAYLAND_DISPLAY} (WAYLAND_DISPLAY)"),
    "dead_x11_and_wayland": ({"DISPLAY": DEAD_X, "WAYLAND_DISPLAY": DEAD_WAYLAND},
                             "impossible d'ouvrir ni l'affichage {DISPLAY} (DISPLAY) "
                             "ni l'affichage {WAYLAND_DISPLAY} (WAYLAND_DISPLAY)"),
    # SDL_VIDEODRIVER leaves the choice to SDL alone, and the text is SDL's.
    "x11_driver_dead_x11": ({"SDL_VIDEODRIVER": "x11", "DISPLAY": DEAD_X}, "{SDL_VIDEODRIVER} not available"),
    "no_such_driver": ({"SDL_VIDEODRIVER": "no_such_driver"}, "{SDL_VIDEODRIVER} not available"),
}


def dead_x_display():
    """A display number with neither a socket nor a lock file: no X server is there."""
    for n in range(4000, 5000):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return f":{n}"
    raise SystemExit("no free X display number in 4000-4999")


def readme_quotes(readme, message):
    """Whether the README quotes message (in backticks), with any display or driver name in it."""
    parts = re.split(r"\{[A-Z_]+\}", message)
    pattern = r"[\w:/-][\w:./-]*".join(re.escape(p) for p in parts)
    return re.search("`" + pattern + "`", readme) is not None


def main():
    if len(sys.argv) != 5 or sys.argv[4] not in CASES:
        raise SystemExit(__doc__)
    program, run_dir, readme_path, case = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    settings, says = CASES[case]
    env = xrun.game_env(None)
    values = {name: dead_x_display() if value == DEAD_X else value for name, value in settings.items()}
    env.update(values)
    expected = SDL_INIT + says.format(**values) + "\n" + CANNOT_START
    with tempfile.TemporaryFile() as err, tempfile.TemporaryFile() as out:
        proc = subprocess.Popen([program], cwd=run_dir, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        try:
            proc.wait(timeout=WAIT_S)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            print(f"FAIL {case}: still running after {WAIT_S:.0f} s with no display to show its window")
            sys.exit(1)
        err.seek(0)
        text = err.read().decode(errors="replace")
        out.seek(0)
        stdout = out.read().decode(errors="replace")
    problems = []
    if proc.returncode != 1:
        problems.append(f"exit status {proc.returncode}, not 1")
    if "Sanitizer" in text or "runtime error" in text:
        problems.append("sanitizer report")
    game_text = xrun.without_sanitizer_noise(text)
    if game_text != expected:
        problems.append(f"the error stream is not {expected!r}")
    if stdout:
        problems.append(f"standard output {stdout!r}")
    with open(readme_path, encoding="utf-8") as f:
        readme = f.read()
    for line in (SDL_INIT + says, CANNOT_START.rstrip("\n")):
        if not readme_quotes(readme, line):
            problems.append(f"{readme_path} does not quote {line!r}")
    if problems:
        print(f"FAIL {case} ({values}): status {proc.returncode}, error stream {text!r}: " + "; ".join(problems))
        sys.exit(1)
    print(f"ok {case} ({values}): status {proc.returncode}, error stream {game_text!r}")


if __name__ == "__main__":
    main()
