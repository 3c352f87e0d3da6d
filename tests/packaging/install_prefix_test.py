"""`cmake --install BUILD --prefix PREFIX` of this build, for each prefix a player or a distribution
installs to, and the installed launchers started from an unrelated directory: each must start its
game from the installed data, with the font resolved. The font link of a build with the system's
font is made when installing: relative where the font and the data share a top-level directory
(/usr, /usr/local), absolute elsewhere (~/.local, a scratch prefix). /usr and /usr/local are staged
with DESTDIR and played in a mount namespace of the test's own where the staged tree lies over the
system's /usr (an overlay), as an install there would be seen; a machine without such namespaces
skips those two and says so.

The game runs with SDL's off-screen video driver, in the environment every test gives the game, under
SDL's software renderer, which it asks for (the off-screen driver would otherwise bring up OpenGL
through EGL, which plays no part in what is checked here): it loads the font, then draws its menu
where nobody sees it. That it reached its font is seen from outside, as the font file it holds open
(/proc/PID/fd) while it runs, from the data directory (/proc/PID/cwd), with the installed program
(/proc/PID/exe): the launcher hands over to the game itself, so the process started is the game.

usage: install_prefix_test.py CMAKE BUILD_DIR system|copy FONT
(FONT: the system's Liberation Sans the build links to or copies)
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from cargame.run import game_env

WAIT_S = 120.0
SKIPPED = 77
DATA = "share/games/car-game"
LAUNCHERS = {"car-game": "car_game", "car-game-ed2": "car_game_ed2"}


def watch_game(command, cwd, env):
    """Starts the command and waits until it holds a font open, says something or ends; returns what
    the process showed: (font it opened or None, its working directory, its program, exit status or None, stderr)."""
    err = tempfile.TemporaryFile()
    proc = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=err)
    seen = (None, None, None)
    deadline = time.monotonic() + WAIT_S
    try:
        # The game says nothing on its error stream when it starts well: a word there ends the wait.
        while time.monotonic() < deadline and proc.poll() is None and os.fstat(err.fileno()).st_size == 0:
            try:
                fds = [os.readlink(f"/proc/{proc.pid}/fd/{fd}") for fd in os.listdir(f"/proc/{proc.pid}/fd")]
                fonts = [f for f in fds if f.endswith(".ttf")]
                if fonts:
                    seen = (fonts[0], os.readlink(f"/proc/{proc.pid}/cwd"), os.readlink(f"/proc/{proc.pid}/exe"))
                    break
            except OSError:
                pass  # the process is between two programs (unshare, the launcher, the game)
            time.sleep(0.05)
    finally:
        status = proc.poll()
        if status is None:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(timeout=WAIT_S)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        err.seek(0)
        stderr = err.read().decode(errors="replace")
        err.close()
    return (*seen, status, stderr)


def in_namespace(seen, program):
    """The paths a process in a mount namespace of its own shows, as it sees them. Seen from a
    chroot, /proc names the files of such a process from the machine's root: one prefix, the
    chroot's place, before each, which the program's path gives."""
    exe = seen[2] or ""
    root = exe[:-len(program)] if exe.endswith(program) else ""
    return tuple(p[len(root):] if root and p and p.startswith(root + "/") else p for p in seen)


def main():
    if len(sys.argv) != 5 or sys.argv[3] not in ("system", "copy"):
        raise SystemExit(__doc__)
    cmake, build, mode, system_font = sys.argv[1:]
    failed = False
    skipped = []

    def fail(case, why):
        nonlocal failed
        failed = True
        print(f"FAIL {case}: {why}")

    with tempfile.TemporaryDirectory(prefix="install-prefix-") as scratch:
        work = os.path.realpath(scratch)
        home = os.path.join(work, "home")
        elsewhere = os.path.join(work, "elsewhere")
        os.makedirs(elsewhere)
        os.makedirs(home)
        # Each case: the prefix, the DESTDIR it is staged in (None: installed in place), and whether
        # the font link is relative there.
        cases = {
            "scratch_prefix": (os.path.join(work, "prefix"), None, False),
            "home_local": (os.path.join(home, ".local"), None, False),
            "usr": ("/usr", os.path.join(work, "stage-usr"), True),
            "usr_local": ("/usr/local", os.path.join(work, "stage-usr-local"), True),
        }
        overlay = ["unshare", "--mount"] if os.geteuid() == 0 else ["unshare", "--map-root-user", "--mount"]
        probe_dir = os.path.join(work, "probe")
        os.makedirs(probe_dir)
        probe = subprocess.run(overlay + ["sh", "-c", f"mount -t overlay overlay -o lowerdir={probe_dir}:/usr /usr"],
                               capture_output=True, text=True)

        def install_and_play(case, prefix, destdir, relative, env):
            install_env = dict(os.environ)
            if destdir is not None:
                install_env["DESTDIR"] = destdir
            subprocess.run([cmake, "--install", build, "--prefix", prefix], env=install_env, check=True,
                           stdout=subprocess.DEVNULL, timeout=600)
            font = os.path.join(prefix, DATA, "font", "arial.ttf")
            staged_font = (destdir or "") + font
            if mode == "system":
                link = os.readlink(staged_font) if os.path.islink(staged_font) else None
                if link is None:
                    fail(case, f"{staged_font} is no link")
                    return
                target = os.path.normpath(os.path.join(os.path.dirname(font), link))
                if os.path.isabs(link) == relative or target != system_font:
                    fail(case, f"font/arial.ttf -> {link}, wanted {'a relative' if relative else 'an absolute'} "
                               f"link to {system_font}")
                    return
                want_font = system_font
            else:
                want_font = font
            for launcher, program in LAUNCHERS.items():
                command = [os.path.join(prefix, "games", launcher)]
                if destdir is not None:
                    script = f'mount -t overlay overlay -o lowerdir={destdir}/usr:/usr /usr && exec "$0"'
                    command = overlay + ["sh", "-c", script] + command
                opened, cwd, exe, status, stderr = watch_game(command, elsewhere, env)
                want = (want_font, os.path.join(prefix, DATA), os.path.join(prefix, "libexec/car-game", program))
                if destdir is not None:
                    opened, cwd, exe = in_namespace((opened, cwd, exe), want[2])
                if (opened, cwd, exe) != want or status is not None:
                    fail(f"{case} {launcher}", f"the game held {opened} open, in {cwd}, as {exe}, exit status "
                                               f"{status}, stderr {stderr!r}; wanted {want} while running")
                else:
                    print(f"ok {case} {launcher}: {exe} in {cwd} reads {opened}")
        # The launchers start the game with the scratch home's cache.
        home_env = {"HOME": home, "XDG_CACHE_HOME": os.path.join(home, ".cache"), "SDL_VIDEODRIVER": "offscreen"}
        with game_env(asked_renderer="software", extra=home_env) as (env, _):
            for case, (prefix, destdir, relative) in cases.items():
                if destdir is not None and probe.returncode != 0:
                    skipped.append(f"{case} (no mount namespace with an overlay over /usr here: "
                                   f"{probe.stderr.strip()})")
                    continue
                try:
                    install_and_play(case, prefix, destdir, relative, env)
                finally:
                    shutil.rmtree(destdir or prefix, ignore_errors=True)
        leftover = os.listdir(home)
        if leftover:
            fail("home", f"the games wrote into the home directory: {leftover}")
    for why in skipped:
        print(f"SKIPPED {why}")
    sys.exit(1 if failed else SKIPPED if skipped else 0)


if __name__ == "__main__":
    main()
