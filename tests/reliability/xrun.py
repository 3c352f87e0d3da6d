"""What the reliability runs add to the game driver of the end-to-end tests (tests/e2e/gamedrive.py):
the environment they start the programs in, what they print when they cannot start, a whole session
played through, valgrind's memcheck
in front of a program and what its report counts, and the lines of a sanitizer or valgrind set aside
from the game's own errors. Needs Debian's python3-xlib (run with /usr/bin/python3).
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e"))
from gamedrive import EXIT, NEW_GAME, XDG_RUNTIME, Game, Xvfb, messages_pattern  # noqa: E402,F401  (for the scripts)


def game_env(x_display):
    """The environment the game is started in: the X display, SDL left to its defaults, no sound card."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("SDL_")}
    if x_display is None:
        env.pop("DISPLAY", None)
    else:
        env["DISPLAY"] = x_display
    env.pop("WAYLAND_DISPLAY", None)
    env["SDL_AUDIODRIVER"] = "dummy"
    env["MESA_SHADER_CACHE_DISABLE"] = "true"
    env["XDG_RUNTIME_DIR"] = XDG_RUNTIME.name
    if software_renderer():
        env["SDL_RENDER_DRIVER"] = "software"
        env["SDL_FRAMEBUFFER_ACCELERATION"] = "0"
    return env


# What a program prints on its error stream when it cannot open its window: init_sdl's line, which
# starts with SDL_INIT and says why, then main's line. NO_DISPLAY_STDERR is the whole of it where no
# display is named at all.
SDL_INIT = "Erreur initialisation de la SDL : "
CANNOT_START = "Le jeu ne peut pas demarrer : impossible d'ouvrir sa fenetre (pas d'affichage ?)\n"
NO_DISPLAY = "aucun affichage disponible (DISPLAY ou WAYLAND_DISPLAY)"
NO_DISPLAY_STDERR = SDL_INIT + NO_DISPLAY + "\n" + CANNOT_START


def software_renderer():
    """RELIABILITY_SOFTWARE_RENDERER=1 keeps OpenGL (Mesa) out of the run: SDL's software renderer
    presenting through X11 shared memory. The sanitizer build asks for it, so that what LeakSanitizer
    reports is the game's and SDL's, not the OpenGL driver's."""
    return os.environ.get("RELIABILITY_SOFTWARE_RENDERER") == "1"


def play_session(game, watch_screens=True):
    """Menu, New Game, a little driving and shooting, a close request, Escape, New Game again,
    Escape, Exit. With watch_screens each change of screen is awaited on the window's picture;
    without it (a window that stays black) the run relies on X delivering the input in order.
    Returns the exit status."""
    menu = game.wait_still("the menu screen") if watch_screens else None
    game.move(*NEW_GAME)
    game.click()
    if watch_screens:
        game.wait_shot(lambda s: s.data != menu.data, "the game screen after New Game")
    for name in ("Up", "Left", "Right", "Right", "Down", "Up"):
        game.key(name)
    game.click()
    game.click(3)
    game.close_request()
    game.key("Escape")
    if watch_screens:
        game.wait_shot(lambda s: s.data == menu.data, "the menu again after Escape")
    game.move(*NEW_GAME)
    game.click()
    if watch_screens:
        game.wait_shot(lambda s: s.data != menu.data, "the game screen after the second New Game")
    game.click()
    game.key("Escape")
    if watch_screens:
        game.wait_shot(lambda s: s.data == menu.data, "the menu after the second Escape")
    game.close_request()
    game.move(*EXIT)
    game.click()
    return game.wait_exit()


def without_sanitizer_noise(text):
    """Errors of the game itself, once the lines a sanitizer or valgrind adds are set aside."""
    return re.sub(r"(?m)^==\d+==.*\n?", "", text)


# The exit status memcheck gives a run in which it found an error.
MEMCHECK_ERROR_STATUS = 99


def memcheck(log, suppressions=None):
    """valgrind's memcheck as a command to put in front of a program (valgrind: CAR_GAME_VALGRIND,
    else on PATH): every invalid access and every block definitely lost is an error, which ends the
    run with MEMCHECK_ERROR_STATUS; the report goes to the file log, not to the program's streams."""
    command = [os.environ.get("CAR_GAME_VALGRIND") or "valgrind", "--tool=memcheck", "--leak-check=full",
               "--show-leak-kinds=definite", "--errors-for-leak-kinds=definite", "--track-origins=no",
               "--num-callers=30", f"--error-exitcode={MEMCHECK_ERROR_STATUS}", f"--log-file={log}"]
    if suppressions:
        command.append(f"--suppressions={os.path.abspath(suppressions)}")
    return command


def memcheck_counts(report):
    """What a memcheck report counts over every process of the run (libdbus may fork a helper): the
    errors of each process, the bytes definitely lost in all, and the suppressed leaks as
    (bytes, blocks) pairs. A process that died before its summary has no entry in the errors."""
    errors = [int(n) for n in re.findall(r"ERROR SUMMARY: (\d+) errors", report)]
    definite = sum(int(n.replace(",", "")) for n in re.findall(r"definitely lost: ([\d,]+) bytes", report))
    suppressed = re.findall(r"suppressed: ([\d,]+) bytes in ([\d,]+) blocks", report)
    return errors, definite, suppressed
