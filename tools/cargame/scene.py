"""The game's layout and numbers, as the tests read them off its window, and the steps of a session.

The numbers the game's header defines (the window, the buttons' places, the roadblocks, the car) are
read from it (cargame.headers); the others here are read off the game's pictures. The window, its
buttons and texts; the roadblocks a start second decides (the C library's srand and
rand, as the game calls them) and where they show; start_play, from the menu to the first picture
of play; switch, a change of screen held to a bound on the lag the observer can prove.
"""
import ctypes
import re

from cargame.headers import number
from cargame.run import check

WIDTH = number("WINDOW_WIDTH")
HEIGHT = number("WINDOW_HEIGHT")

# Where the menu's buttons are, in window pixels (their centres), and the boxes their texts are
# drawn in.
NEW_GAME = (number("NEW_GAME_BUTTON_X"), number("BUTTON_Y"))
SETTINGS = (number("SETTINGS_BUTTON_X"), number("BUTTON_Y"))
EXIT = (number("EXIT_BUTTON_X"), number("BUTTON_Y"))
BUTTON_TEXTS = {"New Game": (60, 50, 240, 140), "Settings": (310, 50, 490, 140), "Exit": (560, 50, 740, 140)}
# The orange of the menu's texts and of the race's timer: solid text, kept by both renderers in the
# pixels inside the letters.
TEXT_ORANGE = (243, 89, 0)
# The edition-3 timer text and the edition-2 "GAME OVER" text.
TIMER_RECT = (0, 0, 200, 100)
GAME_OVER_RECT = (20, 162, 820, 362)
GAME_OVER_RED = (255, 50, 50)
# A picture of play differs from the menu's in more pixels than this (the road, the car and the
# cars around cover most of the window; the menu's picture is of its own).
PLAY_DIFF_PIXELS = 200000


# The start second and the roadblocks it decides.
BASE_SECOND = 1767268800  # 2026-01-01 12:00:00 UTC
# The halves of a roadblock's size and of the car's that the game's collision test takes (integer
# halves), and where the car drives.
ROADBLOCK_HALF_W = number("ROADBLOCK_WIDTH") // 2
ROADBLOCK_HALF_H = number("ROADBLOCK_HEIGHT") // 2
CAR_X = number("MAIN_CAR_X")
CAR_Y = number("MAIN_CAR_Y")
CAR_W = number("MAIN_CAR_WIDTH")
CAR_HALF_W = CAR_W // 2
CAR_HALF_H = number("MAIN_CAR_HEIGHT") // 2
# How the game drops its roadblocks: how many, the span of their x, the rows of their y.
ROADBLOCKS = number("ROADBLOCKS")
ROADBLOCK_X_SPAN = number("ROADBLOCK_X_SPAN")
ROADBLOCK_ROWS = number("ROADBLOCK_ROWS")
ROADBLOCK_ROW_STEP = number("ROADBLOCK_ROW_STEP")
ROADBLOCK_FIRST_Y = number("ROADBLOCK_FIRST_Y")


def layout(second):
    """The roadblock centres a program started in that second gets, drawn as it draws them."""
    libc = ctypes.CDLL("libc.so.6")
    libc.srand(ctypes.c_uint(second & 0xFFFFFFFF))
    blocks = []
    for _ in range(ROADBLOCKS):
        r1 = libc.rand()
        r2 = libc.rand()
        blocks.append((r1 % ROADBLOCK_X_SPAN, -(r2 % ROADBLOCK_ROWS) * ROADBLOCK_ROW_STEP + ROADBLOCK_FIRST_Y))
    return blocks


def in_lane(block, car_x=CAR_X):
    return abs(block[0] - car_x) < ROADBLOCK_HALF_W + CAR_HALF_W


# How far pick_second looks: a day of start seconds (the tests' layouts turn up within a few thousand).
PICK_SECONDS = 86400


def pick_second(condition):
    """The first second from BASE_SECOND on whose layout satisfies condition."""
    for second in range(BASE_SECOND, BASE_SECOND + PICK_SECONDS):
        if condition(layout(second)):
            return second
    raise AssertionError(f"no start second of the {PICK_SECONDS} from {BASE_SECOND} on gives the layout asked for")


# The car drives at the road's right edge, where few roadblocks reach: Right moves it by SIDE_STEP
# pixels while it is left of the window's width less its own (45), from 420 to 795 in 25 presses,
# after which a press moves it no more. A start second whose roadblocks all keep out of that lane
# (right_lane_free) lets nothing stop the car, and the enemy cars of edition 2 never catch up.
SIDE_STEP = number("SIDE_STEP")
RIGHT_PRESSES = 26


def lane_after_right(presses, x=CAR_X):
    """Where the car's centre is after that many presses of Right from x, as the game moves it."""
    for _ in range(presses):
        if x < WIDTH - CAR_W:
            x += SIDE_STEP
    return x


RIGHT_LANE_X = lane_after_right(RIGHT_PRESSES)


def right_lane_free(blocks):
    return not any(in_lane(b, RIGHT_LANE_X) for b in blocks)


# Roadblocks on screen: the red of their striped bar (the kerbs are red too, so the columns of the
# kerbs are left out, and so is the main car).
ROAD_X0 = 57
ROAD_X1 = 783
# The road ahead of the car, below the race's timer: compared between pictures to see it scroll.
AHEAD = (ROAD_X0, 110, ROAD_X1, 430)
_RED = re.compile(rb"[\x00-\x59][\x00-\x59][\x97-\xff]\x00", re.DOTALL)


def _red_xs(line, x0):
    xs = []
    for m in _RED.finditer(line):
        i = m.start()
        if i % 4:
            continue
        b, g = line[i], line[i + 1]
        if abs(g - b) < 16:
            xs.append(x0 + i // 4)
    return xs


def roadblock_bands(shot, car_x=CAR_X, y1=HEIGHT, step=2):
    """The striped bars on screen, as (top, bottom, [(left, right), ...]) with one interval per bar.

    The finish line's red bands (rows red over hundreds of pixels) are left out.
    """
    rows = []
    finish_rows = []
    car_x0, car_x1 = car_x - CAR_HALF_W - 2, car_x + CAR_HALF_W + 2
    for y in range(0, y1, step):
        xs = _red_xs(shot.row(y, ROAD_X0, ROAD_X1), ROAD_X0)
        if CAR_Y - CAR_HALF_H - 2 <= y <= CAR_Y + CAR_HALF_H + 2:
            xs = [x for x in xs if not car_x0 <= x <= car_x1]
        if len(xs) > 250:
            finish_rows.append(y)
        elif xs:
            rows.append((y, xs))
    rows = [(y, xs) for y, xs in rows if all(abs(y - f) > 14 for f in finish_rows)]
    bands = []
    for y, xs in rows:
        if bands and y - bands[-1][1] <= 6:
            bands[-1][1] = y
            bands[-1][2].extend(xs)
        else:
            bands.append([y, y, list(xs)])
    result = []
    for top, bottom, xs in bands:
        if bottom - top < 6:
            continue
        xs.sort()
        intervals = [[xs[0], xs[0]]]
        for x in xs[1:]:
            if x - intervals[-1][1] <= 14:
                intervals[-1][1] = x
            else:
                intervals.append([x, x])
        result.append((top, bottom, [tuple(i) for i in intervals if i[1] - i[0] >= 10]))
    return [b for b in result if b[2]]


def bar_centres(bands):
    """The middle x of each whole bar of bands (roadblock_bands): its red stripes 190 to 200 pixels
    wide, not cut by the road's edges."""
    return [(left + right) / 2 for _, _, intervals in bands for left, right in intervals
            if 190 <= right - left <= 200 and left > ROAD_X0 + 4 and right < ROAD_X1 - 5]


def check_layout(centres, second, least):
    """Fails unless at least least whole bars were seen (centres, of bar_centres) and each stands
    where a roadblock of that start second's layout does, its stripes' middle half a pixel left of
    the roadblock's x. The tests rely on the start second's roadblocks; a program whose clock did not
    stand at that second shows another second's."""
    check(len(centres) >= least, f"{len(centres)} whole roadblocks seen, too few to check the layout "
                                 f"(at least {least})")
    wrong = off_layout(centres, second)
    check(not wrong, f"roadblocks at x {wrong} are not those of the start second {second}")


def off_layout(centres, second):
    """Of the centres of bars (bar_centres), those where no roadblock of that start second's layout
    stands, in order."""
    blocks = layout(second)
    return sorted({x for x in centres if not any(abs(x - (bx - 0.5)) <= 3 for bx, _ in blocks)})


def finish_line_visible(shot):
    """The chequered finish line shows: rows with long runs of near-black squares."""
    for y in range(0, HEIGHT, 10):
        line = shot.row(y, 0, 420)
        dark = sum(1 for i in range(0, len(line), 8)
                   if line[i] < 30 and line[i + 1] < 30 and line[i + 2] < 30)
        if dark > 60:
            return True
    return False


def rows_matching_shifted(before, after, shift, x0=ROAD_X0, x1=ROAD_X1, skip_rows=()):
    """Of the rows of before that stay on screen shifted down by shift, the share equal in after."""
    same = total = 0
    for y in range(0, HEIGHT - shift, 2):
        if any(a <= y < b or a <= y + shift < b for a, b in skip_rows):
            continue
        total += 1
        if before.row(y, x0, x1) == after.row(y + shift, x0, x1):
            same += 1
    return same / total if total else 0.0


def resumed_shift(before, after, edition, most):
    """How far down the road the scene after a pause lies from the one before it: the share of rows
    of before equal in after under the best shift of at most most pixels, and that shift (the
    smallest of equals). The car's rows, and the race's timer's, stay put on screen and are left out."""
    skip = [(CAR_Y - CAR_HALF_H - 2, CAR_Y + CAR_HALF_H + 3)]
    if edition == 3:
        skip.append((0, 100))
    share, shift = max((rows_matching_shifted(before, after, s, skip_rows=skip), -s) for s in range(most + 1))
    return share, -shift


def enemy_pixels(shot):
    """Pixels of the police blue of the enemy cars (nothing else on the road is blue)."""
    return shot.count(lambda r, g, b: b > 60 and b > r + 45 and b > g + 30, step=2)


def in_play(shot, menu):
    """Whether shot is a picture of play, not of the menu (menu: a picture of it)."""
    return shot.diff(menu) > PLAY_DIFF_PIXELS


def start_play(game, menu=None, what="play to start"):
    """From the menu (menu: its picture, taken here when None) a click on New Game, then pictures
    until one shows play. Returns the menu's picture and that first picture of play."""
    if menu is None:
        menu = game.wait_still("the menu to be drawn and stay still")
    game.click_at(NEW_GAME)
    first = game.wait_shot(lambda s: in_play(s, menu), what)
    return menu, first


# Frames presented after the input that changes the screen, beyond which a picture still of the old
# screen fails: the frame in progress when the input comes draws the old screen, the one after it
# reads the input and draws the new one.
SWITCH_FRAMES = 10

# Exit ends the program within this many of the frame periods the run measured: a second on this
# machine class (a frame of about 12 ms under llvmpipe), longer on a loaded one.
EXIT_FRAMES = 80


def switch(game, frames, send, is_new, is_old, what):
    """Sends the input that changes the screen and takes pictures until one shows the new screen
    (is_new(shot)). Fails if a picture still of the old screen (is_old(shot)) was asked for after
    more than SWITCH_FRAMES frames had been presented since the input reached the game's X
    connection: the observer proves a lag of at least that many frames. Frames that went by while
    the observer was not scheduled prove nothing, and a loaded machine cannot fail the check.
    Returns the largest lag proven, in frames.

    frames is the game's FrameCounter. The X server reports to this client a pointer motion sent
    after the input when it hands it to the game (Game.delivered); each report of a frame that comes
    after that is of a frame presented after the input reached the game, and each report counted
    before a picture is asked for is of a frame the X server had drawn before it took the picture."""
    send()
    before = game.delivered(frames)
    proven = [0]

    def take():
        presented = frames.count() - before
        shot = game.shot()
        if is_new(shot):
            return True
        if is_old(shot):
            proven[0] = max(proven[0], presented)
            check(presented <= SWITCH_FRAMES, f"{what}: a picture asked for {presented} frames after the input "
                                              f"still shows the screen before, more than {SWITCH_FRAMES}")
        return False
    game.wait_for(take, what)
    return proven[0]


def to_menu(game, frames, menu):
    """Escape in play, then the menu (menu: its picture), held to the bound of switch."""
    return switch(game, frames, lambda: game.key("Escape"), lambda s: s.same(menu), lambda s: in_play(s, menu),
                  "the menu")


def to_play(game, frames, menu, rest=(WIDTH // 2, HEIGHT // 2)):
    """A click on New Game in the menu (menu: its picture), the pointer then put to rest, then play,
    held to the bound of switch."""
    def send():
        game.click_at(NEW_GAME)
        game.move(*rest)
    return switch(game, frames, send, lambda s: in_play(s, menu), lambda s: s.same(menu), "play")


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
