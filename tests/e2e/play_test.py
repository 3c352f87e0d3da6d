#!/usr/bin/python3
"""A player's session, in either program: the menu waits, New Game starts the drive, the close button
does nothing, Escape pauses in the menu, New Game resumes the same drive, Exit quits with status 0.

Runs under either renderer (CAR_GAME_RENDERER): the timer's orange is counted exactly, which both
renderers keep in the pixels inside the letters; pictures are compared only with pictures of the same
run.

    play_test.py PROGRAM EDITION ARTIFACT_DIR
"""
import sys

from cargame import scene
from cargame.clock import faketime_env
from cargame.game import Game
from cargame.run import check, exit_text
from cargame.xserver import Xvfb

# A click is taken by the first frame that reads the input after it, which still draws the menu; the
# second frame after it shows what the click led to. Counted from the click, these many frames are
# well past both.
SETTLE_FRAMES = 10


def orange_pixels(shot):
    return shot.count(lambda r, g, b: (r, g, b) == scene.TEXT_ORANGE, scene.TIMER_RECT)


def start_second():
    # The lane of the car stays clear long enough to drive and pause; a roadblock beside it comes
    # into view early, so that the paused scene cannot be mistaken for the start.
    def good(blocks):
        lane_clear = not any(scene.in_lane(b) and b[1] > -12000 for b in blocks)
        beside = any(not scene.in_lane(b) and b[1] > -3000 and 160 < b[0] < 680 for b in blocks)
        return lane_clear and beside
    return scene.pick_second(good)


def main():
    program, edition, artifacts = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    run_dir = program.rsplit("/", 1)[0]
    shots = {}
    second = start_second()
    with Xvfb() as xvfb, Game(xvfb, program, run_dir, artifacts, faketime_env(second)) as game:
        try:
            session(game, edition, second, shots)
        finally:
            for name, shot in shots.items():
                shot.save_png(f"{artifacts}/{name}.png")
    print("PASS")


def session(game, edition, second, shots):
    # The menu comes first and stays as it is.
    menu = shots["menu"] = game.wait_still("the menu to be drawn and stay still")
    for _ in range(5):
        check(game.shot().data == menu.data, "the menu changed by itself")

    # Neither the close request nor Settings leaves the menu, frames after the frame that takes them;
    # the New Game click behind them starts play, so both were taken from the queue before it.
    game.close_request()
    game.click_at(scene.SETTINGS)
    game.wait_frames(SETTLE_FRAMES)
    check(game.alive(), "the close request ended the program")
    check(game.shot().data == menu.data, "the close request or Settings changed the menu")
    _, first = scene.start_play(game, menu)
    shots["play_first"] = first

    # The road scrolls; in the race the timer runs, the chase has none.
    moved = game.wait_shot(lambda s: s.diff(first, scene.AHEAD) > 20000, "the road to scroll")
    if edition == 3:
        check(orange_pixels(first) > 300, "no timer text in the race")
        game.wait_shot(lambda s: s.diff(first, scene.TIMER_RECT) > 0, "the timer text to change")
    else:
        check(orange_pixels(first) == 0, "a timer text in the chase")

    # In play the close request changes nothing either: the road keeps scrolling.
    game.close_request()
    game.wait_shot(lambda s: s.diff(moved, scene.AHEAD) > 20000, "the road to scroll after a close request")
    check(game.alive(), "the close request ended the program in play")

    # Drive until a roadblock beside the lane is well in view, one of the start second's, then pause.
    last_play = [game.wait_shot(lambda s: any(60 < top < 260 for top, _, _ in scene.roadblock_bands(s, y1=430)),
                                "a roadblock to come into view")]
    scene.check_layout(scene.bar_centres(scene.roadblock_bands(last_play[0], y1=430)), second, least=1)
    game.key("Escape")

    def back_in_menu():
        s = game.shot()
        if s.data == menu.data:
            return True
        check(scene.in_play(s, menu), "a picture that is neither the menu nor the game")
        last_play[0] = s
        return False
    game.wait_for(back_in_menu, "the menu after Escape")
    before = shots["before_escape"] = last_play[0]
    bands_before = scene.roadblock_bands(before, y1=430)
    for _ in range(10):
        check(game.shot().data == menu.data, "the paused menu changed by itself")

    game.click_at(scene.NEW_GAME)
    after = shots["after_resume"] = game.wait_shot(lambda s: s.data != menu.data, "play to resume")
    check(scene.in_play(after, menu), "resumed play does not look like play")

    # The resumed frame is the paused scene, at most a few frames further down the road: the same
    # rows, shifted by what the road scrolled between the last picture and the Escape.
    share, best = scene.resumed_shift(before, after, edition, 300)
    print(f"resumed scene: {share:.0%} of the rows equal shifted down by {best} px")
    check(share > 0.97, f"the resumed scene is not the paused one (best {share:.0%} at {best} px)")
    bands_after = scene.roadblock_bands(after, y1=430)
    tops_after = {top for top, _, _ in bands_after}
    check(bands_before and all(top + best in tops_after for top, _, _ in bands_before if top + best < 400),
          f"the roadblocks did not stay where they were: {bands_before} then {bands_after}")
    if edition == 3:
        check(after.diff(before, scene.TIMER_RECT) > 0, "the timer stood still across the pause")

    # Driving goes on from there, then the player leaves through the menu.
    game.wait_shot(lambda s: s.diff(after, scene.AHEAD) > 20000, "the road to scroll after resuming")
    game.key("Escape")
    game.wait_shot(lambda s: s.data == menu.data, "the menu after the second Escape")
    game.click_at(scene.EXIT)
    status = game.wait_exit()
    check(status == 0, f"Exit ended the program with {exit_text(status)}; its error stream:\n"
                          f"{game.stderr_text()}")
    out, err = game.output()
    check(out == b"" and err == b"", f"unexpected output: {out!r} {err!r}")


if __name__ == "__main__":
    main()
