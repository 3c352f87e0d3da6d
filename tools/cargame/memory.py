"""The program's memory while the player shoots. Two measures: its resident memory, single readings
of which stop a leak before it takes the machine's memory, and the least of a few readings in frames
one after another, which growth is read off; and the bytes of the small blocks in use in the C
library's main heap, read from the stopped program, which show a few KiB kept for every shot that
the resident memory takes into pages the heap already holds."""
import os
import signal
import struct
import sys

from cargame.run import check, wait_until

# What one bullet takes: its list element, a sprite and a link (56 bytes on 64-bit machines), in a
# block of its list's own.
BULLET_BYTES = 56
# Pages the allocator, the X connection and the renderer may take on over a run, beside the bullets.
SLACK_KIB = 8 * 1024
# Growth is read off the least of SAMPLES readings in frames one after another: the blocks of a
# frame's texts live in mappings of their own and count in one reading and not in the next (the
# menu's nine take up to 10 MiB). A single reading, which stops a leak before it takes the machine's
# memory, may be FLUTTER_KIB above the bound.
SAMPLES = 12
FLUTTER_KIB = 16 * 1024


def grown(what, base_kib, rss_kib, limit_kib):
    check(rss_kib - base_kib <= limit_kib,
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


def slope(readings):
    """The least-squares slope of (shots, resident KiB) readings: KiB a shot."""
    n = len(readings)
    mx = sum(x for x, _ in readings) / n
    my = sum(y for _, y in readings) / n
    sxx = sum((x - mx) ** 2 for x, _ in readings)
    return sum((x - mx) * (y - my) for x, y in readings) / sxx if sxx else 0.0


def band_slope(shots, band_kib):
    """The steepest least-squares slope, in KiB a shot, that readings taken at these shots can show
    while they all stay within band_kib of one another: those past the mean at the top, the others
    at the bottom. A one-time rise of that size, or readings wandering among a few sizes, shows as no
    more than this; growth with every shot goes on past it."""
    mx = sum(shots) / len(shots)
    sxx = sum((x - mx) ** 2 for x in shots)
    return band_kib * sum(x - mx for x in shots if x > mx) / sxx if sxx else 0.0


# The heap's small blocks: those below SMALL_BLOCK_BYTES. The large ones are the frames' text
# pictures and the OpenGL driver's upload buffers, which come and go in sizes of their own: they make
# the heap's bytes in use wander by megabytes from one reading to the next (over 4 MiB on Debian
# unstable under SDL's default renderer), as whether a frame's pictures are alive or which of the
# driver's buffers it holds depends on the moment. Something kept for every shot, a record or a cached
# copy, is a small block; a large block kept for every shot shows in the resident memory.
SMALL_BLOCK_BYTES = 64 * 1024
# The small blocks in use are the least of HEAP_SAMPLES readings, each in a frame of its own. Over
# the rounds they stay within a few KiB of one another on this machine class (Debian 12 and unstable,
# both renderers); HEAP_BAND_KIB is a hundred times that. What readings wandering within it can show
# a shot (band_slope) is the whole bound: about 1.3 KiB a shot over the shooting test's rounds.
HEAP_SAMPLES = 3
HEAP_BAND_KIB = 512


def small_blocks_in_use(image, word=8, order=sys.byteorder):
    """The bytes of the blocks below SMALL_BLOCK_BYTES in use in an image of the C library's main
    heap. glibc's layout: chunks one after another from the heap's start, each with its size in its
    second word, whose lowest bit says that the chunk before it is in use; the last chunk is the
    heap's free top. The chunks glibc keeps aside for reuse count as in use (its caches of small
    chunks: a few hundred KiB at most, and no more over a run). Fails when the chunks do not lead
    exactly to the image's end: that is no heap of glibc's."""
    used = at = 0
    header = 2 * word
    in_use_byte = word if order == "little" else 2 * word - 1
    while True:
        check(at + header <= len(image), f"the heap's chunks run past its end ({len(image)} bytes) at {at:#x}")
        size = int.from_bytes(image[at + word:at + header], order) & ~7
        if at + size == len(image):
            return used
        check(size >= header and at + size + header <= len(image),
              f"the heap's chunk at {at:#x} has the size {size}, which does not lead to another chunk within its "
              f"{len(image)} bytes")
        if size < SMALL_BLOCK_BYTES and image[at + size + in_use_byte] & 1:
            used += size
        at += size


def _stopped(pid):
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/stat") as stat:
                if stat.read().rsplit(")", 1)[1].split()[0] not in "tTZX":
                    return False
        except FileNotFoundError:
            pass
    return True


def small_blocks_kib(pid, program):
    """The small blocks in use in the main heap of the process pid, in KiB, read while the process
    is stopped (some milliseconds); None where the process is not the program itself but an emulator
    running it (qemu-user), whose heap is the emulator's."""
    if os.path.realpath(f"/proc/{pid}/exe") != os.path.realpath(program):
        return None
    os.kill(pid, signal.SIGSTOP)
    try:
        wait_until(lambda: _stopped(pid), "the program to stop for a reading of its heap", interval=0.001)
        with open(f"/proc/{pid}/maps") as maps:
            spans = [line.split()[0] for line in maps if line.rstrip().endswith("[heap]")]
        check(len(spans) == 1, f"the program maps {len(spans)} main heaps")
        start, end = (int(x, 16) for x in spans[0].split("-"))
        with open(f"/proc/{pid}/mem", "rb") as mem:
            mem.seek(start)
            image = mem.read(end - start)
    finally:
        os.kill(pid, signal.SIGCONT)
    return small_blocks_in_use(image, struct.calcsize("P")) // 1024


def settled_heap(game, frames, program):
    """The least of HEAP_SAMPLES readings of the program's small heap blocks in use, each in a frame
    of its own; None where they cannot be read (small_blocks_kib)."""
    readings = []
    for _ in range(HEAP_SAMPLES):
        seen = frames.count()
        game.wait_for(lambda: frames.count() > seen, "a frame")
        readings.append(small_blocks_kib(game.proc.pid, program))
    return None if None in readings else min(readings)
