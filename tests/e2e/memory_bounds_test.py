"""The bounds the shooting memory tests hold the game to (cargame.memory), fed stored readings of
real runs and stand-ins of the faults they exist for: readings of the real game pass; a game that
keeps 4 KiB for every shot, one whose heap breaks up, one whose memory jumps once too far and one
whose first round takes on too much fail, each on its own bound and by name. The main heap's bytes
in use are read off synthetic heap images of glibc's layout. Needs no X server.

    memory_bounds_test.py   (the system python3; unittest's options work)
"""
import types
import unittest

from cargame import memory

# The shots fired when the readings after each of the twenty rounds were taken (a first round of
# 46, then 31 a round).
SHOTS = list(range(77, 667, 31))

# Stored readings, in KiB, after each round of real runs on this machine class: the race under
# SDL's default renderer, whose heap settled lower over the first round and came back up after the
# first pause in the menu (base 130,556 KiB); the chase under it, whose heap wandered among a few
# sizes (base 132,844 KiB); the race under the software renderer (base 26,692 KiB).
RACE_DEFAULT_RSS = [126644, 127976, 127976, 127976, 127980, 127980, 127984, 127984, 127988, 127988, 127988,
                    127992, 127992, 127996, 127996, 127996, 128000, 128000, 128004, 128004]
CHASE_DEFAULT_RSS = [122068, 131984, 131424, 132344, 133132, 133052, 133056, 133056, 133060, 133060, 133060,
                     133064, 133064, 133068, 133068, 133068, 133848, 132932, 132936, 132936]
RACE_SOFTWARE_RSS = [26692, 26716, 26716, 26716, 26720, 26720, 26724, 26724, 26728, 26728, 26728, 26732,
                     26732, 26736, 26736, 26736, 26740, 26740, 26744, 26744]
# The main heap's bytes in use in the race under SDL's default renderer, and in a copy of it that
# kept 4 KiB for every shot in a growing list reachable from the world: its resident memory
# (LEAK_RSS) ends 6 MiB above where it began, the wander of a run without the fault, as the heap
# took the 2.4 MiB kept mostly into pages it already held.
RACE_DEFAULT_HEAP = [30717, 30753, 30739, 30753, 30753, 30753, 30817, 30817, 30817, 30817, 30739, 30753,
                     30753, 30753, 30817, 30817, 30739, 30498, 30803, 30817]
LEAK_HEAP = [30699, 31178, 31291, 31430, 31540, 31679, 31795, 31934, 32058, 32169, 32371, 32482, 32542,
             32681, 32869, 33006, 33066, 33191, 33315, 33504]
LEAK_RSS = [123776, 128560, 127392, 127392, 128588, 128588, 128592, 128592, 128596, 128596, 129792, 135088,
            135400, 131156, 136288, 136288, 136292, 136292, 136296, 136296]
LEAK_BASE = 130184


def readings(rss, heap=None):
    return [(x, r, None if heap is None else h) for x, r, h in zip(SHOTS, rss, heap or rss)]


def stand_in(base, kib_a_shot, wander=0, jump_at=None, jump_kib=0):
    """Readings after each round of a stand-in program: base KiB, kib_a_shot more for every shot after
    the first reading, wander KiB up and down from one round to the next, and jump_kib more from the
    round jump_at on."""
    return [round(base + kib_a_shot * (x - SHOTS[0]) + (wander if i % 2 else -wander)
                  + (jump_kib if jump_at is not None and i >= jump_at else 0))
            for i, x in enumerate(SHOTS)]


class Rounds(unittest.TestCase):
    def test_the_real_game_passes(self):
        # (what, resident memory, base, heap in use or None where it was not read)
        cases = (
            ("race, SDL's default renderer", RACE_DEFAULT_RSS, 130556, RACE_DEFAULT_HEAP),
            ("chase, SDL's default renderer", CHASE_DEFAULT_RSS, 132844, None),
            ("race, software renderer", RACE_SOFTWARE_RSS, 26692, None),
        )
        for what, rss, base, heap in cases:
            with self.subTest(what):
                memory.rounds(readings(rss, heap) if heap else [(x, r, None) for x, r in zip(SHOTS, rss)], base)

    def test_the_heaps_bound_lets_its_wander_through(self):
        # Readings 350 KiB apart from one round to the next, and a heap that takes on 900 KiB once,
        # halfway: no shot keeps anything.
        for heap in (stand_in(30700, 0, wander=175), stand_in(30700, 0, jump_at=10, jump_kib=900)):
            with self.subTest(heap[:3]):
                memory.rounds(readings(RACE_DEFAULT_RSS, heap), 130556)

    def test_something_kept_for_every_shot_fails_on_the_heap(self):
        # (what, heap in use, the words of the failure)
        cases = (
            ("the copy that kept 4 KiB a shot", LEAK_HEAP, "grew by 4.29"),
            ("a stand-in that keeps 4 KiB a shot", stand_in(30700, 4.0, wander=175), "grew by 4.0"),
            ("a stand-in that keeps 3 KiB a shot", stand_in(30700, 3.0, wander=175), "grew by 3.0"),
        )
        for what, heap, words in cases:
            with self.subTest(what), self.assertRaisesRegex(AssertionError, rf"main heap's bytes in use {words}"
                                                            r"\d* KiB a shot over the rounds, more than the 2\.484 KiB allowed"):
                memory.rounds(readings(LEAK_RSS if heap is LEAK_HEAP else RACE_DEFAULT_RSS, heap),
                              LEAK_BASE if heap is LEAK_HEAP else 130556)

    def test_the_resident_memory_of_the_copy_that_kept_4_kib_a_shot_passes(self):
        # What the resident memory alone cannot tell: why the heap's own bound is there.
        memory.rounds([(x, r, None) for x, r in zip(SHOTS, LEAK_RSS)], LEAK_BASE)

    def test_a_heap_that_breaks_up_or_jumps_too_far_fails_on_the_resident_memory(self):
        # (what, resident memory, base, the words of the failure)
        cases = (
            # Settled 8 MiB low over the first round, then broken up by the shots: 30 KiB a shot,
            # ending within the band above the base.
            ("broken up after settling low", stand_in(122000, 30.0), 130000,
             r"resident memory grew by 30\.000 KiB a shot over the rounds, more than the 24\.918 KiB allowed"),
            # As the heap broke up with the bullets in it: 2-4 MiB a round.
            ("broken up from the start", stand_in(130000, 60.656), 130000, r"grew by 60\.656 KiB a shot"),
            # One jump of 12 MiB in the last rounds, beyond the band.
            ("jumped once too far", stand_in(130000, 0, jump_at=18, jump_kib=12 * 1024), 130000,
             r"over 666 shots \(the bullets take 36 KiB\): resident memory grew by 12288 KiB .* more than the "
             r"10276 KiB allowed"),
        )
        for what, rss, base, words in cases:
            with self.subTest(what), self.assertRaisesRegex(AssertionError, words):
                memory.rounds([(x, r, None) for x, r in zip(SHOTS, rss)], base)

    def test_one_jump_within_the_band_passes(self):
        for at in (1, 10, 18):
            with self.subTest(at=at):
                memory.rounds([(x, r, None) for x, r in zip(SHOTS, stand_in(130000, 0, jump_at=at,
                                                                           jump_kib=9 * 1024))], 130000)


class FirstRoundAndShots(unittest.TestCase):
    def test_the_one_time_rise(self):
        # (before, after the first round, passes): the heap settling 10.7 MiB lower and a rise of
        # 14 MiB as the OpenGL driver makes its buffers pass; the heap broken up by the first round's
        # 46 shots (46,844 KiB) does not.
        cases = ((132536, 121824, True), (120000, 120000 + 14 * 1024, True), (121000, 121000 + 46844, False))
        for before, after, passes in cases:
            with self.subTest(before=before, after=after):
                if passes:
                    memory.first_round(46, before, after)
                else:
                    with self.assertRaisesRegex(AssertionError, r"over the first round of 46 shots: resident memory "
                                                r"grew by 46844 KiB .* more than the 24576 KiB allowed"):
                        memory.first_round(46, before, after)

    def test_a_single_reading_while_shooting(self):
        # A reading 42,716 KiB above the base after 521 shots (the heap breaking up) stops the run;
        # 30 MiB does not.
        def game(rss):
            return types.SimpleNamespace(rss_kib=lambda: rss)
        memory.watch_growth(game(130000 + 30 * 1024), 130000, memory.shot_limit_kib(521), "after 521 shots")
        with self.assertRaisesRegex(AssertionError, r"after 521 shots: resident memory grew by 42716 KiB .* more "
                                    r"than the 40988 KiB allowed"):
            memory.watch_growth(game(130000 + 42716), 130000, memory.shot_limit_kib(521), "after 521 shots")


class Slopes(unittest.TestCase):
    def test_slope_and_band_slope(self):
        self.assertAlmostEqual(memory.slope([(0, 5), (1, 9), (2, 13)]), 4.0)
        self.assertAlmostEqual(memory.slope([(10, 7), (20, 7), (30, 7)]), 0.0)
        self.assertAlmostEqual(memory.slope([(0, 0), (1, 0), (2, 10), (3, 10)]), 4.0)
        # The steepest slope readings within 10 of one another can show at shots 0-3 is the step above.
        self.assertAlmostEqual(memory.band_slope([0, 1, 2, 3], 10), 4.0)
        self.assertAlmostEqual(memory.band_slope(SHOTS, 1024), 2.484, places=3)


def heap_image(chunks, word=8, order="little"):
    """A heap of glibc's layout: (size, in use) chunks one after another, then a free top of 256
    bytes; each chunk's size word says whether the one before it is in use."""
    image = bytearray()
    before_in_use = True
    for size, in_use in chunks + [(256, False)]:
        image += bytes(word) + (size | before_in_use).to_bytes(word, order) + bytes(size - 2 * word)
        before_in_use = in_use
    return bytes(image)


class HeapInUse(unittest.TestCase):
    def test_the_chunks_in_use_are_counted_and_the_free_ones_and_the_top_are_not(self):
        chunks = [(32, True), (4112, False), (48, True), (1040, True), (64, False), (80, False), (4112, True)]
        for word, order in ((8, "little"), (8, "big"), (4, "little")):
            with self.subTest(word=word, order=order):
                self.assertEqual(memory.heap_in_use(heap_image(chunks, word, order), word, order), 32 + 48 + 1040 + 4112)
        self.assertEqual(memory.heap_in_use(heap_image([])), 0)

    def test_chunks_that_do_not_lead_to_the_heaps_end_are_refused(self):
        good = heap_image([(32, True), (48, True)])
        # (what, the image)
        cases = (
            ("a size beyond the end", good[:8] + (1 << 20 | 1).to_bytes(8, "little") + good[16:]),
            ("a size of nothing", good[:8] + (1).to_bytes(8, "little") + good[16:]),
            ("a heap cut short", good[:-100]),
            ("less than a chunk's header", good[:8]),
        )
        for what, image in cases:
            with self.subTest(what), self.assertRaisesRegex(AssertionError, "the heap's chunk"):
                memory.heap_in_use(image)


if __name__ == "__main__":
    unittest.main()
