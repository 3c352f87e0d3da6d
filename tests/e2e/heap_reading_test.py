"""The shooting memory test's reading of the C library's main heap (cargame.memory), on small heap
images of glibc's layout built here: only the small blocks in use count, a chunk's in-use bit is
the next chunk's, the heap's top is left out, and an image whose chunks do not lead to its end is no
heap; on 64-bit and 32-bit, little-endian and big-endian images alike. Needs no X server.

    heap_reading_test.py   (the system python3; unittest's options work)
"""
import unittest

from cargame import memory

SMALL = memory.SMALL_BLOCK_BYTES


def image(chunks, word=8, order="little", top=64):
    """A heap of chunks, each (size, in use), then its free top of top bytes; the first chunk's own
    previous-in-use bit set, as glibc keeps it."""
    sizes = [size for size, _ in chunks] + [top]
    in_use = [True] + [used for _, used in chunks]
    out = bytearray()
    for size, before_used in zip(sizes, in_use):
        header = bytes(word) + (size | (1 if before_used else 0)).to_bytes(word, order)
        out += header + bytes(size - 2 * word)
    return bytes(out)


class SmallBlocks(unittest.TestCase):
    def test_counts_the_small_blocks_in_use_alone(self):
        # (what, chunks, bytes counted)
        cases = (
            ("one block in use", [(4112, True)], 4112),
            ("a free block between two in use", [(48, True), (4112, False), (96, True)], 144),
            ("a large block in use, the frames' pictures", [(SMALL, True), (32, True)], 32),
            ("just below the large ones", [(SMALL - 16, True)], SMALL - 16),
            ("nothing in use", [(4112, False), (48, False)], 0),
            ("no chunk but the top", [], 0),
        )
        for word, order in ((8, "little"), (8, "big"), (4, "little"), (4, "big")):
            for what, chunks, counted in cases:
                with self.subTest(what, word=word, order=order):
                    self.assertEqual(memory.small_blocks_in_use(image(chunks, word, order), word, order), counted)

    def test_an_image_that_is_no_heap_fails(self):
        good = image([(48, True), (4112, True)])
        # (what, image, words of the failure)
        cases = (
            ("cut short inside a chunk", good[:100], "does not lead to another chunk"),
            ("a size below a header", bytes(8) + (8 | 1).to_bytes(8, "little") + good[16:], "has the size 8"),
            ("shorter than a header", good[:8], "run past its end"),
            ("more after the top", good + bytes(16), "has the size 0"),
        )
        for what, heap, words in cases:
            with self.subTest(what):
                with self.assertRaises(AssertionError) as caught:
                    memory.small_blocks_in_use(heap)
                self.assertIn(words, str(caught.exception))


class Growth(unittest.TestCase):
    SHOTS = list(range(76, 676, 30))

    def test_slope_reads_the_kib_a_shot_off_readings(self):
        for kib_a_shot in (0.0, 0.055, 4.0, -2.5):
            with self.subTest(kib_a_shot):
                readings = [(x, 26000 + kib_a_shot * x) for x in self.SHOTS]
                self.assertAlmostEqual(memory.slope(readings), kib_a_shot)

    def test_readings_within_the_band_stay_within_its_slope(self):
        band = memory.HEAP_BAND_KIB
        limit = memory.band_slope(self.SHOTS, band)
        mid = len(self.SHOTS) // 2
        # (what, readings in KiB above a base): the steepest the band allows, a rise of the whole band
        # once at any round, and readings going up and down across it
        cases = [("low half, then high", [0] * mid + [band] * (len(self.SHOTS) - mid))]
        cases += [(f"a rise once after round {i}", [0] * i + [band] * (len(self.SHOTS) - i)) for i in (1, 5, 15, 19)]
        cases += [("up and down", [band * (i % 2) for i in range(len(self.SHOTS))])]
        for what, above in cases:
            with self.subTest(what):
                self.assertLessEqual(memory.slope(list(zip(self.SHOTS, above))), limit + 1e-9)
        # 4 KiB kept for every shot goes past it whatever the readings wander within the band.
        kept = [(x, 4.0 * x + band * (i % 2)) for i, x in enumerate(self.SHOTS)]
        self.assertGreater(memory.slope(kept), limit)
        self.assertGreater(limit, 0.5)


if __name__ == "__main__":
    unittest.main()
