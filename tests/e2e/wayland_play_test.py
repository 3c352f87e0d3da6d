#!/usr/bin/python3
"""A player's session on a Wayland desktop, in either program, under a real compositor (sway,
headless): the menu waits and the compositor's close request does nothing, New Game starts the drive,
Left and Right move the car a step sideways and back, Up turns it ahead, a shot flies ahead of it,
Escape pauses in the menu, New Game resumes the same drive, Exit quits with status 0. Each change of
screen and each key is held to the bounds of the X server's tests, counted on the frames the game's
window commits.

The game is a Wayland client by SDL's own choice where SDL 2 runs on SDL 3 (Debian unstable, the
X display unset, as sway offers no fifo-v1); SDL 2 itself prefers X11, and is asked for Wayland
(SDL_VIDEODRIVER=wayland). It draws with SDL's default renderer, as players get it. Keys come from one
virtual keyboard with a whole US keymap, kept for the session, as a real keyboard gives them: SDL 2
(Debian 12 and 13) dies of SIGSEGV in its Wayland keyboard code when a new keyboard's keymap comes
with a key held, as each command of wtype brings (docs/troubleshooting.md).

    wayland_play_test.py PROGRAM EDITION ARTIFACT_DIR
"""
import sys

from cargame import scene
from cargame.clock import faketime_env
from cargame.run import check, exit_text
from cargame.wayland import Sway, VirtualInput, WaylandGame, sdl_over_sdl3

# Frames presented after a close request, well past the frame that takes it from the queue.
SETTLE_FRAMES = 10
# Frames after the input is handed to the game within which a key's effect shows; the same bound
# as a change of screen.
KEY_FRAMES = scene.SWITCH_FRAMES
# The frames, counted from the one that hands the game a click, in which its bullet is on screen:
# the first or second frame after it reads the click and fires, and the bullet, 50 pixels a frame,
# is still within the window five frames later, either way it flies.
SHOT_FRAMES = (3, 6)
# Where the pointer rests between clicks: off the window, which the compositor draws the pointer
# over (the pictures of the menu are then the same wherever the last click was).
REST = (-40, -40)
# Where the pointer is while the car shoots: over the window, which the compositor hands the clicks
# to, and off the road ahead of the car.
AIM = (720, 600)


def start_second():
    """A start second whose roadblocks keep out of the car's lane and a step to either side of it for
    the whole session."""
    wide = scene.ROADBLOCK_HALF_W + scene.CAR_HALF_W + scene.SIDE_STEP
    return scene.pick_second(lambda blocks: not any(abs(b[0] - scene.CAR_X) < wide and b[1] > -20000 for b in blocks))


def car_columns(shot):
    """The leftmost and rightmost red of the car's body and stripes, in the rows it drives in."""
    xs = []
    for y in range(scene.CAR_Y - 40, scene.CAR_Y + 41, 4):
        xs += scene._red_xs(shot.row(y, scene.CAR_X - 90, scene.CAR_X + 90), scene.CAR_X - 90)
    check(xs, "no car in its rows")
    return min(xs), max(xs)


def bullet_pixels(shot, rect=(scene.ROAD_X0, 100, scene.ROAD_X1, scene.CAR_Y - scene.CAR_HALF_H)):
    """The bright yellow and orange of a bullet in flight, on the road ahead of the car (nothing else
    there has it: the car's headlights are in its own rows, the race's orange timer above these)."""
    return shot.count(lambda r, g, b: r > 230 and 120 < g < 250 and b < 160, rect)


def main():
    program, edition, artifacts = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    run_dir = program.rsplit("/", 1)[0]
    env = faketime_env(start_second())
    own_choice = sdl_over_sdl3()
    if not own_choice:
        env["SDL_VIDEODRIVER"] = "wayland"
    print(f"SDL 2 {'over SDL 3 picks Wayland itself' if own_choice else 'is asked for Wayland'}")
    shots = {}
    with Sway() as sway, VirtualInput(sway) as devices, \
            WaylandGame(sway, devices, program, run_dir, artifacts, env, renderer="default") as game:
        try:
            session(game, edition, shots, own_choice)
        finally:
            for name, shot in shots.items():
                shot.save_png(f"{artifacts}/{name}.png")
    print("PASS")


def key_moves(game, frames, name, before, expect):
    """Presses the key and waits for the car's columns expect; a picture asked for more than
    KEY_FRAMES frames after the key reached the game that still shows them elsewhere fails."""
    game.key(name)
    at = game.delivered(frames)

    def moved():
        presented = frames.count() - at
        columns = car_columns(game.shot())
        if columns == expect:
            return columns
        check(presented <= KEY_FRAMES, f"{name}: a picture asked for {presented} frames after the key shows the "
                                       f"car at columns {columns}, not {expect} (before: {before})")
        return None
    return game.wait_for(moved, f"the car to move to columns {expect} after {name}")


def shot_ahead(game, frames, car, shots):
    """Clicks in play until a picture is known to show a frame of SHOT_FRAMES after the click, and
    checks that it shows the bullet above the car, in its column (the car faces ahead)."""
    def fired():
        game.click()
        at = game.delivered(frames)
        while frames.count() - at < SHOT_FRAMES[0]:
            game.ended("the frames after a shot")
        shot = game.shot()
        if frames.count() - at > SHOT_FRAMES[1]:
            return None  # the picture may show a frame after the bullet left the window: once more
        shots["shot"] = shot
        column = (car[0] - 20, 100, car[1] + 21, scene.CAR_Y - scene.CAR_HALF_H)
        ahead = bullet_pixels(shot, column)
        check(ahead > 40 and ahead == bullet_pixels(shot),
              f"a picture of a frame {SHOT_FRAMES[0]} to {SHOT_FRAMES[1]} after a shot has {ahead} pixels of a "
              f"bullet ahead of the car and {bullet_pixels(shot)} on the whole road")
        return True
    game.wait_for(fired, "a picture of a shot in flight")


def session(game, edition, shots, own_choice):
    # The menu comes first and stays as it is; the game's own process draws it through the
    # compositor, and SDL 3 is under it exactly where SDL's own choice was trusted.
    menu = shots["menu"] = game.wait_still("the menu to be drawn and stay still")
    for _ in range(5):
        check(game.shot().data == menu.data, "the menu changed by itself")
    game.check_driver()
    check(game.over_sdl3() == own_choice, f"SDL 3 is {'not ' if own_choice else ''}under the game's SDL 2, "
                                          f"against what SDL's version said")

    # The compositor's close request leaves the menu as it is.
    game.close_request()
    game.wait_frames(SETTLE_FRAMES)
    check(game.alive(), "the close request ended the program")
    check(game.shot().data == menu.data, "the close request changed the menu")

    with game.frames() as frames:
        lags = {"play": scene.to_play(game, frames, menu, rest=REST)}
        first = shots["play_first"] = game.wait_shot(lambda s: scene.in_play(s, menu), "play")
        game.wait_shot(lambda s: s.diff(first, scene.AHEAD) > 20000, "the road to scroll")

        # Left and Right, a step each way; Up turns the car ahead, and a shot then flies ahead.
        start = car_columns(game.shot())
        left = (start[0] - scene.SIDE_STEP, start[1] - scene.SIDE_STEP)
        key_moves(game, frames, "Left", start, left)
        key_moves(game, frames, "Right", left, start)
        game.key("Up")
        game.delivered(frames)
        game.move(*AIM)
        shot_ahead(game, frames, start, shots)
        game.move(*REST)

        # Escape pauses in the menu; New Game carries on the same drive, a little further down the road.
        before = game.shot()
        lags["menu"] = scene.to_menu(game, frames, menu)
        lags["play again"] = scene.to_play(game, frames, menu, rest=REST)
    after = shots["after_resume"] = game.wait_shot(lambda s: scene.in_play(s, menu), "play to resume")
    share, best = scene.resumed_shift(before, after, edition, 400)
    print(f"resumed scene: {share:.0%} of the rows equal shifted down by {best} px; lags proven: {lags}")
    check(share > 0.9, f"the resumed scene is not the paused one (best {share:.0%} at {best} px)")
    check(car_columns(after) == start, f"the car resumed at columns {car_columns(after)}, not {start}")

    game.key("Escape")
    game.wait_shot(lambda s: s.data == menu.data, "the menu after the second Escape")
    game.click_at(scene.EXIT)
    status = game.wait_exit()
    check(status == 0, f"Exit ended the program with {exit_text(status)}; its error stream:\n{game.stderr_text()}")
    out, _ = game.output()
    check(out == b"", f"unexpected output: {out!r}")


if __name__ == "__main__":
    main()
