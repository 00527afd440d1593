"""What the user sees: the X server's pixels, saved as PNG and compared region by region."""

import struct
import zlib

from Xlib import X, display as xdisplay


class Screen:
    def __init__(self, display_name):
        self._display = xdisplay.Display(display_name)
        self._root = self._display.screen().root
        geometry = self._root.get_geometry()
        self.width, self.height = geometry.width, geometry.height

    def grab(self, region=None):
        """The pixels of `region` (x, y, width, height; the whole screen by default) as rows of BGRX bytes."""
        x, y, width, height = region or (0, 0, self.width, self.height)
        x, y = max(0, int(x)), max(0, int(y))
        width, height = min(int(width), self.width - x), min(int(height), self.height - y)
        image = self._root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        return Pixels(width, height, bytes(image.data))

    def save(self, path, region=None):
        self.grab(region).save_png(path)
        return path

    def close(self):
        self._display.close()


class Pixels:
    def __init__(self, width, height, bgrx):
        self.width, self.height, self.bgrx = width, height, bgrx

    def differs_from(self, other, threshold=0.002):
        """Whether more than `threshold` of the pixels changed: a moving picture, not the cursor's blink."""
        if (self.width, self.height) != (other.width, other.height):
            return True
        changed = sum(1 for a, b in zip(self.bgrx[::16], other.bgrx[::16]) if a != b)
        return changed > threshold * len(self.bgrx) / 16

    def rgb_at(self, x, y):
        offset = (y * self.width + x) * 4
        b, g, r = self.bgrx[offset:offset + 3]
        return r, g, b

    def save_png(self, path):
        rows = bytearray()
        for y in range(self.height):
            row = self.bgrx[y * self.width * 4:(y + 1) * self.width * 4]
            rows.append(0)
            pixels = bytearray(len(row) // 4 * 3)
            pixels[0::3], pixels[1::3], pixels[2::3] = row[2::4], row[1::4], row[0::4]
            rows += pixels

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as png:
            png.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 6))
                      + chunk(b"IEND", b""))
