#!/usr/bin/python3
"""The game's pace is its sleep after every frame: the road scrolls at the car's speed a frame, and
no frame is shorter than the sleep, so the scroll can never outrun the sleeps. The car drives
straight on at its starting speed, untouched, until the first roadblock in its lane stops it; the
frames that took are read off the roadblock's place on screen, and the time from the New Game click
to that picture is at least that many sleeps.

The run directory holds one image, a plain-coloured roadblock, and no font: a frame then draws next
to nothing, so that without its sleep it lasts a fraction of the sleep, and the roadblock's rows are
read exactly on a black screen. The start second is fixed, so where the roadblocks start is known.

Needs the software renderer, and asks for it: under OpenGL on llvmpipe presenting a frame alone
takes longer than the sleep, and a program without its sleep would pass.

    pace_test.py PROGRAM EDITION ARTIFACT_DIR
"""
import os
import sys
import tempfile
import time

from PIL import Image

from cargame import scene
from cargame.clock import faketime_env
from cargame.game import Game
from cargame.run import check
from cargame.xserver import Xvfb

# The main car's starting speed in pixels a frame, and the sleep after every frame in milliseconds.
SPEED = {3: 6, 2: 10}
SLEEP_MS = {3: 5, 2: 4}
# The roadblock image: its own colour, and the size the game gives its roadblocks.
ROADBLOCK_COLOUR = (200, 120, 40)
ROADBLOCK_W = 2 * scene.ROADBLOCK_HALF_W
ROADBLOCK_H = 2 * scene.ROADBLOCK_HALF_H + 1
# The first roadblock in the car's lane starts at least this far up the road: a long drive, so that
# the sleeps add up to seconds.
FIRST_IN_LANE_Y = -12000
# The car's box, whose top row a roadblock stops against; columns well inside the car's lane.
CAR_TOP = scene.CAR_Y - scene.CAR_HALF_H
LANE = (scene.CAR_X - scene.CAR_HALF_W + 2, scene.CAR_X + scene.CAR_HALF_W - 2)
DRIVE_BOUND_S = 600


def first_in_lane(blocks):
    """The roadblocks in the car's lane of the row nearest the car that has any; none if no row has."""
    y = max((b[1] for b in blocks if scene.in_lane(b)), default=None)
    return [b for b in blocks if scene.in_lane(b) and b[1] == y]


def start_second():
    def far(blocks):
        row = first_in_lane(blocks)
        return bool(row) and row[0][1] <= FIRST_IN_LANE_Y
    return scene.pick_second(far)


def roadblock_pixel(shot, x, y):
    return shot.pixel(x, y) == ROADBLOCK_COLOUR


def stopped_roadblock(shot, speed):
    """The centre row of the roadblock in the car's lane whose bottom has come within one frame's
    scroll of the car's top, where it stops the car; None while there is none."""
    for y in range(CAR_TOP, CAR_TOP - speed, -1):
        if any(roadblock_pixel(shot, x, y) for x in range(*LANE)):
            return y - scene.ROADBLOCK_HALF_H
    return None


def frames_driven(shot, centre_y, blocks, speed):
    """How many frames the road scrolled to bring the roadblock that stops the car from its start to
    centre_y, by the start second's layout blocks."""
    row = first_in_lane(blocks)
    start_y = row[0][1]
    check((centre_y - start_y) % speed == 0 and any(roadblock_pixel(shot, x, centre_y) for x, _ in row),
          f"the roadblock that stopped the car is centred on row {centre_y}, where no roadblock of the start "
          f"second's layout stops at {speed} pixels a frame: {row}")
    return (centre_y - start_y) // speed


def main():
    program, edition, artifacts = os.path.abspath(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    speed, sleep_ms = SPEED[edition], SLEEP_MS[edition]
    second = start_second()
    blocks = scene.layout(second)
    with tempfile.TemporaryDirectory() as run_dir:
        os.mkdir(os.path.join(run_dir, "IMG"))
        Image.new("RGB", (ROADBLOCK_W, ROADBLOCK_H), ROADBLOCK_COLOUR).save(
            os.path.join(run_dir, "IMG", "barrage.bmp"), "BMP")
        with Xvfb() as xvfb, Game(xvfb, program, run_dir, artifacts, faketime_env(second),
                                  renderer="software") as game:
            # The menu draws nothing here: its frames going by show that the loop runs.
            game.wait_frames(2)
            clicked = time.monotonic()
            game.click_at(scene.NEW_GAME)

            def stopped_picture():
                shot = game.shot()
                seen = time.monotonic()
                stopped = stopped_roadblock(shot, speed)
                return None if stopped is None else (shot, seen, stopped)
            shot, seen, stopped = game.wait_for(stopped_picture, "the car to meet a roadblock", DRIVE_BOUND_S)
            shot.save_png(f"{artifacts}/stopped.png")
    frames = frames_driven(shot, stopped, blocks, speed)
    took = seen - clicked
    print(f"the road scrolled {frames} frames at {speed} pixels in {took:.2f} s: "
          f"{1000 * took / frames:.2f} ms a frame, of which {sleep_ms} ms are the sleep")
    check(took >= frames * sleep_ms / 1000,
             f"{frames} frames took {took:.2f} s, less than their sleeps of {sleep_ms} ms each: "
             f"the program does not sleep after every frame")
    print("PASS")


if __name__ == "__main__":
    main()
