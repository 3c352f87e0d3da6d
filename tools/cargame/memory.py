"""The program's resident memory: single readings, which stop a leak before it takes the machine's
memory, and the least of a few readings in frames one after another, which growth is read off."""
from cargame.run import check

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
