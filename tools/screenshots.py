#!/usr/bin/python3
"""Plays both programs in an X server of its own and keeps three pictures for the README: the menu, the
race with a roadblock, the timer and shots in flight, and the chase with enemy cars at the car, under
the renderer CAR_GAME_RENDERER names (SDL's default one, as players get it, without it).

    tools/screenshots.py RUN_DIR OUT_DIR   (scripts/screenshots.sh)
"""
import os
import sys
import tempfile

from cargame import scene
from cargame.clock import faketime_env
from cargame.game import Game
from cargame.xserver import Xvfb

# How long each picture is looked for, in the game's frames (about 100 a second on an idle machine):
# a shot in flight past a roadblock, the enemy cars gathered before GAME OVER; and the frames the
# car takes to slow down before it turns off to one side.
SHOT_FRAMES = 300
CHASE_FRAMES = 600
SLOW_DOWN_FRAMES = 50


def bullet_pixels(shot):
    # The orange-yellow of a shot, above the car where shots fly once it faces ahead.
    return shot.count(lambda r, g, b: r > 200 and 60 < g < 220 and b < 100 and abs(r - g) > 40,
                      (scene.CAR_X - 40, 110, scene.CAR_X + 40, scene.CAR_Y - 60))


def race(run_dir, out_dir, work):
    def good(blocks):
        lane_clear = not any(scene.in_lane(b) and b[1] > -8000 for b in blocks)
        beside = any(not scene.in_lane(b) and -2500 < b[1] < -1200 and 180 < b[0] < 660 for b in blocks)
        return lane_clear and beside
    second = scene.pick_second(good)
    with Xvfb() as xvfb, Game(xvfb, f"{run_dir}/car_game", run_dir, work,
                              faketime_env(second)) as game:
        menu = game.wait_still("the menu")
        menu.save_png(f"{out_dir}/menu.png")
        scene.start_play(game, menu, "the race to start")
        game.key("Up", 4)
        game.wait_shot(lambda s: any(40 < top < 200 for top, _, _ in scene.roadblock_bands(s, y1=430)),
                       "a roadblock ahead")
        best = None
        with game.frames() as counter:
            while counter.count() < SHOT_FRAMES:
                game.click()
                for _ in range(3):
                    shot = game.shot()
                    bands = scene.roadblock_bands(shot, y1=430)
                    if bands and 120 < bands[0][0] < 260 and bullet_pixels(shot) > 20:
                        best = shot
                        break
                if best:
                    break
        if best is None:
            raise AssertionError("no picture with a roadblock and a shot in flight")
        best.save_png(f"{out_dir}/race.png")
        game.key("Escape")
        game.wait_shot(lambda s: s.data == menu.data, "the menu")
        game.click_at(scene.EXIT)
        game.wait_exit()


def chase(run_dir, out_dir, work):
    second = scene.pick_second(lambda blocks: not any(scene.in_lane(b) and b[1] > -12000 for b in blocks))
    with Xvfb() as xvfb, Game(xvfb, f"{run_dir}/car_game_ed2", run_dir, work,
                              faketime_env(second)) as game:
        scene.start_play(game, what="the chase to start")
        # Slower than the enemy cars, so that they draw up beside the car.
        game.key("Down", 5)
        near = (0, scene.CAR_Y - 120, scene.WIDTH, scene.HEIGHT)
        game.wait_shot(lambda s: s.count(lambda r, g, b: b > 60 and b > r + 45 and b > g + 30, near, 2) > 120,
                       "enemy cars beside the car")
        # The rams scatter them: keep the picture that shows the most of them, before GAME OVER.
        # Standing off to one side, the car draws them up across the road on diverging tracks.
        game.key("Down", 5)
        game.wait_frames(SLOW_DOWN_FRAMES)
        game.key("Right", 18)
        best, best_score = None, -1
        with game.frames() as counter:
            while counter.count() < CHASE_FRAMES:
                game.click()
                shot = game.shot()
                if shot.count(lambda r, g, b: (r, g, b) == scene.GAME_OVER_RED, scene.GAME_OVER_RECT, 4):
                    break
                score = scene.enemy_pixels(shot)
                if score > best_score:
                    best, best_score = shot, score
        best.save_png(f"{out_dir}/chase.png")


def main():
    run_dir, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        race(run_dir, out_dir, work)
        chase(run_dir, out_dir, work)
    for name in ("menu", "race", "chase"):
        print(f"{out_dir}/{name}.png")


if __name__ == "__main__":
    main()
