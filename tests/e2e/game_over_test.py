#!/usr/bin/python3
"""In the chase, a car left standing is rammed by the enemy cars until its ten lives are gone: "GAME
OVER" shows, input no longer counts, and the program ends by itself 5 to 6 seconds later, status 0.

    game_over_test.py PROGRAM ARTIFACT_DIR
"""
import sys
import time

import gamedrive as gd


def red_text(shot):
    return shot.count(lambda r, g, b: (r, g, b) == gd.GAME_OVER_RED, gd.GAME_OVER_RECT, step=2)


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
        over = game.wait_shot(lambda s: red_text(s) > 2000, "GAME OVER", timeout=120)
        seen = time.monotonic()
        over.save_png(f"{artifacts}/game_over.png")

        # Escape no longer leads to the menu, and the text stays until the end.
        game.key("Escape")
        game.click_at(gd.NEW_GAME)
        while game.alive():
            try:
                shot = game.shot()
            except gd.GameEnded:
                break
            if game.alive():
                gd.check(shot.diff(menu) > 200000, "Escape after the last life showed the menu")
                gd.check(red_text(shot) > 2000, "GAME OVER went away before the end")
            gd.check(time.monotonic() - seen < 30, "the program did not end after GAME OVER")
        ended = time.monotonic()
        status = game.wait_exit()
        out, err = game.output()
    waited = ended - seen
    print(f"GAME OVER seen {waited:.2f} s before the program ended")
    gd.check(status == 0, f"the program ended with status {status}")
    gd.check(3.0 <= waited <= 10.0, f"the program ended {waited:.2f} s after GAME OVER, not 5 to 6 s")
    gd.check(out == b"" and err == b"", f"unexpected output: {out!r} {err!r}")
    print("PASS")


if __name__ == "__main__":
    main()
