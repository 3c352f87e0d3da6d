#!/usr/bin/python3
"""In the race, input keeps its place and memory stays flat over a long session under a flood of clicks
and keys:
a minute in the menu, then five minutes of play, 60 clicks and 40 keys a second all the while. Every
half minute of play the player goes to the menu and back (Escape, New Game): the new screen must show
within a few frames of the input, counted in the frames the game presented, so that a picture fallen
behind the input fails however loaded the machine is. The program's resident memory, read every half
minute, may grow by no more than the bullets take (every left click in play is one, kept for the whole
game) and a small slack. At the end Escape and Exit end the program within a bound taken from the
frame period the run saw.

The keys come in pairs that undo each other (Up and Down at speed 0, Left and Right at the road's
edge), so that the car stands in a lane that no roadblock reaches and the race never ends by itself.
Run it under both renderers (CAR_GAME_RENDERER, see cargame.run).

    input_flood_test.py PROGRAM ARTIFACT_DIR [PLAY_SECONDS]

It prints the largest lag seen, in frames; docs/performance.md gives the figures.
"""
import os
import sys
import time

from cargame import memory, scene
from cargame.clock import faketime_env
from cargame.game import Game
from cargame.run import check, exit_text
from cargame.xserver import Xvfb

MENU_S = 60.0
PLAY_S = 300.0
CHECK_EVERY_S = 30.0
CLICKS_PER_S = 60
KEYS_PER_S = 40
# Where the pointer stays: on no button of the menu.
POINTER = (scene.WIDTH // 2, 300)
# After Up, the car faces ahead at speed 7; Down brings it to 0 and no further.
DOWN_PRESSES = 7


def flood(game, frames, seconds, clicks_so_far, base_kib=None, in_play=False):
    """Clicks and key pairs at their rates for seconds of the wall clock; with base_kib, memory is
    watched against the bullets fired. Returns the clicks sent."""
    clicks = 0
    keys = 0
    pairs = (("Up", "Down"), ("Left", "Right"))
    start = time.monotonic()
    while True:
        now = time.monotonic() - start
        if now >= seconds:
            return clicks
        while clicks < now * CLICKS_PER_S:
            game.click() if clicks % 4 else game.click(3)
            clicks += 1
        while keys < now * KEYS_PER_S / 2:
            for name in pairs[keys % 2]:
                game.key(name)
            keys += 1
        frames.count()
        if base_kib is not None and clicks % 100 < 2:
            shots = clicks_so_far + clicks
            memory.watch_growth(game, base_kib, shots * memory.BULLET_BYTES // 1024 + memory.SLACK_KIB,
                                f"after {shots} clicks")
        game.ended("the flood")
        time.sleep(0.01)


def main():
    program, artifacts = os.path.abspath(sys.argv[1]), sys.argv[2]
    play_s = float(sys.argv[3]) if len(sys.argv) > 3 else PLAY_S
    run_dir = os.path.dirname(program)
    second = scene.pick_second(scene.right_lane_free)
    with Xvfb() as xvfb, Game(xvfb, program, run_dir, artifacts, faketime_env(second)) as game:
        print(f"renderer: {game.renderer}")
        menu = game.wait_still("the menu")

        with game.frames() as frames:
            game.move(*POINTER)
            menu_start = memory.settled_rss(game, frames)
            flood(game, frames, MENU_S, 0)
            menu_end = memory.settled_rss(game, frames)
            print(f"menu: {MENU_S:.0f} s of clicks and keys, resident memory {menu_start} -> {menu_end} KiB")
            check(game.shot().same(menu), "the flood in the menu changed the menu")
            memory.grown("over the menu's flood", menu_start, menu_end, memory.SLACK_KIB)

            scene.to_play(game, frames, menu, POINTER)
            game.key("Right", scene.RIGHT_PRESSES)
            game.key("Up")
            game.key("Down", DOWN_PRESSES)
            # Left clicks in play are shots, one in four clicks is the right button.
            base = memory.settled_rss(game, frames)
            clicks = 0
            lags = []
            played = took = 0.0
            readings = []
            while took < play_s:
                counted = frames.count()
                started = time.monotonic()
                clicks += flood(game, frames, min(CHECK_EVERY_S, play_s - took), clicks, base)
                took += time.monotonic() - started
                played += frames.count() - counted
                shots = clicks - clicks // 4
                rss = memory.settled_rss(game, frames)
                readings.append(rss)
                memory.grown(f"after {took:.0f} s of play, {shots} shots", base, rss,
                             shots * memory.BULLET_BYTES // 1024 + memory.SLACK_KIB)
                game.shot().save_png(os.path.join(artifacts, "play.png"))
                lags.append(scene.to_menu(game, frames, menu))
                lags.append(scene.to_play(game, frames, menu, POINTER))
            period = took / max(played, 1)
            print(f"play: {took:.0f} s, {played:.0f} frames ({1000 * period:.2f} ms a frame), {clicks} clicks "
                  f"({shots} shots), resident memory {base} KiB, then every {CHECK_EVERY_S:.0f} s: "
                  f"{' '.join(str(r) for r in readings)} KiB")
            print(f"lag: after Escape or New Game the screen before showed at most {max(lags)} frames after the input "
                  f"({max(lags) * 1000 * period:.0f} ms at the run's frame period), over {len(lags)} switches")
            scene.to_menu(game, frames, menu)

        bound = scene.EXIT_FRAMES * period
        clicked = time.monotonic()
        game.click_at(scene.EXIT)
        status = game.wait_exit(timeout=bound)
        print(f"Exit: the program ended in {time.monotonic() - clicked:.3f} s (bound {bound:.2f} s)")
        check(status == 0, f"the program ended with {exit_text(status)}:\n{game.stderr_text()}")
    print("PASS")


if __name__ == "__main__":
    main()
