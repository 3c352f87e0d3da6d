#!/usr/bin/python3
"""The program draws its menu and its play screen pixel for pixel as its reference program does: the
same sources built with CAR_GAME_PLAIN_UPLOAD (src/fonctions_SDL.cpp), which hand every surface to
SDL_CreateTextureFromSurface as it comes and blend every image, SDL's own way of making textures.
The game converts each text's surface into the format its texture is made in and copies the images
that have no pixel to let through without blending; neither may change a pixel of either screen.

The two programs run here one after the other, each in an X server of its own alike, under the same
renderer (CAR_GAME_RENDERER), and their pictures are compared byte for byte. Pictures stored once
would hold only where they were taken: Mesa's llvmpipe scales and blends the texts in its own way
on each release (Debian 12, 13 and unstable each have another Mesa, FreeType, SDL_ttf and SDL, and
SDL 3 under unstable's SDL 2), while both programs of one run share all of them. So the test holds
under SDL's default renderer as under the software one, on every release, and what it compares is
the way the textures are made alone.

Both clocks stand still at the start second (frozen_clock_env), so that every frame is decided by
the start second and the input: the race's timer reads 0.000 throughout. After New Game nothing
more is sent, and play is pictured once it stands still: in the race, the car stopped by the first
roadblock in its lane, the timer drawn over the road; in the chase, the car stopped there too and
rammed to its end by the enemy cars, "GAME OVER" drawn over the scene. The pictures are checked to
show what the comparison is about (the texts and the blended and copied images) before they are
compared.

Proven on scratch copies: a text converted into another format than its texture is made in (the
RGBA32 texture made from ARGB8888 pixels) turns the texts blue under SDL's default renderer, and
both of its cases fail here ("menu: 29087 pixels differ ..."); every image copied without blending,
the keyed ones too, shows the roadblock's magenta, and all four cases fail.

    same_screens_test.py PROGRAM REFERENCE EDITION ARTIFACT_DIR
"""
import os
import sys

from cargame import scene
from cargame.clock import frozen_clock_env
from cargame.game import Game
from cargame.run import check
from cargame.xserver import Xvfb

# The race's timer shows about 2,000 pixels of its orange; "GAME OVER" about 31,500 of its red.
TIMER_PIXELS = 300
GAME_OVER_PIXELS = 16000
# Frames a picture must stay the same to count as standing still.
STILL_FRAMES = 20
# The enemy cars ram the standing car ten times before its end: minutes at most on a loaded machine.
RAMS_S = 300


def start_second():
    # A roadblock in the car's lane comes soon, and it is the first one there.
    def good(blocks):
        ahead = [b[1] for b in blocks if scene.in_lane(b)]
        return ahead and -2600 < max(ahead) < -900
    return scene.pick_second(good)


def pictures(program, run_dir, edition, second, out_dir):
    """The menu and the play picture of program, started in run_dir at that start second."""
    os.makedirs(out_dir, exist_ok=True)
    with Xvfb() as xvfb, Game(xvfb, program, run_dir, out_dir, frozen_clock_env(second)) as game:
        menu = game.wait_still("the menu to be drawn and stay still", frames_apart=STILL_FRAMES)
        _, first = scene.start_play(game, menu)

        # In the chase the scene also stands still while the enemy cars are below the window; with
        # one of them in view, only once the car's lives are gone, whatever colour the texts come in.
        def still_play():
            shot = game.shot()
            game.wait_frames(STILL_FRAMES)
            done = game.shot().data == shot.data and (edition == 3 or scene.enemy_pixels(shot) > 0)
            return shot if done else None
        play = game.wait_for(still_play, "play to stand still", RAMS_S)
        check(play.data != first.data, "play stood still from its first picture: the car never drove")
    menu.save_png(os.path.join(out_dir, "menu.png"))
    play.save_png(os.path.join(out_dir, "play.png"))
    return menu, play


def check_scene(edition, menu, play):
    """The pictures show what the comparison is about."""
    check(menu.count_colour(scene.TEXT_ORANGE) > 10 * TIMER_PIXELS, "the menu shows no orange text")
    check(scene.in_play(play, menu), "the play picture does not look like play")
    check(scene.roadblock_bands(play), "no roadblock on the play picture")
    if edition == 3:
        check(play.count_colour(scene.TEXT_ORANGE, scene.TIMER_RECT) > TIMER_PIXELS, "no timer text in the race")
    else:
        check(play.count_colour(scene.GAME_OVER_RED, scene.GAME_OVER_RECT) > GAME_OVER_PIXELS, 'no "GAME OVER"')
        check(scene.enemy_pixels(play) > 0, "no enemy car on the play picture")


def difference(name, shot, reference):
    """None when the pictures are equal, else what differs: how many pixels, their bounding box and
    the first of them with both colours."""
    if shot.data == reference.data:
        return None
    xs, ys, first = [], [], None
    for y in range(scene.HEIGHT):
        if shot.row(y) == reference.row(y):
            continue
        for x in range(scene.WIDTH):
            if shot.pixel(x, y) != reference.pixel(x, y):
                xs.append(x)
                ys.append(y)
                first = first or (x, y, shot.pixel(x, y), reference.pixel(x, y))
    x, y, got, wanted = first
    return (f"{name}: {len(xs)} pixels differ, within x {min(xs)}-{max(xs)}, y {min(ys)}-{max(ys)}; "
            f"the first at ({x}, {y}) is {got}, the reference's {wanted}")


def main():
    program, reference, edition, artifacts = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    run_dir = os.path.dirname(os.path.abspath(program))
    second = start_second()
    ref_menu, ref_play = pictures(reference, run_dir, edition, second, os.path.join(artifacts, "reference"))
    check_scene(edition, ref_menu, ref_play)
    menu, play = pictures(program, run_dir, edition, second, os.path.join(artifacts, "program"))
    faults = [d for d in (difference("menu", menu, ref_menu), difference("play", play, ref_play)) if d]
    check(not faults, "the program's pictures are not its reference's (both kept in "
                      f"{artifacts}):\n  " + "\n  ".join(faults))
    print(f"PASS: menu and play the same as the reference's, start second {second}")


if __name__ == "__main__":
    main()
