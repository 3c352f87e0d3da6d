"""The pixels of an X server's picture in the one layout the tests read, whatever the server.

A ZPixmap picture from GetImage holds each pixel as the server keeps it: bits_per_pixel bits in the
server's image byte order, each colour where the masks of the window's visual put it. With the usual
24-bit visual (red 0xff0000, green 0x00ff00, blue 0x0000ff) in 32-bit pixels, a little-endian server
sends B, G, R, pad and a big-endian one pad, R, G, B. bgrx() turns either into B, G, R, 0.
Plain Python, no X server and no module beyond the standard library.
"""

LSB_FIRST = 0  # Xlib's X.LSBFirst, the image_byte_order of a little-endian server
MSB_FIRST = 1  # X.MSBFirst, a big-endian one


def _byte_of(mask, byte_order, colour):
    """Which byte of a 32-bit pixel, as the server sends it, holds the colour of mask."""
    for shift in (0, 8, 16, 24):
        if mask == 0xFF << shift:
            return shift // 8 if byte_order == LSB_FIRST else 3 - shift // 8
    raise ValueError(f"the {colour} mask {mask:#x} is not one whole byte of a 32-bit pixel")


def bgrx(data, byte_order, red_mask, green_mask, blue_mask, bits_per_pixel=32):
    """The pixels of data (a ZPixmap picture, 32 bits a pixel) as B, G, R, 0 bytes each.

    byte_order is the server's image_byte_order (LSB_FIRST or MSB_FIRST), the masks are those of the
    picture's visual. Any other pixel format raises ValueError, naming it.
    """
    if bits_per_pixel != 32:
        raise ValueError(f"pictures of {bits_per_pixel} bits a pixel are not read, only of 32")
    if byte_order not in (LSB_FIRST, MSB_FIRST):
        raise ValueError(f"the image byte order {byte_order} is neither LSBFirst nor MSBFirst")
    data = bytes(data)
    if len(data) % 4:
        raise ValueError(f"a picture of {len(data)} bytes is no whole number of 32-bit pixels")
    red = _byte_of(red_mask, byte_order, "red")
    green = _byte_of(green_mask, byte_order, "green")
    blue = _byte_of(blue_mask, byte_order, "blue")
    if len({red, green, blue}) != 3:
        raise ValueError(f"the masks {red_mask:#x}, {green_mask:#x}, {blue_mask:#x} share a byte")
    out = bytearray(len(data))  # the fourth byte of each pixel stays 0
    out[0::4] = data[blue::4]
    out[1::4] = data[green::4]
    out[2::4] = data[red::4]
    return bytes(out)
