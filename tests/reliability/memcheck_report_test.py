"""What the tests read in memcheck's reports, on stored reports in the form valgrind 3.19 writes
(memcheck_reports/): the errors of each process, the bytes definitely lost, the suppressed leaks,
the blocks SDL made itself and still held at the end in the program's own process, and the two
verdicts the memcheck tests give: a run memcheck found clean or not, and SDL shut down or not.
Needs no valgrind.

    memcheck_report_test.py   (the system python3; unittest's options work)
"""
import os
import unittest

from cargame import memcheck

REPORTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "memcheck_reports")


def report(name):
    with open(os.path.join(REPORTS, name), encoding="utf-8") as f:
        return f.read()


# (report, errors of each finished process, bytes definitely lost, suppressed (bytes, blocks),
#  SDL's blocks kept in the program's process)
CASES = (
    # A start without a display that shut SDL down: what is still held is D-Bus's (called by SDL)
    # and GLib's.
    ("clean_start.log", [0], 0, [(0, 0)], 0),
    # The same start with SDL left running: 1 + 2 + 4 blocks found by SDL's library name (behind
    # malloc and calloc, with and without valgrind's own symbols), 8 by SDL's source file, 16 by the
    # SDL 3 under sdl2-compat; D-Bus's 1 and the game's own 38 (made in fonctions_SDL.cpp, which
    # is no file of SDL's) are not SDL's.
    ("sdl_left_running.log", [0], 0, [(0, 0)], 31),
    # A helper forked by libdbus, writing to the same log with its own process number, ended with 2
    # errors and 1,024 bytes lost; the program's own process is clean, holds 1 block of SDL's
    # (the helper's 4 are not counted) and had leaks suppressed.
    ("forked_helper.log", [2, 0], 1024, [(0, 0), (1200, 3)], 1),
    # A released record read; a record never released.
    ("released_record_read.log", [1], 0, [(0, 0)], 0),
    ("record_never_released.log", [1], 4096, [(0, 0)], 0),
    # The process killed before memcheck wrote its summaries.
    ("killed.log", [], 0, [], 0),
)


class Counts(unittest.TestCase):
    def test_each_report_counts_its_errors_losses_and_sdls_blocks(self):
        for name, errors, definite, suppressed, kept in CASES:
            with self.subTest(name):
                text = report(name)
                self.assertEqual(memcheck.memcheck_counts(text), (errors, definite, suppressed))
                self.assertEqual(memcheck.sdl_kept_blocks(text), kept)

    def test_a_report_without_a_process_is_refused(self):
        for text in ("", "valgrind: no such tool\n"):
            with self.subTest(repr(text)), self.assertRaisesRegex(ValueError, "no process"):
                memcheck.sdl_kept_blocks(text)


class Verdicts(unittest.TestCase):
    def test_a_run_is_clean_only_when_a_process_finished_and_none_had_an_error(self):
        # (report, the words of the verdict; "" for a clean run)
        cases = (
            ("clean_start.log", ""),
            ("sdl_left_running.log", ""),
            ("forked_helper.log", "memcheck found 2 errors in 2 finished processes, 1024 bytes definitely lost"),
            ("released_record_read.log", "memcheck found 1 errors in 1 finished processes, 0 bytes definitely lost"),
            ("record_never_released.log", "memcheck found 1 errors in 1 finished processes, 4096 bytes definitely lost"),
            ("killed.log", "memcheck wrote no error summary: no process of the run finished under it"),
        )
        for name, verdict in cases:
            with self.subTest(name):
                self.assertEqual(memcheck.memcheck_verdict(report(name)), verdict)

    def test_sdl_left_running_is_told_by_the_blocks_beyond_a_clean_sessions(self):
        left = ("SDL still held 31 blocks of its own at the end, more than the {} of a clean session and 1 for "
                "the error message: SDL was not shut down")
        # (report, a clean session's count, the words of the verdict; "" for SDL shut down)
        cases = (
            ("clean_start.log", 0, ""),
            ("sdl_left_running.log", 0, left.format(0)),
            ("sdl_left_running.log", 29, left.format(29)),
            # The thread's error message is the one block allowed beyond a clean session's.
            ("sdl_left_running.log", 30, ""),
            ("sdl_left_running.log", 31, ""),
        )
        for name, clean_kept, verdict in cases:
            with self.subTest(f"{name}, clean session {clean_kept}"):
                self.assertEqual(memcheck.sdl_left_running(report(name), clean_kept), verdict)


if __name__ == "__main__":
    unittest.main()
