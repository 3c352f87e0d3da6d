#!/usr/bin/python3
"""The driver's reader of the game's header (cargame.headers) takes each number as the compiler does
and fails on any line it cannot read, on small headers of its own: C++'s integer division, the
edition's switch, and each line or name that must fail the import, with what it says. Plain python3,
no X server.

    header_numbers_test.py
"""
from cargame import headers
from cargame.run import check, run_cases

EDITIONS = """\
constexpr int WIDTH = 840;
#if EDITION == 3
constexpr Uint32 DELAY_MS = 5;
#else
constexpr Uint32 DELAY_MS = 4;
#endif
constexpr int HALF = WIDTH / 2;  // a comment after it
constexpr int BACK = -7 / 2;
constexpr double SHARE = (WIDTH - 40) / 100 * 0.5;
"""

# Headers that must not be read, each with what the reader says.
REFUSED = [
    ("a type it does not know", "constexpr float SHARE = 0.5f;", "cannot read"),
    ("a number with a suffix", "constexpr int WIDTH = 840u;", "cannot read the expression"),
    ("a name not defined above", "constexpr int HALF = WIDTH / 2;", "WIDTH is not defined above"),
    ("a call", "constexpr int HALF = half(840);", "cannot evaluate"),
    ("a double for an int", "constexpr int HALF = 840 / 2.0;", "is no int"),
    ("a constant under another condition", "#ifdef SMALL\nconstexpr int WIDTH = 640;\n#endif",
     "a constant under a condition other than the edition's"),
    ("an #elif", "#if EDITION == 3\nconstexpr int A = 1;\n#elif EDITION == 2\nconstexpr int A = 2;\n#endif",
     "cannot read '#elif"),
    ("an #if left open", "#if EDITION == 3\nconstexpr int A = 1;", "an #if without its #endif"),
    ("an edition that is none", "#if EDITION == 4\nconstexpr int A = 1;\n#endif", "cannot read '#if EDITION == 4'"),
]


def failure(function, *args):
    """What function(*args) fails with, or None if it does not fail."""
    try:
        function(*args)
    except AssertionError as e:
        return str(e)
    return None


def editions_and_arithmetic():
    numbers = headers.read_numbers(EDITIONS, "test.h")
    got = {e: (numbers[e]["WIDTH"], numbers[e]["DELAY_MS"], numbers[e]["HALF"], numbers[e]["BACK"],
               numbers[e]["SHARE"]) for e in headers.EDITIONS}
    check(got == {3: (840, 5, 420, -3, 4.0), 2: (840, 4, 420, -3, 4.0)},
          f"read {got}, not each edition's delay and C++'s arithmetic (-7 / 2 is -3, (840 - 40) / 100 is 8)")
    check(headers.number("DELAY_MS", 2, numbers) == 4, "the edition 2 delay is not 4")


def refused_lines():
    for what, text, said in REFUSED:
        message = failure(headers.read_numbers, text, "test.h")
        check(message is not None and said in message, f"{what}: {text!r} was read ({message!r}), not refused "
                                                       f"with {said!r}")


def names_looked_up():
    numbers = headers.read_numbers(EDITIONS, "test.h")
    for args, said in [(("NO_SUCH_NAME", None, numbers), "defines no NO_SUCH_NAME"),
                       (("DELAY_MS", None, numbers), "DELAY_MS differs between the editions"),
                       (("NO_SUCH_NAME",), "defines no NO_SUCH_NAME")]:
        message = failure(headers.number, *args)
        check(message is not None and said in message, f"number{args[:2]} gave no failure with {said!r}: {message!r}")


CASES = [editions_and_arithmetic, refused_lines, names_looked_up]


def main():
    run_cases(CASES, lambda case: case(), lambda case: case.__name__)


if __name__ == "__main__":
    main()
