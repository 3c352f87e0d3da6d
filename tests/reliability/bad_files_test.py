"""The real program started on one broken asset file: it says exactly what failed to load, still
runs, can be played, and leaves through Exit with status 0.

usage: bad_files_test.py PROGRAM RUN_DIR EDITION CASE [CASE...]   (CASE "all" runs every case)
"""
import os
import re
import shutil
import struct
import sys
import tempfile

from cargame import scene
from cargame.game import Game
from cargame.messages import SDL_TEXT, without_sanitizer_noise
from cargame.run import renderer
from cargame.xserver import Xvfb

BMP_LOAD = "Erreur pendant chargement image BMP: "
TEXTURE = "Erreur pendant creation de la texture liee a l'image chargee: "
FONT = "Erreur pendant chargement font: "
IMAGES = ["main_car", "enemy_car", "barrage", "road", "bullet", "menu", "boutton", "boutton", "boutton",
          "finish_line"]


def write(path, data):
    if os.path.isdir(path):
        shutil.rmtree(path)
    elif os.path.exists(path):
        os.remove(path)
    with open(path, "wb") as f:
        f.write(data)


def huge_bmp(path, size):
    """A 1-bit BMP of size x size pixels, all of its first colour: small on disk, huge in memory."""
    row = (size + 31) // 32 * 4
    pixels = row * size
    header = b"BM" + struct.pack("<IHHI", 14 + 40 + 8 + pixels, 0, 0, 14 + 40 + 8)
    info = struct.pack("<IiiHHIIiiII", 40, size, size, 1, 1, 0, pixels, 2835, 2835, 2, 2)
    palette = bytes([40, 40, 40, 0, 255, 255, 255, 0])
    with open(path, "wb") as f:
        f.write(header + info + palette)
        zero_rows = bytes(row) * 256
        left = pixels
        while left > 0:
            chunk = zero_rows[:min(left, len(zero_rows))]
            f.write(chunk)
            left -= len(chunk)


def break_files(case, root):
    """Breaks what the case names under root (a copy of the run dir's IMG/ and font/). Returns the
    files whose loads must fail, with the message each gives, in the order they are loaded."""
    img = os.path.join(root, "IMG")
    font = os.path.join(root, "font", "arial.ttf")
    if case == "missing_road":
        os.remove(os.path.join(img, "road.bmp"))
        return [("road", BMP_LOAD + "Couldn't open IMG/road.bmp")]
    if case == "missing_buttons":
        os.remove(os.path.join(img, "boutton.bmp"))
        return [("boutton", BMP_LOAD + "Couldn't open IMG/boutton.bmp")]
    if case == "missing_finish_line":
        os.remove(os.path.join(img, "finish_line.bmp"))
        return [("finish_line", BMP_LOAD + "Couldn't open IMG/finish_line.bmp")]
    if case == "looping_road":
        path = os.path.join(img, "road.bmp")
        os.remove(path)
        os.symlink("road.bmp", path)
        return [("road", BMP_LOAD + "Couldn't open IMG/road.bmp")]
    if case == "truncated_main_car":
        path = os.path.join(img, "main_car.bmp")
        data = open(path, "rb").read()
        write(path, data[:30])
        return [("main_car", BMP_LOAD)]
    if case == "garbage_barrage":
        write(os.path.join(img, "barrage.bmp"), bytes((i * 97 + 13) % 256 for i in range(5000)))
        return [("barrage", BMP_LOAD)]
    if case == "garbage_bm_header_bullet":
        # Starts like a BMP, then nonsense: a header size no loader knows.
        write(os.path.join(img, "bullet.bmp"), b"BM" + bytes(range(256)) * 4)
        return [("bullet", BMP_LOAD)]
    if case == "short_pixels_menu":
        path = os.path.join(img, "menu.bmp")
        data = open(path, "rb").read()
        offset = struct.unpack_from("<I", data, 10)[0]
        write(path, data[:offset + (len(data) - offset) // 2])
        return [("menu", BMP_LOAD)]
    if case == "empty_enemy_car":
        write(os.path.join(img, "enemy_car.bmp"), b"")
        return [("enemy_car", BMP_LOAD)]
    if case == "empty_font":
        write(font, b"")
        return [("font", FONT)]
    if case == "truncated_font":
        # Opens, but every letter it draws is empty.
        data = open(font, "rb").read()
        write(font, data[:len(data) // 2])
        return [("font", FONT)]
    if case == "garbage_font":
        write(font, bytes((i * 31 + 7) % 256 for i in range(40000)))
        return [("font", FONT)]
    if case == "directory_buttons":
        path = os.path.join(img, "boutton.bmp")
        os.remove(path)
        os.mkdir(path)
        return [("boutton", BMP_LOAD)]
    if case == "directory_font":
        os.remove(font)
        os.mkdir(font)
        return [("font", FONT)]
    if case == "huge_road":
        # Beyond the OpenGL renderer's largest texture (16384 on Mesa); SDL's software renderer has
        # no such limit and makes the texture.
        huge_bmp(os.path.join(img, "road.bmp"), 20000)
        return [] if renderer() == "software" else [("road", TEXTURE)]
    raise SystemExit(f"unknown case {case}")


CASES = ["missing_road", "missing_buttons", "missing_finish_line", "looping_road", "truncated_main_car",
         "garbage_barrage", "garbage_bm_header_bullet", "short_pixels_menu", "empty_enemy_car", "empty_font",
         "truncated_font", "garbage_font", "directory_buttons", "directory_font", "huge_road"]


def expected_messages(broken, edition):
    """The messages of the failing loads, in load order (the font first, then the images)."""
    failing = dict(broken)
    order = ["font"] + (IMAGES if edition == 3 else IMAGES[:-1])
    return [failing[name] for name in order if name in failing]


def pattern_of(messages):
    """Each message with its reason: the image messages have no line end, the font's has one. A
    message that names the start of SDL's reason (a file that does not open) may have SDL's words
    after it; any other has a reason of its own, which an SDL release may word as it likes."""
    return re.compile("".join(re.escape(m) + (SDL_TEXT if m in (BMP_LOAD, TEXTURE, FONT) else r"(?:(?!Erreur )[^\n])*")
                              + ("\n" if m == FONT else "") for m in messages) + r"\Z")


def run_case(program, run_dir, edition, case, xvfb, timeout):
    root = tempfile.mkdtemp(prefix=f"bad-{case}-")
    try:
        shutil.copytree(os.path.join(run_dir, "IMG"), os.path.join(root, "IMG"))
        shutil.copytree(os.path.join(run_dir, "font"), os.path.join(root, "font"))
        expected = expected_messages(break_files(case, root), edition)
        extra = {}
        if case == "huge_road" and "ASAN_OPTIONS" in os.environ:
            # SDL 3's software renderer, drawing the huge road, asks for a block of a negative size
            # (SDL's fault, not the game's). A plain build's malloc refuses it and SDL carries on;
            # AddressSanitizer would stop the program there unless told to refuse it the same way.
            extra["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":allocator_may_return_null=1"
        with Game(xvfb, program, root, extra_env=extra, timeout=timeout) as game:
            status = scene.play_session(game)
        err = game.stderr_text()
        problems = []
        if status != 0:
            problems.append(f"exit status {status}")
        if not pattern_of(expected).match(without_sanitizer_noise(err)):
            problems.append(f"error stream {err!r}, expected the messages {expected!r}")
        if case == "huge_road":
            # The one refusal told to refuse (see above) is reported, and nothing else may be.
            err = re.sub(r"(?m)^==\d+==WARNING: AddressSanitizer failed to allocate 0x[0-9a-f]+ bytes\n", "", err)
        if "Sanitizer" in err or "runtime error" in err:
            problems.append("sanitizer report:\n" + err)
        return problems
    finally:
        shutil.rmtree(root, ignore_errors=True)


def main():
    if len(sys.argv) < 5:
        raise SystemExit(__doc__)
    program, run_dir, edition = os.path.abspath(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    cases = CASES if sys.argv[4:] == ["all"] else sys.argv[4:]
    timeout = float(os.environ.get("GAME_WAIT_S", "120"))
    failures = 0
    with Xvfb() as xvfb:
        for case in cases:
            try:
                problems = run_case(program, run_dir, edition, case, xvfb, timeout)
            except AssertionError as e:
                problems = [str(e)]
            print(f"{'ok  ' if not problems else 'FAIL'} edition {edition} {case}", flush=True)
            for p in problems:
                print("    " + p, flush=True)
            failures += bool(problems)
    print(f"{len(cases) - failures} passed, {failures} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
