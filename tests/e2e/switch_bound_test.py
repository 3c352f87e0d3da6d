#!/usr/bin/python3
"""The bound on the frames between an input and the change of screen it brings (scene.switch, from
the mark of Game.delivered: the frames counted when the X server reported a pointer motion sent
after the input) passes a program that answers in time and fails one that answers late, on the
stand-in (stand_in_game.cpp) with the game's menu and play screens, New Game and Escape, as the
tests drive the game.

At once: back and forth ROUNDS times (scene.to_play, scene.to_menu), each change held to the bound.
In time: the stand-in changes its screen IN_TIME_FRAMES frames after the frame that reads the
input, within the bound, and the test stands still between a move of the pointer and the input, as
a loaded machine may hold it: a mark taken at that move's report, before the input was sent, fails
the change. Late: the stand-in answers LATE_FRAMES frames after, past the bound, and switch must
fail on a picture still of the screen before. A late change whose pictures all fell outside the
frames between the bound and the answer proves nothing either way (the observer was not scheduled
then) and is made again, the other way. A mark taken later than the input's delivery, or from
another counter than the switch's (one runs beside it from the start, as the tests' own waits run
counters beside theirs), or a bound as loose as the late answer, lets the late stand-in pass.

    switch_bound_test.py STAND_IN ARTIFACT_DIR
"""
import os
import sys
import time

from cargame import scene
from cargame.game import Game, GameEnded
from cargame.run import WAIT_S, check, run_cases
from cargame.xserver import Xvfb

# The bound of scene.switch (SWITCH_FRAMES), written out here so that a bound loosened there shows,
# and the late stand-in's answer, half as many frames again after the input: near enough to the
# bound that a mark five frames late lets it pass, far enough that the observer's pictures, one
# every few frames, catch it past the bound in most changes.
BOUND_FRAMES = 10
LATE_FRAMES = 15
IN_TIME_FRAMES = 5
ROUNDS = 5
# How long the test stands still between a move of the pointer and the input: some 30 frames of the
# stand-in's. Where the machine is loaded and fewer go by, the case shows less, and passes all the same.
HOLD_S = 0.2
# Where the pointer is moved before the hold: in the window, on no button.
ASIDE = (700, 400)
# The failure switch gives a picture of the old screen past its bound.
PAST_BOUND = "still shows the screen before, more than"


def at_once(game, frames, menu):
    lags = []
    for _ in range(ROUNDS):
        lags.append(scene.to_play(game, frames, menu))
        lags.append(scene.to_menu(game, frames, menu))
    print(f"at once: {2 * ROUNDS} changes of screen within the bound, lags proven {lags}")


def in_time(game, frames, menu):
    def held(send):
        def send_held():
            game.move(*ASIDE)
            time.sleep(HOLD_S)
            send()
        return send_held
    lags = []
    for _ in range(ROUNDS):
        lags.append(scene.switch(game, frames, held(lambda: game.click_at(scene.NEW_GAME)),
                                 lambda s: scene.in_play(s, menu), lambda s: s.same(menu), "play"))
        lags.append(scene.switch(game, frames, held(lambda: game.key("Escape")), lambda s: s.same(menu),
                                 lambda s: scene.in_play(s, menu), "the menu"))
    print(f"{IN_TIME_FRAMES} frames late, a pointer's move held before the input: {2 * ROUNDS} changes "
          f"within the bound, lags proven {lags}")


def late(game, frames, menu):
    changes = [lambda: scene.to_play(game, frames, menu), lambda: scene.to_menu(game, frames, menu)]
    deadline = time.monotonic() + WAIT_S
    tries = 0
    lags = set()
    while True:
        check(time.monotonic() < deadline, f"in {tries} changes of screen over {WAIT_S:.0f} s, each answered "
                                           f"{LATE_FRAMES} frames late, no picture of the screen before was proven "
                                           f"more than {BOUND_FRAMES} frames after the input (lags proven: "
                                           f"{sorted(lags)}): the mark comes after the input's delivery, or the "
                                           f"observer was never scheduled in time")
        try:
            lag = changes[tries % 2]()
        except GameEnded:
            raise
        except AssertionError as e:
            check(PAST_BOUND in str(e), f"the late stand-in failed otherwise: {e}")
            print(f"{LATE_FRAMES} frames late: failed after {tries} changes that proved nothing: {e}")
            return
        tries += 1
        lags.add(lag)
        check(lag <= BOUND_FRAMES, f"a picture asked for {lag} frames after the input showed the screen before, "
                                   f"more than {BOUND_FRAMES}, and the change passed")


CASES = [(at_once, 0), (in_time, IN_TIME_FRAMES), (late, LATE_FRAMES)]


def run_case(stand_in, artifacts, case, late_frames):
    out_dir = os.path.join(artifacts, case.__name__)
    os.makedirs(out_dir, exist_ok=True)
    with Xvfb() as xvfb, Game(xvfb, stand_in, out_dir, out_dir, {"STAND_IN_LATE_FRAMES": str(late_frames)},
                              renderer="software") as game:
        # A counter runs beside the switch's from before, ahead of it: the mark is the switch's.
        with game.frames():
            menu = game.wait_still("the stand-in's menu to be drawn and stay still")
            with game.frames() as frames:
                case(game, frames, menu)


def main():
    stand_in, artifacts = sys.argv[1], sys.argv[2]
    run_cases(CASES, lambda case: run_case(stand_in, artifacts, *case), lambda case: case[0].__name__)


if __name__ == "__main__":
    main()
