#!/usr/bin/python3
"""The game's memory stays flat while the player shoots: after a first round of shots, over 40 s of
play with 15 shots a second in rounds, the program's resident memory grows by no more a shot than the
bullets take (the game keeps every bullet until the game ends) and what readings wandering among a
few sizes can show, and the small blocks in use in its main heap, where the bullets are not, by no
more than their own wander: something kept for every shot, 4 KiB say, shows there though the
resident memory takes it into pages the heap already holds. A one-time change over the first round,
as the OpenGL driver settles its buffers, is bounded apart. The resident memory stays flat over a few
hundred frames of the menu too, which draws nine texts a frame. A text texture made and not released every frame, or the heap broken up between the per-frame
text and the bullets, shows as megabytes a second. Afterwards Escape brings the menu back
within a few frames and Exit ends the program within a bound taken from the frame period this run
saw, so that a loaded machine only makes the bound longer.

Run it under both renderers (CAR_GAME_RENDERER, see cargame.run): under SDL's default one, OpenGL on
Mesa's llvmpipe, each text is a texture of Mesa's own, allocated and freed in every frame.

    shooting_memory_test.py [--preload LIBRARY] PROGRAM EDITION ARTIFACT_DIR

--preload puts LIBRARY in front of the program's own preloads: the memory tests' stand-in faults
(shot_keeper.c, memory_fault_test.py) come in that way.
"""
import os
import sys
import time

from cargame import memory, scene
from cargame.clock import faketime_env
from cargame.game import Game
from cargame.run import check, exit_text
from cargame.xserver import Xvfb

SHOTS_PER_S = 15
# The bound of every wait: the menu's hundreds of frames take a minute or more on a loaded machine,
# where a menu frame takes a tenth of a second.
WAIT_S = 300.0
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
# The growth a shot over the rounds after the first (least squares) may be GROWTH_FACTOR times what a
# bullet takes (memory.BULLET_BYTES), besides what readings wandering within BAND_KIB can show
# (memory.band_slope).
GROWTH_FACTOR = 1.5
MENU_FRAMES = 300
# Frames of the menu before its first measure: the OpenGL driver makes its buffers and compiles its
# shaders in the first frames (several megabytes, once), within MENU_WARM_UP_KIB.
MENU_WARM_UP_FRAMES = 100
MENU_WARM_UP_KIB = 32 * 1024
# The main car's starting speed and the speed it plays at: edition 3 is slowed to 1 pixel a frame, so
# that the finish line (32,500 pixels up) stays far off however fast the frames come; edition 2 keeps
# its 10, which the enemy cars (7) cannot catch.
START_SPEED = {3: 6, 2: 10}
PLAY_SPEED = {3: 1, 2: 10}


def menu_phase(game, menu):
    """MENU_FRAMES frames of the menu, its memory read after each few."""
    with game.frames() as frames:
        first = game.rss_kib()
        game.wait_for(lambda: memory.watch_growth(game, first, MENU_WARM_UP_KIB, "in the menu's first frames")
                      and frames.count() >= MENU_WARM_UP_FRAMES, "the menu's first frames")
        base = memory.settled_rss(game, frames)
        start = frames.count()
        game.wait_for(lambda: memory.watch_growth(game, base, memory.SLACK_KIB, "in the menu")
                      and frames.count() - start >= MENU_FRAMES, f"{MENU_FRAMES} frames of the menu")
        rss = memory.settled_rss(game, frames)
    print(f"menu: {MENU_FRAMES} frames, resident memory {base} -> {rss} KiB ({rss - base:+d} KiB)")
    memory.grown(f"over {MENU_FRAMES} frames of the menu", base, rss, memory.SLACK_KIB)
    check(game.shot().same(menu), "the menu's picture changed while it stood")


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
            memory.watch_growth(game, base_kib,
                                fired * memory.BULLET_BYTES // 1024 + max(ONE_TIME_KIB, BAND_KIB),
                                f"after {fired} shots")


def main():
    args = sys.argv[1:]
    preload = args[1] if args[:1] == ["--preload"] else None
    if preload:
        args = args[2:]
    program, edition, artifacts = os.path.abspath(args[0]), int(args[1]), args[2]
    run_dir = os.path.dirname(program)
    second = scene.pick_second(scene.right_lane_free)
    env = faketime_env(second)
    if preload:
        preload = os.path.abspath(preload)
        # The loader splits LD_PRELOAD at spaces and colons.
        check(not set(preload) & set(" :"), f"{preload} cannot be preloaded: its path holds a space or a colon")
        env["LD_PRELOAD"] = f"{preload}:{env['LD_PRELOAD']}"
    with Xvfb() as xvfb, Game(xvfb, program, run_dir, artifacts, env, timeout=WAIT_S) as game:
        print(f"renderer: {game.renderer}")
        if preload:
            with open(f"/proc/{game.proc.pid}/maps") as maps:
                check(preload in maps.read(), f"the program runs without {preload}, which was to be preloaded")
        menu = game.wait_still("the menu")
        menu_phase(game, menu)

        scene.start_play(game, menu)
        # Up turns the car to shoot ahead (and raises its speed by one below the top); Down slows it.
        game.key("Right", scene.RIGHT_PRESSES)
        game.key("Up")
        game.key("Down", min(START_SPEED[edition] + 1, 10) - PLAY_SPEED[edition])
        game.move(scene.WIDTH // 2, scene.HEIGHT // 2)

        with game.frames() as frames:
            before = memory.settled_rss(game, frames)
            shots = shoot(game, FIRST_ROUND_S, frames, before)
            first = memory.settled_rss(game, frames)
            print(f"first round: {shots} shots, resident memory {before} -> {first} KiB ({first - before:+d} KiB, "
                  f"the one-time rise)")
            memory.grown(f"over the first round of {shots} shots", before, first, ONE_TIME_KIB)
            base = max(before, first)
            heap_base = memory.settled_heap(game, frames, program)
            played = took = 0.0
            lags = []
            readings = []
            heap = []
            for _ in range(ROUNDS):
                start_frames = frames.count()
                started = time.monotonic()
                fired = shoot(game, ROUND_S, frames, base, shots)
                took += time.monotonic() - started
                played += frames.count() - start_frames
                shots += fired
                readings.append((shots, memory.settled_rss(game, frames)))
                heap.append((shots, memory.settled_heap(game, frames, program)))
                game.shot().save_png(os.path.join(artifacts, "shooting.png"))
                lags.append(scene.to_menu(game, frames, menu))
                lags.append(scene.to_play(game, frames, menu))
            rss = readings[-1][1]
            period = took / max(played, 1)
            bullets_kib = shots * memory.BULLET_BYTES / 1024
            slope = memory.slope(readings)
            bullet_kib = memory.BULLET_BYTES / 1024
            slope_limit = GROWTH_FACTOR * bullet_kib + memory.band_slope([x for x, _ in readings], BAND_KIB)
            print(f"play: {shots} shots in {took:.1f} s of play over {played:.0f} frames ({1000 * period:.2f} ms "
                  f"a frame), {ROUNDS} pauses in the menu; resident memory {base} -> {rss} KiB ({rss - base:+d} KiB; "
                  f"the bullets take {bullets_kib:.0f} KiB); after each round {[r for _, r in readings]} KiB, "
                  f"{slope:+.3f} KiB a shot (a bullet {bullet_kib:.3f} KiB, at most {slope_limit:.3f} allowed)")
            heap_read = heap_base is not None and None not in (used for _, used in heap)
            if heap_read:
                heap_slope = memory.slope(heap)
                heap_limit = memory.band_slope([x for x, _ in heap], memory.HEAP_BAND_KIB)
                print(f"the main heap's small blocks in use: {heap_base} KiB after the first round, after each round "
                      f"{[used for _, used in heap]} KiB, {heap_slope:+.3f} KiB a shot (at most {heap_limit:.3f} "
                      "allowed)")
            else:
                print("the main heap's small blocks in use: not read, the program runs under an emulator")
            print(f"frames after Escape or New Game that still showed the screen before: at most {max(lags)}")
            check(played >= took * 10, f"only {played:.0f} frames were presented in {took:.0f} s of play")
            check(slope <= slope_limit, f"resident memory grew by {slope:.3f} KiB a shot over the rounds, more "
                  f"than the {slope_limit:.3f} KiB allowed (the bullets take {bullet_kib:.3f} KiB a shot)")
            memory.grown(f"over {shots} shots (the bullets take {bullets_kib:.0f} KiB)", base, rss,
                         int(bullets_kib) + BAND_KIB)
            if heap_read:
                check(heap_slope <= heap_limit, f"the main heap's small blocks in use grew by {heap_slope:.3f} KiB a "
                      f"shot over the rounds, more than the {heap_limit:.3f} KiB allowed (from {heap_base} to "
                      f"{heap[-1][1]} KiB): something is kept for every shot")
                check(heap[-1][1] - heap_base <= memory.HEAP_BAND_KIB, f"the main heap's small blocks in use grew by "
                      f"{heap[-1][1] - heap_base} KiB over {shots} shots (from {heap_base} to {heap[-1][1]} KiB), more "
                      f"than the {memory.HEAP_BAND_KIB} KiB allowed")
            scene.to_menu(game, frames, menu)

        bound = scene.EXIT_FRAMES * period
        clicked = time.monotonic()
        game.click_at(scene.EXIT)
        status = game.wait_exit(timeout=bound)
        print(f"Exit: the program ended in {time.monotonic() - clicked:.3f} s (bound {bound:.2f} s, "
              f"{scene.EXIT_FRAMES} frames of {1000 * period:.2f} ms)")
        check(status == 0, f"the program ended with {exit_text(status)}:\n{game.stderr_text()}")
    print("PASS")


if __name__ == "__main__":
    main()
