#!/usr/bin/python3
"""The faked clocks of the driver (cargame.clock) hold the program's wall clock at the start second
for the whole run, and the tests' check of that, that the roadblocks on screen are the start
second's (scene.check_layout), fails a program whose clock moves: on the stand-in
(stand_in_game.cpp), whose play screen shows in every frame the roadblocks of the second its clock
reads in that frame.

Each case pictures play as it starts, and again in a frame drawn more than CLOCK_RUN_S after the
program started, when a clock that runs has gone on to another second. Under each environment of
cargame.clock that stands the clock still at the start second both show the start second's
roadblocks; a stand-in whose clock runs on from that second (STAND_IN_CLOCK=moving) fails the check
on the second picture. Without libfaketime the environment is refused before the program starts.

    frozen_clock_test.py STAND_IN ARTIFACT_DIR
"""
import os
import sys
import tempfile
import time

from cargame import clock, scene
from cargame.game import Game, GameEnded
from cargame.run import check, run_cases
from cargame.xserver import Xvfb

# Longer than a second, over which a running clock reaches the next second whatever the fraction it
# started at.
CLOCK_RUN_S = 1.5
# The stand-in shows its first 22 roadblocks, those between these x whole on screen; at least
# LEAST_BARS of them are checked in each picture.
SHOWN = 22
WHOLE_X = (160, 680)
LEAST_BARS = 10


def start_second():
    """A start second whose first roadblocks show whole enough, and the next second's not all where
    this one's stand: a clock that went on to it shows."""
    def whole(second):
        return [x for x, _ in scene.layout(second)[:SHOWN] if WHOLE_X[0] <= x <= WHOLE_X[1]]

    def good(second):
        return (len(whole(second)) >= LEAST_BARS + 2
                and scene.off_layout([x - 0.5 for x in whole(second + 1)], second))
    second = next((s for s in range(scene.BASE_SECOND, scene.BASE_SECOND + scene.PICK_SECONDS) if good(s)), None)
    check(second is not None, f"no start second of the {scene.PICK_SECONDS} from {scene.BASE_SECOND} on shows "
                              f"{LEAST_BARS + 2} whole roadblocks and the next second's elsewhere")
    return second


def stopped_clock(second, folder):
    """The game-over test's clock, stopped at second by a file in folder."""
    path = os.path.join(folder, "now")
    clock.set_stopped_clock(path, second)
    return clock.stopped_clock_env(path)


def missing_library(second, _):
    """faketime_env with CAR_GAME_FAKETIME_LIB naming a file that is not there."""
    found = os.environ.get("CAR_GAME_FAKETIME_LIB")
    os.environ["CAR_GAME_FAKETIME_LIB"] = "/nonexistent/libfaketime.so.1"
    try:
        return clock.faketime_env(second)
    finally:
        os.environ.pop("CAR_GAME_FAKETIME_LIB")
        if found is not None:
            os.environ["CAR_GAME_FAKETIME_LIB"] = found


# Each case: its name, the stand-in's environment for the start second (given a folder of its own),
# and the failure the environment or the check of the layout must bring (None: none).
CASES = [
    ("faketime_env", lambda second, _: clock.faketime_env(second), None),
    ("frozen_clock_env", lambda second, _: clock.frozen_clock_env(second), None),
    ("stopped_clock_env", stopped_clock, None),
    ("a stand-in whose clock moves", lambda second, _: dict(clock.faketime_env(second), STAND_IN_CLOCK="moving"),
     "are not those of the start second"),
    ("no libfaketime", missing_library, "libfaketime is not installed"),
]


def layout_shown(game, second):
    """Checks the roadblocks of a frame drawn from now on against the start second's; returns its picture."""
    game.wait_frames(2)
    shot = game.shot()
    scene.check_layout(scene.bar_centres(scene.roadblock_bands(shot, y1=430)), second, least=LEAST_BARS)
    return shot


def run_case(stand_in, artifacts, second, case):
    name, environment, failure = case
    out_dir = os.path.join(artifacts, name.replace(" ", "_"))
    os.makedirs(out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="clock-") as folder:
        try:
            env = environment(second, folder)
            with Xvfb() as xvfb, Game(xvfb, stand_in, out_dir, out_dir, env, renderer="software") as game:
                scene.start_play(game, what="the stand-in's play")
                layout_shown(game, second)
                game.wait_for(lambda: time.monotonic() - game.started > CLOCK_RUN_S,
                              f"{CLOCK_RUN_S} s to pass since the program started")
                layout_shown(game, second).save_png(os.path.join(out_dir, "later.png"))
        except GameEnded:
            raise
        except AssertionError as e:
            check(failure is not None and failure in str(e), f"the run failed with {e}")
            print(f"{name}: {e}")
            return
    check(failure is None, f"the run went through, and should have failed with: {failure}")
    print(f"{name}: the start second's roadblocks {CLOCK_RUN_S} s after the start")


def main():
    stand_in, artifacts = sys.argv[1], sys.argv[2]
    second = start_second()
    print(f"start second {second}")
    run_cases(CASES, lambda case: run_case(stand_in, artifacts, second, case), lambda case: case[0])


if __name__ == "__main__":
    main()
