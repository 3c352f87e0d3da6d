"""The tests' reading of X pixels, on one known 2x2 picture as a little-endian and as a big-endian X
server sends it: both must read as the same B, G, R, 0 pixels. Needs no X server; the part that looks
up the visual and the byte order of a server (cargame.pictures.image_pixels) runs where python3-pil
is installed.

    xpixels_test.py   (the system python3; unittest's options work)
"""
import sys
import types
import unittest

from cargame import xpixels

try:
    from cargame import pictures
except ImportError as e:
    pictures = None
    NO_PICTURES = str(e)

RGB_MASKS = (0xFF0000, 0x00FF00, 0x0000FF)  # red, green, blue of the usual 24-bit visual

# The picture: red (255, 0, 0), green (0, 255, 0), a colour whose three bytes differ (0x12, 0x34, 0x56)
# and white; every pad byte is set, as a server may leave it.
LITTLE_ENDIAN = bytes([0x00, 0x00, 0xFF, 0xA1,  0x00, 0xFF, 0x00, 0xA2,
                       0x56, 0x34, 0x12, 0xA3,  0xFF, 0xFF, 0xFF, 0xA4])
BIG_ENDIAN = bytes([0xA1, 0xFF, 0x00, 0x00,  0xA2, 0x00, 0xFF, 0x00,
                    0xA3, 0x12, 0x34, 0x56,  0xA4, 0xFF, 0xFF, 0xFF])
# What the tests read: B, G, R, 0 for each.
EXPECTED = bytes([0x00, 0x00, 0xFF, 0x00,  0x00, 0xFF, 0x00, 0x00,
                  0x56, 0x34, 0x12, 0x00,  0xFF, 0xFF, 0xFF, 0x00])
# The same bytes read through a visual with red in the low byte and blue in the third: other colours.
BGR_MASKS = (0x0000FF, 0x00FF00, 0xFF0000)
BGR_READ = bytes([0xFF, 0x00, 0x00, 0x00,  0x00, 0xFF, 0x00, 0x00,
                  0x12, 0x34, 0x56, 0x00,  0xFF, 0xFF, 0xFF, 0x00])


class Bgrx(unittest.TestCase):
    def test_both_byte_orders_read_as_the_same_pixels(self):
        for name, order, data in (("LSBFirst", xpixels.LSB_FIRST, LITTLE_ENDIAN),
                                  ("MSBFirst", xpixels.MSB_FIRST, BIG_ENDIAN)):
            with self.subTest(name):
                self.assertEqual(xpixels.bgrx(data, order, *RGB_MASKS), EXPECTED)

    def test_the_visuals_masks_place_the_colours(self):
        self.assertEqual(xpixels.bgrx(LITTLE_ENDIAN, xpixels.LSB_FIRST, *BGR_MASKS), BGR_READ)
        self.assertEqual(xpixels.bgrx(BIG_ENDIAN, xpixels.MSB_FIRST, *BGR_MASKS), BGR_READ)
        # Red, green, blue in the second, third and fourth byte of the pixel's value, the pad in the first.
        high = (0x0000FF00, 0x00FF0000, 0xFF000000)
        self.assertEqual(xpixels.bgrx(bytes([0xEE, 0x01, 0x02, 0x03]), xpixels.LSB_FIRST, *high),
                         bytes([0x03, 0x02, 0x01, 0x00]))
        self.assertEqual(xpixels.bgrx(bytes([0x03, 0x02, 0x01, 0xEE]), xpixels.MSB_FIRST, *high),
                         bytes([0x03, 0x02, 0x01, 0x00]))

    def test_formats_it_cannot_read_are_refused_by_name(self):
        # (what differs from the 2x2 picture above, the words of the refusal)
        cases = (
            (dict(bits_per_pixel=16), "16 bits"),
            (dict(byte_order=2), "byte order 2"),
            (dict(masks=(0x3FF00000, 0x000FFC00, 0x000003FF)), "red mask 0x3ff00000"),  # 10 bits a colour
            (dict(masks=(0xFF0000, 0xFF0000, 0x0000FF)), "share a byte"),
            (dict(data=LITTLE_ENDIAN[:-1]), "no whole number"),
        )
        for change, message in cases:
            args = dict(data=LITTLE_ENDIAN, byte_order=xpixels.LSB_FIRST, masks=RGB_MASKS, bits_per_pixel=32)
            args.update(change)
            with self.subTest(message), self.assertRaisesRegex(ValueError, message):
                xpixels.bgrx(args["data"], args["byte_order"], *args["masks"], args["bits_per_pixel"])


def server(byte_order, pixmap_formats=((24, 32), (1, 1))):
    """What image_pixels reads of a server's connection record: one screen with a 24-bit visual 0x21
    and a 32-bit one 0x22 whose red is in the low byte; pixmap_formats are (depth, bits a pixel)."""
    def depth(number, visual_id, masks):
        red, green, blue = masks
        visual = types.SimpleNamespace(visual_id=visual_id, red_mask=red, green_mask=green, blue_mask=blue)
        return types.SimpleNamespace(depth=number, visuals=[visual])
    screen = types.SimpleNamespace(allowed_depths=[depth(24, 0x21, RGB_MASKS), depth(32, 0x22, BGR_MASKS)])
    formats = [types.SimpleNamespace(depth=d, bits_per_pixel=b) for d, b in pixmap_formats]
    return types.SimpleNamespace(image_byte_order=byte_order, roots=[screen], pixmap_formats=formats)


def picture(data, visual=0x21, depth=24):
    return types.SimpleNamespace(depth=depth, visual=visual, data=data)


@unittest.skipIf(pictures is None, "cargame.pictures needs python3-pil")
class ImagePixels(unittest.TestCase):
    def test_reads_by_the_servers_byte_order_and_the_pictures_visual(self):
        for name, order, data in (("LSBFirst", xpixels.LSB_FIRST, LITTLE_ENDIAN),
                                  ("MSBFirst", xpixels.MSB_FIRST, BIG_ENDIAN)):
            with self.subTest(name):
                self.assertEqual(pictures.image_pixels(server(order), picture(data)), EXPECTED)
        # The picture's own visual decides, not the screen's first one.
        with_32 = server(xpixels.LSB_FIRST, ((24, 32), (32, 32)))
        self.assertEqual(pictures.image_pixels(with_32, picture(LITTLE_ENDIAN, 0x22, 32)), BGR_READ)

    def test_a_visual_or_depth_the_server_lacks_fails_by_name(self):
        lsb = xpixels.LSB_FIRST
        with self.assertRaisesRegex(AssertionError, "visual 0x99"):
            pictures.image_pixels(server(lsb), picture(LITTLE_ENDIAN, visual=0x99))
        with self.assertRaisesRegex(AssertionError, "depth 24"):
            pictures.image_pixels(server(lsb, ((1, 1),)), picture(LITTLE_ENDIAN))
        with self.assertRaisesRegex(ValueError, "16 bits"):
            pictures.image_pixels(server(lsb, ((24, 16),)), picture(LITTLE_ENDIAN))


if __name__ == "__main__":
    if pictures is None:
        print(f"cargame.pictures not loaded ({NO_PICTURES}): its part is skipped", file=sys.stderr)
    unittest.main()
