"""The program's memory while the player shoots, and the bounds it is held to. Two measures: the
resident memory, single readings of which stop a leak before it takes the machine's memory, and the
least of a few readings in frames one after another, which growth is read off (a heap broken up by
the frames' text blocks grows by megabytes a round); and the bytes in use in the C library's main
heap, read from the stopped process, which do not wander with the heap's free pages and so show a
leak of a few KiB a shot that the resident memory takes into pages the heap already holds."""
import os
import signal
import struct
import sys
import time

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

# What memory may do over the first round of shots, after which the base is read: the renderer's own
# buffers are made by then. Under OpenGL the heap may settle at a smaller size or take on up to about
# 14 MiB on this machine class; a heap that the shots break up takes on 40 MiB and more.
ONE_TIME_KIB = 24 * 1024
# Under OpenGL the frames' text blocks and the driver's buffers keep the heap at one of a few sizes,
# up to about 9 MiB apart on this machine class, which the readings after the rounds wander among.
# They stay within BAND_KIB above the base and the bullets; a heap that the shots break up grows by
# 1-4 MiB a round and goes on growing.
BAND_KIB = 10 * 1024
# The resident memory's growth a shot over the rounds (least squares) may be GROWTH_FACTOR times what
# a bullet takes, besides what readings wandering within BAND_KIB can show (band_slope).
GROWTH_FACTOR = 1.5
# The main heap's bytes in use are read in frames one after another until the least HEAP_AGREEING
# readings lie within HEAP_AGREE_KIB of one another (at most HEAP_MOST_SAMPLES readings), and the
# least is taken: a reading taken while a frame's text blocks are alive counts them (1.4-2.8 MiB in
# play, in about one reading in thirteen on this machine class), the others lie within 100 KiB.
# The bullets are not in that heap (the list keeps them in mappings of its own), so nothing there
# grows with the shots: after the rounds the readings stay within about 350 KiB of one another.
# HEAP_BAND_KIB is three times that; what readings wandering within it can show a shot is the heap's
# whole bound, about 2.5 KiB a shot over the rounds.
HEAP_AGREEING = 3
HEAP_AGREE_KIB = 256
HEAP_MOST_SAMPLES = 24
HEAP_BAND_KIB = 1024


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


def first_round(shots, before_kib, after_kib):
    """Fails when the resident memory grew by more than the one-time rise over the first round."""
    grown(f"over the first round of {shots} shots", before_kib, after_kib, ONE_TIME_KIB)


def shot_limit_kib(fired):
    """How far above the base a single reading may be after fired shots: the bullets, and the one-time
    rise or the band, whichever is the larger."""
    return fired * BULLET_BYTES // 1024 + max(ONE_TIME_KIB, BAND_KIB)


def rounds(readings, base_kib):
    """Fails when memory grew with the shots over the rounds after the first. readings holds (shots,
    resident KiB, heap in use KiB or None where it cannot be read) after each round: the resident
    memory may grow by GROWTH_FACTOR times the bullets a shot and what the band can show, and may end
    no more than the bullets and BAND_KIB above base_kib; the heap in use may grow by what its band
    can show. Returns the slopes and their bounds, in KiB a shot, for the run's report."""
    shots = [x for x, _, _ in readings]
    bullet_kib = BULLET_BYTES / 1024
    rss_slope = slope([(x, rss) for x, rss, _ in readings])
    rss_limit = GROWTH_FACTOR * bullet_kib + band_slope(shots, BAND_KIB)
    check(rss_slope <= rss_limit, f"resident memory grew by {rss_slope:.3f} KiB a shot over the rounds, more "
          f"than the {rss_limit:.3f} KiB allowed (the bullets take {bullet_kib:.3f} KiB a shot)")
    bullets_kib = shots[-1] * BULLET_BYTES // 1024
    grown(f"over {shots[-1]} shots (the bullets take {bullets_kib} KiB)", base_kib, readings[-1][1],
          bullets_kib + BAND_KIB)
    heap = [(x, used) for x, _, used in readings if used is not None]
    heap_slope = slope(heap) if len(heap) == len(readings) else None
    heap_limit = band_slope(shots, HEAP_BAND_KIB)
    if heap_slope is not None:
        check(heap_slope <= heap_limit, f"the main heap's bytes in use grew by {heap_slope:.3f} KiB a shot over "
              f"the rounds, more than the {heap_limit:.3f} KiB allowed (from {heap[0][1]} to {heap[-1][1]} KiB): "
              "something is kept for every shot")
    return rss_slope, rss_limit, heap_slope, heap_limit


def heap_in_use(image, word=8, order=sys.byteorder):
    """The bytes in use in an image of the C library's main heap (glibc's layout: chunks one after
    another from its start, each with its size in its second word, whose lowest bit says that the
    chunk before it is in use), the last chunk, the heap's free top, left out. The chunks glibc keeps
    aside for reuse count as in use (its caches of small chunks: a few hundred KiB at most). Fails
    when the chunks do not lead exactly to the image's end."""
    used = at = 0
    header = 2 * word
    while True:
        check(at + header <= len(image), f"the heap's chunks run past its end ({len(image)} bytes) at {at:#x}")
        size = int.from_bytes(image[at + word:at + header], order) & ~7
        if at + size == len(image):
            return used
        check(size >= header and at + size + header <= len(image),
              f"the heap's chunk at {at:#x} has the size {size}, which does not lead to another chunk within its "
              f"{len(image)} bytes")
        if image[at + size + word + (0 if order == "little" else word - 1)] & 1:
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


def heap_in_use_kib(pid, program):
    """The bytes in use in the main heap of the process pid, in KiB, read while the process is stopped
    (a few milliseconds); None where the process is not the program itself but an emulator running it
    (qemu-user), whose heap is the emulator's."""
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
    return heap_in_use(image, struct.calcsize("P")) // 1024


def settled_heap(game, frames, program):
    """The bytes in use in the program's main heap once its least HEAP_AGREEING readings, each in a
    frame of its own, lie within HEAP_AGREE_KIB (or after HEAP_MOST_SAMPLES readings): the least of
    them. None where it cannot be read (heap_in_use_kib)."""
    readings = []
    while len(readings) < HEAP_MOST_SAMPLES:
        seen = frames.count()
        game.wait_for(lambda: frames.count() > seen, "a frame")
        used = heap_in_use_kib(game.proc.pid, program)
        if used is None:
            return None
        readings.append(used)
        least = sorted(readings)[:HEAP_AGREEING]
        if len(least) == HEAP_AGREEING and least[-1] - least[0] <= HEAP_AGREE_KIB:
            break
    return min(readings)
