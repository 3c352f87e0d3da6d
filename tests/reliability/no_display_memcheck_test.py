"""The real program started under valgrind's memcheck where there is no display at all (no DISPLAY,
no WAYLAND_DISPLAY, no SDL_VIDEODRIVER): it gives back what it started without reading what it
never built, ends with status 1, writes nothing on its standard output, and its error stream is
exactly init_sdl's line and main's line. It shuts SDL down as a clean session does: SDL's own
blocks still held at its end are at most those of a whole clean session of the same program (the
count valgrind_session.py wrote in KEPT_FILE), and the one of the error message it set. What SDL
keeps past SDL_Quit differs by release (none, or a few, or dozens where SDL 2 runs on SDL 3), so
the count it is held to is measured on this machine, not written here.

usage: no_display_memcheck_test.py PROGRAM RUN_DIR KEPT_FILE [SUPPRESSIONS]
"""
import os
import subprocess
import sys
import tempfile

from cargame.memcheck import memcheck, memcheck_verdict, sdl_kept_blocks, sdl_left_running
from cargame.messages import NO_DISPLAY_STDERR
from cargame.run import game_env

# A start that fails takes about a second under memcheck; this bounds a loaded machine.
WAIT_S = 240.0


def main():
    if len(sys.argv) not in (4, 5):
        raise SystemExit(__doc__)
    program, run_dir, kept_file = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    try:
        clean_kept = int(open(kept_file, encoding="utf-8").read())
    except (OSError, ValueError) as e:
        print(f"FAIL: no count of a clean session's blocks in {kept_file} ({e}); valgrind_session.py "
              "writes it when its session passes")
        sys.exit(1)
    with game_env() as (env, _), tempfile.TemporaryDirectory(prefix="memcheck-") as logs:
        log = os.path.join(logs, "memcheck.log")
        command = memcheck(log, sys.argv[4] if len(sys.argv) == 5 else None) + [program]
        try:
            run = subprocess.run(command, cwd=run_dir, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                 timeout=WAIT_S)
        except subprocess.TimeoutExpired:
            print(f"FAIL: still running after {WAIT_S:.0f} s with no display to show its window")
            sys.exit(1)
        report = open(log, encoding="utf-8", errors="replace").read()
    stderr = run.stderr.decode(errors="replace")
    problems = []
    if run.returncode != 1:
        problems.append(f"exit status {run.returncode}, not 1")
    problems += [p for p in (memcheck_verdict(report), sdl_left_running(report, clean_kept)) if p]
    kept = sdl_kept_blocks(report)
    if stderr != NO_DISPLAY_STDERR:
        problems.append(f"error stream\n  {stderr!r}\nnot\n  {NO_DISPLAY_STDERR!r}")
    if run.stdout:
        problems.append(f"standard output {run.stdout!r}")
    if problems:
        print("FAIL: " + "; ".join(problems))
        print(report)
        sys.exit(1)
    print(f"ok: status 1, memcheck errors 0, SDL's blocks kept {kept} (a clean session's {clean_kept}), "
          f"error stream {stderr!r}")


if __name__ == "__main__":
    main()
