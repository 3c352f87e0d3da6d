#!/usr/bin/python3
"""In the chase, a car left standing is rammed by the enemy cars until its ten lives are gone: "GAME
OVER" shows, input no longer counts, and the program ends by itself with status 0 once more than 5
whole seconds of the wall clock have passed since the last life was lost.

The game keeps the second of the last ram (the C library's time(), whole seconds) and ends in the
first frame whose second is more than 5 past it: at the sixth turn of the second after the ram, which
is more than 5 and at most 6 seconds after it. This test reads the same wall clock, brackets the ram
between the last picture without "GAME OVER" and the first with it, and expects the program to end
after the sixth turn of the second of the earliest possible ram and at most END_SLACK_S after the
sixth turn of the second of the latest.

Runs under either renderer (CAR_GAME_RENDERER): "GAME OVER" is found by its exact red, which both
renderers keep.

    game_over_test.py PROGRAM ARTIFACT_DIR
"""
import math
import sys
import time

import gamedrive as gd

# Whole seconds that must have passed since the last ram; the game ends in the second after that.
MORE_THAN_S = 5
# The measuring slack on a loaded machine, and nothing else:
# - the ram comes in the frame before the one that first draws "GAME OVER"; a frame of the chase,
#   sleep included, takes well under this, and time()'s whole second may lag by a clock tick;
FRAME_SLACK_S = 0.1
# - from the turn of the second to the process end seen here: the frame that ends the game, the
#   program's shut-down and one poll of this loop.
END_SLACK_S = 0.5
# "GAME OVER" in full shows about 31,500 pixels of its red.
GAME_OVER_PIXELS = 16000


def red_text(shot):
    return shot.count_colour(gd.GAME_OVER_RED, gd.GAME_OVER_RECT)


def wait_game_over(game, timeout):
    """Takes pictures until "GAME OVER" shows. Returns that picture and the wall-clock times between
    which the last life was lost: the start of the picture before it less a frame, and its end."""
    deadline = time.monotonic() + timeout
    before = time.time()
    while True:
        game.ended('"GAME OVER"')
        start = time.time()
        shot = game.shot()
        end = time.time()
        if red_text(shot) > GAME_OVER_PIXELS:
            return shot, before - FRAME_SLACK_S, end
        gd.check(time.monotonic() < deadline, f'waited {timeout:.0f} s in vain for "GAME OVER"')
        before = start


def main():
    program, artifacts = sys.argv[1], sys.argv[2]
    run_dir = program.rsplit("/", 1)[0]
    with gd.Xvfb() as xvfb, gd.Game(xvfb, program, run_dir, artifacts) as game:
        menu = game.wait_still("the menu")
        game.click_at(gd.NEW_GAME)
        first = game.wait_shot(lambda s: s.diff(menu) > 200000, "play to start")
        gd.check(red_text(first) == 0, "GAME OVER before any ram")
        game.key("Down", 10)

        # The enemy cars come up from below and ram the standing car.
        gd.check(gd.enemy_pixels(first) == 0, "enemy cars in view at the start")
        chase = game.wait_shot(lambda s: gd.enemy_pixels(s) > 40 and red_text(s) == 0,
                               "enemy cars to come into view")
        chase.save_png(f"{artifacts}/chase.png")
        over, ram_from, ram_by = wait_game_over(game, 120)
        over.save_png(f"{artifacts}/game_over.png")
        print(f'"GAME OVER": {red_text(over)} red pixels')
        ends_from = math.floor(ram_from) + MORE_THAN_S + 1
        ends_by = math.floor(ram_by) + MORE_THAN_S + 1 + END_SLACK_S

        # Escape no longer leads to the menu, and the text stays until the end.
        game.key("Escape")
        game.click_at(gd.NEW_GAME)
        running_at = ram_by
        while True:
            now = time.time()
            if not game.alive():
                ended_by = time.time()
                break
            running_at = now
            gd.check(now <= ends_by, f"the program still ran {now - math.floor(ram_by):.2f} s after the "
                                     f"second of the last life lost began")
            try:
                shot = game.shot()
            except gd.GameEnded:
                continue
            if game.alive():
                gd.check(shot.data != menu.data, "Escape after the last life showed the menu")
                gd.check(red_text(shot) > GAME_OVER_PIXELS, "GAME OVER went away before the end")
        status = game.wait_exit()
        out, err = game.output()
    print(f"last life lost between {ram_from % 60:.3f} and {ram_by % 60:.3f} (wall-clock seconds of the "
          f"minute); the program ended between {running_at % 60:.3f} and {ended_by % 60:.3f}, "
          f"{running_at - ram_by:.2f} to {ended_by - ram_from:.2f} s later")
    gd.check(status == 0, f"the program ended with {gd.exit_text(status)}; its error stream: {err!r}")
    gd.check(ended_by >= ends_from,
             f"the program ended by {ended_by % 60:.3f}, before second {ends_from % 60} of the minute began: "
             f"not more than {MORE_THAN_S} whole seconds after the last life was lost")
    gd.check(out == b"" and err == b"", f"unexpected output: {out!r} {err!r}")
    print("PASS")


if __name__ == "__main__":
    main()
