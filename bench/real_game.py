#!/usr/bin/python3
"""The real race program measured as a player runs it (scripts/bench.sh runs it for each build and
renderer, taking turns): its menu frame and the minor page faults of a menu frame; its play frame, the
faults of a play frame and the car's speed in play in pixels per second; and, with --memory, its resident memory while the player
shoots in rounds with the menu between them and then stays two minutes in the menu.

    real_game.py LABEL PROGRAM x [--memory]    in an X server of its own
    real_game.py LABEL PROGRAM dummy           on SDL's dummy driver, the menu only

In an X server (CAR_GAME_RENDERER: software or default, see tools/cargame/run.py) the
frames are the window's DAMAGE reports; on the dummy driver, which takes no input, only the menu is
measured and its frames are the main thread's sleeps (one voluntary context switch a frame). Page
faults are field 10 of /proc/PID/stat (minflt). scripts/bench.sh runs it several times for each
build and display and keeps the median and the worst run. Prints one line for scripts/bench.sh:

    REAL LABEL RENDERER MENU_MS FAULTS PLAY_MS PLAY_FAULTS PX_S [RISE_KIB GROWTH_KIB BAND_KIB LSQ_KIB IDLE_KIB SHOTS]

with FAULTS and PLAY_FAULTS the minor faults a frame of the menu and of play (the dummy driver's
line has "-" for the three figures of play), and RISE_KIB the resident memory after the first round
of shots less before it (the one-time rise);
over the readings after each later round, GROWTH_KIB the growth a thousand shots as the median of
the slopes between every two readings (which a step of the heap's size between two rounds does not
move), BAND_KIB how far apart the highest and the lowest are, and LSQ_KIB the least-squares slope a
thousand shots (which such a step does move); IDLE_KIB the reading after the idle minutes in the menu
less the one after the last round; SHOTS the shots fired. Every figure is measured: a program that
ends before its figures are read, or that draws no frame while one is timed, prints no line and
fails the run. These change the measures' lengths (scripts/bench.sh --smoke makes them short):

    REAL_GAME_MENU_S   seconds the menu frame is timed (default 10)
    REAL_GAME_PLAY_S   seconds the play frame is timed (default 8)
    REAL_GAME_ROUNDS   rounds of shots, 3 at least: the first and two for a slope (default 10)
    REAL_GAME_ROUND_S  seconds of shots a round (default 6)
    REAL_GAME_IDLE_S   seconds in the menu after the last round (default 120)
"""
import os
import subprocess
import sys
import time

from cargame import memory, scene
from cargame.clock import faketime_env
from cargame.game import Game
from cargame.run import game_env
from cargame.xserver import Xvfb

MENU_S = float(os.environ.get("REAL_GAME_MENU_S", "10"))
PLAY_S = float(os.environ.get("REAL_GAME_PLAY_S", "8"))
# The car's top speed in pixels a frame, reached by four Up presses from the race's 6.
TOP_SPEED = 10
ROUNDS = int(os.environ.get("REAL_GAME_ROUNDS", "10"))
ROUND_S = float(os.environ.get("REAL_GAME_ROUND_S", "6"))
SHOTS_PER_S = 40
IDLE_MENU_S = float(os.environ.get("REAL_GAME_IDLE_S", "120"))
# The dummy driver's program is left this long to load and reach its menu before its frames count.
DUMMY_START_S = 3.0


def minor_faults(pid):
    with open(f"/proc/{pid}/stat") as f:
        return int(f.read().rsplit(")", 1)[1].split()[7])


def sleeps(pid):
    with open(f"/proc/{pid}/task/{pid}/status") as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    raise AssertionError("no voluntary_ctxt_switches")


# How often the frames are read while a measure runs. Read only at its end, the window's reports
# came short: the same 278 frames over 3 s as over 6 s or 10 s, while the game's own sleeps showed
# it drawing 800 frames in 6 s.
READ_S = 0.05


def rate(read_frames, pid, seconds, what):
    """Milliseconds a frame and minor faults a frame of what over seconds of the wall clock, the
    frames read every READ_S; stops the run when no frame came, which would make a frame of the
    whole time."""
    frames0, faults0, t0 = read_frames(), minor_faults(pid), time.monotonic()
    while time.monotonic() - t0 < seconds:
        time.sleep(READ_S)
        read_frames()
    frames, faults, t = read_frames() - frames0, minor_faults(pid) - faults0, time.monotonic() - t0
    if frames <= 0:
        raise SystemExit(f"real_game.py: no frame of {what} in {t:.1f} s")
    return 1000 * t / frames, faults / frames


def median_slope(readings):
    """The median of the slopes between every two (shots, KiB) readings: KiB a shot."""
    slopes = sorted((y2 - y1) / (x2 - x1) for i, (x1, y1) in enumerate(readings) for x2, y2 in readings[i + 1:]
                    if x2 != x1)
    n = len(slopes)
    return (slopes[n // 2] + slopes[(n - 1) // 2]) / 2 if n else 0.0


def dummy(label, program):
    with game_env(extra={"SDL_VIDEODRIVER": "dummy"}) as (env, _):
        proc = subprocess.Popen([program], cwd=os.path.dirname(program), env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(DUMMY_START_S)
            menu_ms, faults = rate(lambda: sleeps(proc.pid), proc.pid, MENU_S, "the menu")
            # An ended program's counters stand still until it is reaped: figures read from it
            # would be no program's.
            if proc.poll() is not None:
                raise SystemExit(f"real_game.py: {program} ended with status {proc.returncode} "
                                 "while its menu was timed")
        finally:
            proc.kill()
            proc.wait()
    print(f"REAL {label} dummy {menu_ms:.2f} {faults:.1f} - - -")


def shoot(game, seconds, frames):
    shots = 0
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        due = start + shots / SHOTS_PER_S
        now = time.monotonic()
        if now < due:
            time.sleep(due - now)
        game.click()
        shots += 1
        frames.count()
    return shots


def in_x(label, program, with_memory):
    second = scene.pick_second(scene.right_lane_free)
    with Xvfb() as xvfb, Game(xvfb, program, os.path.dirname(program), None, faketime_env(second)) as game:
        menu = game.wait_still("the menu")
        with game.frames() as frames:
            game.wait_for(lambda: frames.count() >= 100, "the menu's first frames")
            menu_ms, faults = rate(frames.count, game.proc.pid, MENU_S, "the menu")

        def in_play(shot):
            return scene.in_play(shot, menu)

        scene.start_play(game, menu)
        game.key("Right", scene.RIGHT_PRESSES)
        game.key("Up", TOP_SPEED - 6)
        game.move(scene.WIDTH // 2, scene.HEIGHT // 2)
        with game.frames() as frames:
            game.wait_for(lambda: frames.count() >= 50, "play's first frames")
            play_ms, play_faults = rate(frames.count, game.proc.pid, PLAY_S, "play")
        line = (f"REAL {label} {game.renderer} {menu_ms:.2f} {faults:.1f} {play_ms:.2f} {play_faults:.1f} "
                f"{TOP_SPEED * 1000 / play_ms:.0f}")
        if with_memory:
            # The finish line stays far off: the rounds are played at one pixel a frame.
            game.key("Down", TOP_SPEED - 1)
            readings = []
            shots = 0
            with game.frames() as frames:
                before = memory.settled_rss(game, frames)
                for _ in range(ROUNDS):
                    shots += shoot(game, ROUND_S, frames)
                    readings.append((shots, memory.settled_rss(game, frames)))
                    game.key("Escape")
                    game.wait_shot(lambda s: s.same(menu), "the menu")
                    game.click_at(scene.NEW_GAME)
                    game.move(scene.WIDTH // 2, scene.HEIGHT // 2)
                    game.wait_shot(in_play, "play")
                game.key("Escape")
                game.wait_shot(lambda s: s.same(menu), "the menu")
                time.sleep(IDLE_MENU_S)
                idle = memory.settled_rss(game, frames)
            rise = readings[0][1] - before
            later = readings[1:]
            growth = median_slope(later) * 1000
            band = max(r for _, r in later) - min(r for _, r in later)
            lsq = memory.slope(later) * 1000
            line += f" {rise} {growth:.1f} {band} {lsq:.1f} {idle - readings[-1][1]} {shots}"
            print(f"{label}: resident memory before the shots {before} KiB, after each round "
                  f"{[r for _, r in readings]}, after {IDLE_MENU_S:.0f} s in the menu {idle} KiB", file=sys.stderr)
        game.click_at(scene.EXIT)
        game.wait_exit()
    print(line)


def main(argv):
    if len(argv) not in (3, 4) or argv[2] not in ("x", "dummy"):
        raise SystemExit(__doc__)
    if ROUNDS < 3:
        raise SystemExit(f"real_game.py: REAL_GAME_ROUNDS is {ROUNDS}: the growth needs 3 rounds at least, "
                         "the first and two after it")
    label, program = argv[0], os.path.abspath(argv[1])
    if argv[2] == "x":
        in_x(label, program, "--memory" in argv[3:])
    else:
        dummy(label, program)


if __name__ == "__main__":
    main(sys.argv[1:])
