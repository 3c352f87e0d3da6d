"""The real program started where no window can be had: it prints init_sdl's message, then one line
saying the game cannot start, and ends with a non-zero status, leaving nothing allocated.

usage: no_display_test.py PROGRAM RUN_DIR CASE
  CASE no_such_driver: no DISPLAY and SDL_VIDEODRIVER=no_such_driver (SDL cannot start its video);
  CASE no_display:     no DISPLAY and SDL_VIDEODRIVER unset.
"""
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xrun  # noqa: E402

SDL_INIT = "Erreur initialisation de la SDL : "
WINDOW = "Erreur lors de la creation de l'image et du renderer : "
CANNOT_START = re.compile(r"\n[^\n]*ne peut pas demarrer[^\n]*\n$")
WAIT_S = 60.0


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    program, run_dir, case = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    env = xrun.game_env(None)
    if case == "no_such_driver":
        env["SDL_VIDEODRIVER"] = "no_such_driver"
    elif case != "no_display":
        raise SystemExit(f"unknown case {case}")
    with tempfile.TemporaryFile() as err, tempfile.TemporaryFile() as out:
        proc = subprocess.Popen([program], cwd=run_dir, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        deadline = time.monotonic() + WAIT_S
        while proc.poll() is None and time.monotonic() < deadline:
            time.sleep(0.05)
        if proc.poll() is None:
            # SIGTERM would reach the game as a close request, which it ignores.
            proc.kill()
            proc.wait()
            print(f"FAIL {case}: still running after {WAIT_S:.0f} s with no display to show its window")
            sys.exit(1)
        err.seek(0)
        text = err.read().decode(errors="replace")
        out.seek(0)
        stdout = out.read().decode(errors="replace")
    problems = []
    if proc.returncode == 0:
        problems.append("exit status 0")
    if "Sanitizer" in text or "runtime error" in text or "LeakSanitizer" in text:
        problems.append("sanitizer report")
    game_text = xrun.without_sanitizer_noise(text)
    first = SDL_INIT if case == "no_such_driver" else None
    if first is not None and not game_text.startswith(first):
        problems.append(f"does not start with init_sdl's message {first!r}")
    if first is None and not (game_text.startswith(SDL_INIT) or game_text.startswith(WINDOW)):
        problems.append("does not start with one of init_sdl's messages")
    if game_text.count("Erreur") != 1 or not CANNOT_START.search(game_text):
        problems.append("is not init_sdl's message followed by one line saying that the game cannot start")
    if stdout:
        problems.append(f"standard output {stdout!r}")
    if problems:
        print(f"FAIL {case}: status {proc.returncode}, error stream {text!r}: " + "; ".join(problems))
        sys.exit(1)
    print(f"ok {case}: status {proc.returncode}, error stream {game_text!r}")


if __name__ == "__main__":
    main()
