#!/usr/bin/python3
"""In the chase, a car left standing is rammed by the enemy cars until its ten lives are gone: "GAME
OVER" shows, input no longer counts, and the program ends by itself with status 0 once more than 5
whole seconds of the wall clock have passed since the last life was lost.

The game keeps the second of the last ram (the C library's time(), whole seconds) and ends in the
first frame whose second is more than 5 past it. The program's wall clock stands still here, at a
second this test sets: all the rams fall in that second; with the clock set 5 seconds on, the game
goes on drawing "GAME OVER" frame after frame, and it ends in the first frame that reads the clock
once it is set 6 seconds on. The checks count the game's frames, not the time they take, so that a
slow machine only makes the run longer.

Runs under either renderer (CAR_GAME_RENDERER): "GAME OVER" is found by its exact red, which both
renderers keep.

    game_over_test.py PROGRAM ARTIFACT_DIR
"""
import os
import sys
import tempfile

from cargame import scene
from cargame.clock import set_stopped_clock, stopped_clock_env
from cargame.game import Game, GameEnded
from cargame.run import check, exit_text
from cargame.xserver import Xvfb

# Whole seconds that must have passed since the last ram; the game ends in the second after that.
MORE_THAN_S = 5
# The second the clock stands at through the chase.
RAM_SECOND = scene.BASE_SECOND
# Frames drawn after each input with the clock MORE_THAN_S seconds on, in which the game may not end.
STILL_RUNNING_FRAMES = 20
# "GAME OVER" in full shows about 31,500 pixels of its red.
GAME_OVER_PIXELS = 16000


def red_text(shot):
    return shot.count_colour(scene.GAME_OVER_RED, scene.GAME_OVER_RECT)


def main():
    program, artifacts = sys.argv[1], sys.argv[2]
    run_dir = program.rsplit("/", 1)[0]
    with tempfile.TemporaryDirectory(prefix="clock-") as clock_dir:
        clock = os.path.join(clock_dir, "now")
        set_stopped_clock(clock, RAM_SECOND)
        with Xvfb() as xvfb, Game(xvfb, program, run_dir, artifacts, stopped_clock_env(clock)) as game:
            session(game, clock, artifacts)
    print("PASS")


def session(game, clock, artifacts):
    menu, first = scene.start_play(game)
    check(red_text(first) == 0, "GAME OVER before any ram")
    game.key("Down", 10)

    # The enemy cars come up from below and ram the standing car.
    check(scene.enemy_pixels(first) == 0, "enemy cars in view at the start")
    chase = game.wait_shot(lambda s: scene.enemy_pixels(s) > 40 and red_text(s) == 0,
                           "enemy cars to come into view")
    chase.save_png(f"{artifacts}/chase.png")
    over = game.wait_shot(lambda s: red_text(s) > GAME_OVER_PIXELS, '"GAME OVER"', 120)
    over.save_png(f"{artifacts}/game_over.png")
    print(f'"GAME OVER": {red_text(over)} red pixels')

    # MORE_THAN_S whole seconds on the game runs on: neither Escape nor a click on New Game leads to
    # the menu, and the text stays.
    set_stopped_clock(clock, RAM_SECOND + MORE_THAN_S)
    for name, act in (("Escape", lambda: game.key("Escape")), ("New Game", lambda: game.click_at(scene.NEW_GAME))):
        act()
        try:
            game.wait_frames(STILL_RUNNING_FRAMES)
        except GameEnded as e:
            raise AssertionError(f"the program ended with the clock {MORE_THAN_S} whole seconds after the "
                                 f"last life was lost, not more: {e}") from None
        shot = game.shot()
        check(shot.data != menu.data, f"{name} after the last life showed the menu")
        check(red_text(shot) > GAME_OVER_PIXELS, f"GAME OVER went away after {name}, before the end")
    print(f"{2 * STILL_RUNNING_FRAMES} frames with the clock {MORE_THAN_S} s after the last ram: still running")

    # One second more: the frame that reads it ends the game. A frame in progress may have read the
    # clock just before it was set and still show one picture more.
    set_stopped_clock(clock, RAM_SECOND + MORE_THAN_S + 1)
    status, frames = game.frames_to_exit()
    out, err = game.output()
    print(f"with the clock {MORE_THAN_S + 1} s after the last ram: ended after {frames} frames more")
    check(status == 0, f"the program ended with {exit_text(status)}; its error stream: {err!r}")
    check(frames <= 1, f"the program drew {frames} frames with the clock {MORE_THAN_S + 1} s after the last "
                          f"life was lost before it ended, not at most the one in progress")
    check(out == b"" and err == b"", f"unexpected output: {out!r} {err!r}")


if __name__ == "__main__":
    main()
