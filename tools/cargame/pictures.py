"""Pictures of the game's window: what GetImage returns, read in one layout whatever the X server."""
from PIL import Image

from cargame import xpixels
from cargame.run import check
from cargame.scene import HEIGHT, WIDTH


def image_pixels(info, image):
    """The pixels of a GetImage reply (ZPixmap) as B, G, R, 0 each, read by the server's byte order and
    the masks of the picture's visual (a big-endian server sends pad, R, G, B). info is what the server
    said of itself at the connection (an Xlib Display's display.info)."""
    visual = next((v for screen in info.roots for depth in screen.allowed_depths for v in depth.visuals
                   if v.visual_id == image.visual), None)
    check(visual is not None, f"the picture's visual {image.visual:#x} is none of the server's")
    bits = next((f.bits_per_pixel for f in info.pixmap_formats if f.depth == image.depth), None)
    check(bits is not None, f"the server has no pixel format for the picture's depth {image.depth}")
    return xpixels.bgrx(image.data, info.image_byte_order, visual.red_mask, visual.green_mask,
                        visual.blue_mask, bits)


class Shot:
    """One picture of the window: WIDTH x HEIGHT pixels, 4 bytes each (B, G, R, 0) on any X server."""

    def __init__(self, data):
        self.data = bytes(data)

    def pixel(self, x, y):
        i = (y * WIDTH + x) * 4
        b, g, r = self.data[i], self.data[i + 1], self.data[i + 2]
        return (r, g, b)

    def row(self, y, x0=0, x1=WIDTH):
        return self.data[(y * WIDTH + x0) * 4:(y * WIDTH + x1) * 4]

    def diff(self, other, rect=(0, 0, WIDTH, HEIGHT), skip=None):
        """How many pixels of rect (x0, y0, x1, y1) differ; pixels inside the rect skip are not counted."""
        x0, y0, x1, y1 = rect
        count = 0
        for y in range(y0, y1):
            a = self.row(y, x0, x1)
            b = other.row(y, x0, x1)
            if a == b:
                continue
            for i in range(0, len(a), 4):
                if a[i:i + 4] != b[i:i + 4]:
                    x = x0 + i // 4
                    if skip and skip[0] <= x < skip[2] and skip[1] <= y < skip[3]:
                        continue
                    count += 1
        return count

    def same(self, other, rect=(0, 0, WIDTH, HEIGHT)):
        """Whether the two pictures are equal inside rect (x0, y0, x1, y1)."""
        x0, y0, x1, y1 = rect
        return all(self.row(y, x0, x1) == other.row(y, x0, x1) for y in range(y0, y1))

    def count(self, predicate, rect=(0, 0, WIDTH, HEIGHT), step=1):
        """How many pixels of rect (sampled every step pixels both ways) satisfy predicate(r, g, b)."""
        x0, y0, x1, y1 = rect
        n = 0
        for y in range(y0, y1, step):
            line = self.row(y, x0, x1)
            for i in range(0, len(line), 4 * step):
                if predicate(line[i + 2], line[i + 1], line[i]):
                    n += 1
        return n

    def count_colour(self, rgb, rect=(0, 0, WIDTH, HEIGHT)):
        """How many pixels of rect (x0, y0, x1, y1) are exactly the colour rgb."""
        x0, y0, x1, y1 = rect
        # The padding byte of every pixel is 0 and ends the pattern, so a match is always one whole pixel.
        pattern = bytes((rgb[2], rgb[1], rgb[0], 0))
        return sum(self.row(y, x0, x1).count(pattern) for y in range(y0, y1))

    def is_black(self):
        return self.data.count(0) == len(self.data)

    def save_png(self, path):
        """Writes the picture as an RGB PNG file."""
        Image.frombuffer("RGB", (WIDTH, HEIGHT), self.data, "raw", "BGRX", 0, 1).save(path, compress_level=9)
