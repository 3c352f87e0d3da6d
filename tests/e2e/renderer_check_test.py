#!/usr/bin/python3
"""The driver's renderer check (Session.check_renderer, made on the first drawn picture of a run on
any display) fails a program that draws with another renderer than the one the run asked for, and
passes one that draws with it: on the stand-in (stand_in_game.cpp), asked for each of the two
renderers, drawing as asked or with the other one (STAND_IN_RENDERER forces SDL's renderer over
what the environment asks for).

    renderer_check_test.py STAND_IN ARTIFACT_DIR
"""
import os
import sys

from cargame.game import Game, GameEnded
from cargame.run import check, run_cases
from cargame.xserver import Xvfb

# The renderer asked for, the one the stand-in is made to draw with (None: as asked), and the
# failure the first drawn picture must bring (None: none).
CASES = [
    ("default", None, None),
    ("software", None, None),
    ("default", "software", "the game draws with the software renderer, not the default one asked for"),
    ("software", "opengl", "the game draws with the default renderer, not the software one asked for"),
]


def name(case):
    asked, forced, _ = case
    return f"asked for {asked}, drawing with {forced or 'it'}"


def run_case(stand_in, artifacts, case):
    asked, forced, failure = case
    out_dir = os.path.join(artifacts, f"{asked}-{forced or 'as-asked'}")
    os.makedirs(out_dir, exist_ok=True)
    env = {"STAND_IN_RENDERER": forced} if forced else {}
    with Xvfb() as xvfb, Game(xvfb, stand_in, out_dir, out_dir, env, renderer=asked) as game:
        try:
            game.wait_shot(lambda s: not s.is_black(), "a drawn picture")
        except GameEnded:
            raise
        except AssertionError as e:
            check(failure is not None and str(e) == failure, f"the renderer check failed with {e}")
            print(f"{name(case)}: {e}")
            return
        check(failure is None, f"a drawn picture passed the renderer check, which should have failed with: {failure}")
        check(game.renderer_checked, "a drawn picture was taken and the renderer not checked")
        print(f"{name(case)}: passed the check")


def main():
    stand_in, artifacts = sys.argv[1], sys.argv[2]
    run_cases(CASES, lambda case: run_case(stand_in, artifacts, case), name)


if __name__ == "__main__":
    main()
