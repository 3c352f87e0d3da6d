"""A whole session of the real program under valgrind's memcheck in an X server of its own: menu,
New Game, driving, shots, a close request, Escape, New Game again, Exit. Passes when the program ends
through Exit with status 0 and memcheck finds no invalid access and nothing definitely lost. It then
writes in KEPT_FILE how many blocks of SDL's own were still held at the end of that clean session,
which the start that fails is held to (no_display_memcheck_test.py); the file is removed first, so
that no older session's count stays behind a failed one.

usage: valgrind_session.py PROGRAM RUN_DIR KEPT_FILE [SUPPRESSIONS]   (valgrind: CAR_GAME_VALGRIND,
else on PATH)
Needs the software renderer without OpenGL underneath, and asks for it, so that the run measures the
game and SDL rather than Mesa's JIT.
"""
import os
import sys
import tempfile

from cargame import scene
from cargame.game import Game
from cargame.memcheck import memcheck, memcheck_counts, memcheck_verdict, sdl_kept_blocks
from cargame.xserver import Xvfb


def main():
    if len(sys.argv) not in (4, 5):
        raise SystemExit(__doc__)
    program, run_dir, kept_file = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    if os.path.exists(kept_file):
        os.remove(kept_file)
    log = tempfile.NamedTemporaryFile(prefix="memcheck-", suffix=".log", delete=False).name
    valgrind = memcheck(log, sys.argv[4] if len(sys.argv) == 5 else None)
    with Xvfb() as xvfb:
        with Game(xvfb, program, run_dir, renderer="software", wrapper=valgrind,
                  timeout=float(os.environ.get("GAME_WAIT_S", "600"))) as game:
            status = scene.play_session(game)
    report = open(log, encoding="utf-8", errors="replace").read()
    # The log holds every process of the run: all must be clean.
    errors, definite, suppressed = memcheck_counts(report)
    kept = sdl_kept_blocks(report)
    print(f"{os.path.basename(program)}: exit status {status}, memcheck errors {sum(errors)}, "
          f"definitely lost {definite} bytes, suppressed leaks {suppressed}, SDL's blocks kept {kept}"
          f"{', X server without MIT-SHM' if xvfb.no_mitshm else ''}")
    game_err = game.stderr_text().strip()
    if game_err:
        print(f"    error stream: {game_err!r}")
    problems = [p for p in (f"exit status {status}, not 0" if status != 0 else "", memcheck_verdict(report)) if p]
    if problems:
        print(report)
        print("FAIL: " + "; ".join(problems))
        sys.exit(1)
    with open(kept_file, "w", encoding="utf-8") as out:
        out.write(f"{kept}\n")
    os.remove(log)


if __name__ == "__main__":
    main()
