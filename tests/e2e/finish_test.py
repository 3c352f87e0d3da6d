#!/usr/bin/python3
"""The race driven to the end by a player who watches the road: full speed, a change of lane for every
roadblock ahead, until the chequered line reaches the car and the program ends by itself, status 0.

The start second is fixed, so the roadblocks met on the way are checked against the layout that
second decides.

Runs under either renderer (CAR_GAME_RENDERER): bars and the line are found by ranges of colour.

    finish_test.py PROGRAM ARTIFACT_DIR
"""
import sys
import time

from cargame import scene
from cargame.clock import faketime_env
from cargame.game import Game, GameEnded
from cargame.headers import number
from cargame.run import check, exit_text
from cargame.xserver import Xvfb

LANES = range(45, 796, scene.SIDE_STEP)
# A lane is taken as blocked this far beyond the box a bar's red stripes show.
MARGIN = 36
RACE_BOUND_S = 600
# The road ahead unchanged over this many frames, with no bar on screen to explain it, is a standstill.
STANDSTILL_FRAMES = 300
# The finish line starts this far above the car.
FINISH_DISTANCE = -number("FINISH_LINE_Y") + scene.CAR_Y


def blocks(interval, x):
    left, right = interval
    return left - MARGIN < x < right + MARGIN + 1


def free_lane(car_x, bands):
    """The lane nearest the car that no bar of bands blocks, or None."""
    for x in sorted(LANES, key=lambda x: (abs(x - car_x), abs(x - scene.CAR_X))):
        if not any(blocks(i, x) for band in bands for i in band[2]):
            return x
    return None


def passable(layout):
    # Every row of roadblocks on the way to the line leaves a lane open.
    rows = {}
    for x, y in layout:
        if y > -FINISH_DISTANCE:
            rows.setdefault(y, []).append(x)
    return all(any(all(abs(lane - x) >= 127 + 10 for x in xs) for lane in LANES) for xs in rows.values())


def main():
    program, artifacts = sys.argv[1], sys.argv[2]
    run_dir = program.rsplit("/", 1)[0]
    second = scene.pick_second(passable)
    with Xvfb() as xvfb, Game(xvfb, program, run_dir, artifacts, faketime_env(second)) as game:
        scene.start_play(game, what="the race to start")
        started = time.monotonic()
        car_x = scene.CAR_X
        moves = 0
        seen_x = []
        saw_finish = False
        last = None
        with game.frames() as counter:
            still_since = counter.count()
            while game.alive():
                check(time.monotonic() - started < RACE_BOUND_S, "the race took too long")
                try:
                    shot = game.shot()
                    presented = counter.count()
                except GameEnded:
                    break
                previous, last = last, shot
                if not saw_finish and scene.finish_line_visible(shot):
                    saw_finish = True
                    shot.save_png(f"{artifacts}/finish_line.png")
                bands = [b for b in scene.roadblock_bands(shot, car_x, y1=600)
                         if b[0] < 580 and b[1] - b[0] <= 40]
                seen_x += scene.bar_centres(bands)
                blocking = [b for b in bands if any(blocks(i, car_x) for i in b[2])]
                if blocking:
                    nearest = max(blocking, key=lambda b: b[1])
                    target = free_lane(car_x, [b for b in bands if b[1] >= nearest[0] - 250])
                    if target is not None and target != car_x:
                        steps = (target - car_x) // scene.SIDE_STEP
                        game.key("Right" if steps > 0 else "Left", abs(steps))
                        car_x = target
                        moves += 1
                # A standstill that the bars on screen do not explain: try another lane.
                if previous is not None and shot.same(previous, scene.AHEAD):
                    if presented - still_since > STANDSTILL_FRAMES:
                        target = 120 if car_x > scene.CAR_X else 720
                        steps = (target - car_x) // scene.SIDE_STEP
                        game.key("Right" if steps > 0 else "Left", abs(steps))
                        car_x += steps * scene.SIDE_STEP
                        still_since = presented
                else:
                    still_since = presented
                game.key("Up")
        took = time.monotonic() - started
        status = game.wait_exit()
        out, err = game.output()
        if last is not None:
            last.save_png(f"{artifacts}/last_frame.png")
    print(f"race over after {took:.1f} s, {moves} changes of lane, {len(seen_x)} bar sightings")
    check(status == 0, f"the program ended with {exit_text(status)}; its error stream: {err!r}")
    check(saw_finish, "the program ended without the finish line on screen")
    check(out == b"" and err == b"", f"unexpected output: {out!r} {err!r}")
    # Every roadblock met lies where the start second put it.
    scene.check_layout(seen_x, second, least=10)
    print("PASS")


if __name__ == "__main__":
    main()
