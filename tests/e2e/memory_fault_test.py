#!/usr/bin/python3
"""The shooting memory test fails on the fault it exists for: it runs that test on the real program
with a stand-in fault preloaded (shot_keeper.cpp: memory kept for every shot, or once) and wants it
to fail, by the bound named: its message matches the pattern WORDS (a Python regular expression).

    memory_fault_test.py KEEPER PROGRAM EDITION WORDS NAME=VALUE... ARTIFACT_DIR

NAME=VALUE are the stand-in's settings (CAR_GAME_KEEP_*), put in the test's environment, which the
program inherits.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

from cargame.run import check

SHOOTING_TEST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "shooting_memory_test.py")


def main():
    keeper, program, edition, words = sys.argv[1:5]
    artifacts = sys.argv[-1]
    settings = dict(arg.split("=", 1) for arg in sys.argv[5:-1])
    check(settings and all(name.startswith("CAR_GAME_KEEP_") for name in settings),
          f"no stand-in setting among {sys.argv[5:-1]}")
    # The keeper is preloaded from a copy of its own: the loader cannot take a path with a space, as
    # a checkout's may be.
    with tempfile.TemporaryDirectory(prefix="car-game-keeper-") as scratch:
        copy = shutil.copy(keeper, scratch)
        run = subprocess.run([sys.executable, SHOOTING_TEST, "--preload", copy, program, edition, artifacts],
                             env=dict(os.environ, **settings), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             text=True)
    print(run.stdout)
    check(run.returncode != 0, f"the shooting memory test passed with the stand-in fault {settings}")
    found = re.search(words, run.stdout)
    check(found, f"the shooting memory test failed ({run.returncode}), but not with {words!r}")
    print(f"PASS: the fault {settings} failed the shooting memory test with {found.group(0)!r}")


if __name__ == "__main__":
    main()
