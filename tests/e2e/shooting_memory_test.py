#!/usr/bin/python3
"""The game's memory stays flat while the player shoots: after a first round of shots, over 40 s of
play with 15 shots a second in rounds, the program's resident memory grows by no more a shot than the
bullets take (the game keeps every bullet until the game ends) and what readings wandering among a
few sizes can show; a one-time change over the first round, as the OpenGL driver settles its
buffers, is bounded apart. So does it over a few hundred frames of the menu, which draws nine texts a
frame. A text texture made and not released every frame, or the heap broken up between the per-frame
text and the bullets, shows as megabytes a second. Afterwards Escape brings the menu back
within a few frames and Exit ends the program within a bound taken from the frame period this run
saw, so that a loaded machine only makes the bound longer.

Run it under both renderers (CAR_GAME_RENDERER, see gamedrive.py): under SDL's default one, OpenGL on
Mesa's llvmpipe, each text is a texture of Mesa's own, allocated and freed in every frame.

    shooting_memory_test.py PROGRAM EDITION ARTIFACT_DIR
"""
import os
import sys
import time

import gamedrive as gd

SHOTS_PER_S = 15
# Play comes in rounds between which the player pauses in the menu (Escape, then New Game), as a
# player does: the menu's nine texts of a frame move the blocks of the heap about, and each round
# gives a heap that breaks up under the shots another chance to show it. Without the pauses the heap
# broke up in about half the runs on this machine class, with them in every run.
ROUNDS = 20
ROUND_S = 2.0
# The first round of shots, after which the base is read: the renderer's own buffers are made by
# then. What memory does over it is the one-time rise, which may be ONE_TIME_KIB (up to about 14 MiB
# under OpenGL on this machine class, or as much down).
FIRST_ROUND_S = 3.0
ONE_TIME_KIB = 24 * 1024
# Under OpenGL the frames' text blocks and the driver's buffers keep the heap at one of a few sizes,
# up to about 16 MiB apart on this machine class, which the readings wander among; the highest is
# about where the menu left it. The base is the higher of the readings before and after the first
# round, and the later readings stay within BAND_KIB above it and the bullets (up to about 5 MiB
# here). A heap that the shots break up grows by 1-4 MiB a round and goes on growing.
BAND_KIB = 10 * 1024
# What one bullet takes: its list element, a sprite and a link (56 bytes on 64-bit machines), in a
# block of its list's own. The growth a shot over the rounds after the first (least squares) may be
# GROWTH_FACTOR times this, besides what readings wandering within BAND_KIB can show (gd.band_slope).
BULLET_BYTES = 56
GROWTH_FACTOR = 1.5
# Pages the allocator, the X connection and the renderer may take on over the menu's frames.
SLACK_KIB = 8 * 1024
# Growth is read off the least of SAMPLES readings in frames one after another: the blocks of a
# frame's texts live in mappings of their own and count in one reading and not in the next (the
# menu's nine take up to 10 MiB). A single reading, which stops a leak before it takes the machine's
# memory, may be FLUTTER_KIB above the bound.
SAMPLES = 12
FLUTTER_KIB = 16 * 1024
MENU_FRAMES = 300
# Frames of the menu before its first measure: the OpenGL driver makes its buffers and compiles its
# shaders in the first frames (several megabytes, once), within MENU_WARM_UP_KIB.
MENU_WARM_UP_FRAMES = 100
MENU_WARM_UP_KIB = 32 * 1024
# Frames presented between a key or click that changes the screen and the start of the first picture
# of the new screen: the one that reads the input, one being presented meanwhile, and those that go
# by while the picture before is taken.
SWITCH_FRAMES = 10
# Exit ends the program within this many of the frame periods the run measured: a second on this
# machine class (a frame of about 12 ms under llvmpipe), longer on a loaded one.
EXIT_FRAMES = 80
# The main car's starting speed and the speed it plays at: edition 3 is slowed to 1 pixel a frame, so
# that the finish line (32,500 pixels up) stays far off however fast the frames come; edition 2 keeps
# its 10, which the enemy cars (7) cannot catch.
START_SPEED = {3: 6, 2: 10}
PLAY_SPEED = {3: 1, 2: 10}


# The car drives at the road's right edge, where few roadblocks reach: Right moves it by 15 pixels
# while it is left of 796, from 420 to 810 in 26 presses. The start second is one whose roadblocks all
# keep out of that lane, so that nothing stops the car and the enemy cars of edition 2 never catch up.
RIGHT_PRESSES = 26
LANE_X = gd.CAR_X + 15 * RIGHT_PRESSES


def free_lane(blocks):
    return not any(gd.in_lane(b, LANE_X) for b in blocks)


def grown(what, base_kib, rss_kib, limit_kib):
    gd.check(rss_kib - base_kib <= limit_kib,
             f"{what}: resident memory grew by {rss_kib - base_kib} KiB (from {base_kib} to {rss_kib} KiB), "
             f"more than the {limit_kib} KiB allowed")
    return rss_kib


def watch_growth(game, base_kib, limit_kib, what):
    """The program's memory now; fails at once when one reading has grown past limit_kib and the
    flutter since base_kib."""
    return grown(what, base_kib, game.rss_kib(), limit_kib + FLUTTER_KIB)


def settled_rss(game, frames):
    """The least of SAMPLES readings of the program's resident memory, each in a frame of its own."""
    readings = []
    for _ in range(SAMPLES):
        seen = frames.count()
        game.wait_for(lambda: frames.count() > seen, "a frame")
        readings.append(game.rss_kib())
    return min(readings)


def menu_phase(game, menu):
    """MENU_FRAMES frames of the menu, its memory read after each few."""
    with game.frame_counter() as frames:
        first = game.rss_kib()
        game.wait_for(lambda: watch_growth(game, first, MENU_WARM_UP_KIB, "in the menu's first frames")
                      and frames.count() >= MENU_WARM_UP_FRAMES, "the menu's first frames")
        base = settled_rss(game, frames)
        start = frames.count()
        game.wait_for(lambda: watch_growth(game, base, SLACK_KIB, "in the menu")
                      and frames.count() - start >= MENU_FRAMES, f"{MENU_FRAMES} frames of the menu")
        rss = settled_rss(game, frames)
    print(f"menu: {MENU_FRAMES} frames, resident memory {base} -> {rss} KiB ({rss - base:+d} KiB)")
    grown(f"over {MENU_FRAMES} frames of the menu", base, rss, SLACK_KIB)
    gd.check(game.shot().same(menu), "the menu's picture changed while it stood")


def shoot(game, seconds, frames, base_kib=None, shots_before=0):
    """Clicks SHOTS_PER_S times a second for seconds of the wall clock, the frames counted meanwhile.
    With base_kib, memory is read every tenth shot and may not grow past the bullets fired and the
    one-time rise. Returns the shots fired."""
    shots = 0
    start = time.monotonic()
    while True:
        due = start + shots / SHOTS_PER_S
        now = time.monotonic()
        if now - start >= seconds:
            return shots
        if now < due:
            time.sleep(due - now)
        game.ended("the shots")
        game.click()
        shots += 1
        frames.count()
        if base_kib is not None and shots % 10 == 0:
            fired = shots_before + shots
            watch_growth(game, base_kib, fired * BULLET_BYTES // 1024 + max(ONE_TIME_KIB, BAND_KIB),
                         f"after {fired} shots")


def switch(game, frames, send, condition, what):
    """Sends the input that changes the screen and takes pictures until one shows the new screen; fails
    if more than SWITCH_FRAMES frames were presented between the input and the start of that picture.
    Returns those frames."""
    before = frames.count()
    send()

    def take():
        seen = frames.count()
        return seen - before if condition(game.shot()) else None
    behind = game.wait_for(take, what)
    gd.check(behind <= SWITCH_FRAMES, f"{what} showed {behind} frames after the input, more than {SWITCH_FRAMES}")
    return behind


def main():
    program, edition, artifacts = os.path.abspath(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    run_dir = os.path.dirname(program)
    second = gd.pick_second(free_lane)
    print(f"renderer: {gd.renderer()}")
    with gd.Xvfb() as xvfb, gd.Game(xvfb, program, run_dir, artifacts, gd.faketime_env(second)) as game:
        menu = game.wait_still("the menu")
        menu_phase(game, menu)

        def in_play(shot):
            return shot.diff(menu) > 200000

        def new_game():
            game.click_at(gd.NEW_GAME)
            game.move(gd.WIDTH // 2, gd.HEIGHT // 2)

        game.click_at(gd.NEW_GAME)
        game.wait_shot(in_play, "play to start")
        # Up turns the car to shoot ahead (and raises its speed by one below the top); Down slows it.
        game.key("Right", RIGHT_PRESSES)
        game.key("Up")
        game.key("Down", min(START_SPEED[edition] + 1, 10) - PLAY_SPEED[edition])
        game.move(gd.WIDTH // 2, gd.HEIGHT // 2)

        with game.frame_counter() as frames:
            before = settled_rss(game, frames)
            shots = shoot(game, FIRST_ROUND_S, frames, before)
            first = settled_rss(game, frames)
            print(f"first round: {shots} shots, resident memory {before} -> {first} KiB ({first - before:+d} KiB, "
                  f"the one-time rise)")
            grown(f"over the first round of {shots} shots", before, first, ONE_TIME_KIB)
            base = max(before, first)
            played = took = 0.0
            lags = []
            readings = []
            for _ in range(ROUNDS):
                start_frames = frames.count()
                started = time.monotonic()
                fired = shoot(game, ROUND_S, frames, base, shots)
                took += time.monotonic() - started
                played += frames.count() - start_frames
                shots += fired
                readings.append((shots, settled_rss(game, frames)))
                game.shot().save_png(os.path.join(artifacts, "shooting.png"))
                lags.append(switch(game, frames, lambda: game.key("Escape"), lambda s: s.same(menu), "the menu"))
                lags.append(switch(game, frames, new_game, in_play, "play"))
            rss = readings[-1][1]
            period = took / max(played, 1)
            bullets_kib = shots * BULLET_BYTES / 1024
            slope = gd.memory_slope(readings)
            bullet_kib = BULLET_BYTES / 1024
            slope_limit = GROWTH_FACTOR * bullet_kib + gd.band_slope([x for x, _ in readings], BAND_KIB)
            print(f"play: {shots} shots in {took:.1f} s of play over {played:.0f} frames ({1000 * period:.2f} ms "
                  f"a frame), {ROUNDS} pauses in the menu; resident memory {base} -> {rss} KiB ({rss - base:+d} KiB; "
                  f"the bullets take {bullets_kib:.0f} KiB); after each round {[r for _, r in readings]} KiB, "
                  f"{slope:+.3f} KiB a shot (a bullet {bullet_kib:.3f} KiB, at most {slope_limit:.3f} allowed)")
            print(f"frames from Escape or New Game to the new screen: at most {max(lags)}")
            gd.check(played >= took * 10, f"only {played:.0f} frames were presented in {took:.0f} s of play")
            gd.check(slope <= slope_limit, f"resident memory grew by {slope:.3f} KiB a shot over the rounds, more "
                     f"than the {slope_limit:.3f} KiB allowed (the bullets take {bullet_kib:.3f} KiB a shot)")
            grown(f"over {shots} shots (the bullets take {bullets_kib:.0f} KiB)", base, rss,
                  int(bullets_kib) + BAND_KIB)
            switch(game, frames, lambda: game.key("Escape"), lambda s: s.same(menu), "the menu")

        bound = EXIT_FRAMES * period
        clicked = time.monotonic()
        game.click_at(gd.EXIT)
        status = game.wait_exit(timeout=bound)
        print(f"Exit: the program ended in {time.monotonic() - clicked:.3f} s (bound {bound:.2f} s, "
              f"{EXIT_FRAMES} frames of {1000 * period:.2f} ms)")
        gd.check(status == 0, f"the program ended with {gd.exit_text(status)}:\n{game.stderr_text()}")
    print("PASS")


if __name__ == "__main__":
    main()
