"""The real program started where it cannot start: init_sdl's message says why (no display at all,
or which display named in the environment would not open, or SDL's own text when SDL_VIDEODRIVER
picks the driver, when the sound does not open or when no renderer draws on the display), one line
follows saying that the game cannot start and what failed, and the program ends with status 1,
leaving nothing allocated and printing nothing on the standard output. docs/troubleshooting.md
quotes the messages of every case as they are printed.

usage: no_display_test.py PROGRAM RUN_DIR TROUBLESHOOTING CASE
  CASE is one of the names of CASES below.
"""
import contextlib
import os
import re
import subprocess
import sys
import tempfile

from cargame.messages import CANNOT_START, NO_DISPLAY, SDL_INIT, without_sanitizer_noise
from cargame.run import game_env
from cargame.xserver import Xvfb
NO_SOUND = "Le jeu ne peut pas demarrer : impossible d'ouvrir le son\n"
NO_RENDERER = "Le jeu ne peut pas demarrer : aucun rendu ne dessine sur cet affichage\n"
WINDOW = "Erreur lors de la creation de l'image et du renderer : "
WAIT_S = 60.0
# An X display nothing listens on, and a Wayland socket that cannot exist in the private runtime
# directory of the run (cargame.run.game_env); a PulseAudio socket that is not there either.
DEAD_X = "dead X display"
DEAD_WAYLAND = "car-game-no-such-wayland"
NO_PULSE = "PulseAudio socket nobody listens on"
# An X server of 8 bits a pixel, started for the case.
EIGHT_BIT_X = "8-bit X display"

# The environment of each case (over one without DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER) and
# the two lines printed: init_sdl's message, {VARIABLE} standing for that variable's value, and main's.
# Where SDL versions fail at different steps the case lists each pair it may print.
CASES = {
    "no_display": ({}, [(SDL_INIT + NO_DISPLAY, CANNOT_START)]),
    "empty_display": ({"DISPLAY": "", "WAYLAND_DISPLAY": ""}, [(SDL_INIT + NO_DISPLAY, CANNOT_START)]),
    "dead_x11": ({"DISPLAY": DEAD_X},
                 [(SDL_INIT + "impossible d'ouvrir l'affichage {DISPLAY} (DISPLAY)", CANNOT_START)]),
    "dead_wayland": ({"WAYLAND_DISPLAY": DEAD_WAYLAND},
                     [(SDL_INIT + "impossible d'ouvrir l'affichage {WAYLAND_DISPLAY} (WAYLAND_DISPLAY)",
                       CANNOT_START)]),
    "dead_x11_and_wayland": ({"DISPLAY": DEAD_X, "WAYLAND_DISPLAY": DEAD_WAYLAND},
                             [(SDL_INIT + "impossible d'ouvrir ni l'affichage {DISPLAY} (DISPLAY) "
                               "ni l'affichage {WAYLAND_DISPLAY} (WAYLAND_DISPLAY)", CANNOT_START)]),
    # SDL_VIDEODRIVER leaves the choice to SDL alone, and the text is SDL's.
    "x11_driver_dead_x11": ({"SDL_VIDEODRIVER": "x11", "DISPLAY": DEAD_X},
                            [(SDL_INIT + "{SDL_VIDEODRIVER} not available", CANNOT_START)]),
    "no_such_driver": ({"SDL_VIDEODRIVER": "no_such_driver"},
                       [(SDL_INIT + "{SDL_VIDEODRIVER} not available", CANNOT_START)]),
    # A window could be had, but not the sound: a driver that does not exist, or PulseAudio with no
    # server to talk to.
    "no_such_audio_driver": ({"SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "no_such_driver"},
                             [(SDL_INIT + "Audio target '{SDL_AUDIODRIVER}' not available", NO_SOUND)]),
    "pulseaudio_without_server": ({"SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "pulseaudio",
                                   "PULSE_SERVER": NO_PULSE},
                                  [(SDL_INIT + "Could not setup connection to PulseAudio", NO_SOUND)]),
    # An X display of 256 colours: SDL 2 opens it and finds no renderer for it, SDL 3 refuses the
    # display itself.
    "eight_bit_x": ({"DISPLAY": EIGHT_BIT_X},
                    [(WINDOW + "Couldn't find matching render driver", NO_RENDERER),
                     (SDL_INIT + "Palettized video modes are no longer supported", CANNOT_START)]),
}


def dead_x_display():
    """A display number with neither a socket nor a lock file: no X server is there."""
    for n in range(4000, 5000):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return f":{n}"
    raise SystemExit("no free X display number in 4000-4999")


def readme_quotes(readme, message):
    """Whether the text quotes message (in backticks), with any display or driver name in it."""
    parts = re.split(r"\{[A-Z_]+\}", message)
    pattern = r"[\w:/-][\w:./-]*".join(re.escape(p) for p in parts)
    return re.search("`" + pattern + "`", readme) is not None


def main():
    if len(sys.argv) != 5 or sys.argv[4] not in CASES:
        raise SystemExit(__doc__)
    program, run_dir, readme_path, case = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    settings, printed = CASES[case]
    with contextlib.ExitStack() as stack:
        env, _ = stack.enter_context(game_env())
        values = {}
        for name, value in settings.items():
            if value == DEAD_X:
                value = dead_x_display()
            elif value == EIGHT_BIT_X:
                value = stack.enter_context(Xvfb(depth=8)).name
            elif value == NO_PULSE:
                value = "unix:" + os.path.join(env["XDG_RUNTIME_DIR"], "no-pulse")
            values[name] = value
        env.update(values)
        expected = [first.format(**values) + "\n" + cause for first, cause in printed]
        with tempfile.TemporaryFile() as err, tempfile.TemporaryFile() as out:
            proc = subprocess.Popen([program], cwd=run_dir, env=env, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=err)
            try:
                proc.wait(timeout=WAIT_S)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
                print(f"FAIL {case}: still running after {WAIT_S:.0f} s where it cannot start")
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
    game_text = without_sanitizer_noise(text)
    if game_text not in expected:
        problems.append(f"the error stream is not {' nor '.join(repr(e) for e in expected)}")
    if stdout:
        problems.append(f"standard output {stdout!r}")
    with open(readme_path, encoding="utf-8") as f:
        readme = f.read()
    for first, cause in printed:
        for line in (first, cause.rstrip("\n")):
            if not readme_quotes(readme, line):
                problems.append(f"{readme_path} does not quote {line!r}")
    if problems:
        print(f"FAIL {case} ({values}): status {proc.returncode}, error stream {text!r}: " + "; ".join(problems))
        sys.exit(1)
    print(f"ok {case} ({values}): status {proc.returncode}, error stream {game_text!r}")


if __name__ == "__main__":
    main()
