"""The real program started under valgrind's memcheck where there is no display at all (no DISPLAY,
no WAYLAND_DISPLAY, no SDL_VIDEODRIVER): it gives back what it started without reading what it
never built, ends with status 1, writes nothing on its standard output, and its error stream is
exactly init_sdl's line and main's line.

usage: no_display_memcheck_test.py PROGRAM RUN_DIR [SUPPRESSIONS]
"""
import os
import subprocess
import sys
import tempfile

from cargame.memcheck import memcheck, memcheck_counts
from cargame.messages import NO_DISPLAY_STDERR
from cargame.run import game_env

# A start that fails takes about a second under memcheck; this bounds a loaded machine.
WAIT_S = 240.0


def main():
    if len(sys.argv) not in (3, 4):
        raise SystemExit(__doc__)
    program, run_dir = os.path.abspath(sys.argv[1]), sys.argv[2]
    with game_env() as (env, _), tempfile.TemporaryDirectory(prefix="memcheck-") as logs:
        log = os.path.join(logs, "memcheck.log")
        command = memcheck(log, sys.argv[3] if len(sys.argv) == 4 else None) + [program]
        try:
            run = subprocess.run(command, cwd=run_dir, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                 timeout=WAIT_S)
        except subprocess.TimeoutExpired:
            print(f"FAIL: still running after {WAIT_S:.0f} s with no display to show its window")
            sys.exit(1)
        report = open(log, encoding="utf-8", errors="replace").read()
    errors, definite, _ = memcheck_counts(report)
    stderr = run.stderr.decode(errors="replace")
    problems = []
    if run.returncode != 1:
        problems.append(f"exit status {run.returncode}, not 1")
    if not errors or sum(errors) != 0 or definite != 0:
        problems.append(f"memcheck found {sum(errors)} errors in {len(errors)} finished processes, "
                        f"{definite} bytes definitely lost")
    if stderr != NO_DISPLAY_STDERR:
        problems.append(f"error stream\n  {stderr!r}\nnot\n  {NO_DISPLAY_STDERR!r}")
    if run.stdout:
        problems.append(f"standard output {run.stdout!r}")
    if problems:
        print("FAIL: " + "; ".join(problems))
        print(report)
        sys.exit(1)
    print(f"ok: status 1, memcheck errors 0, error stream {stderr!r}")


if __name__ == "__main__":
    main()
