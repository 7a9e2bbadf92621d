"""Screenshots of an X screen and their pixels."""

import re
import subprocess
from collections.abc import Mapping

from .processes import TOOL_TIMEOUT

Colour = tuple[int, int, int]  # (red, green, blue)


class Screenshot:
    """A decoded binary PPM (P6, 8 bits a sample)."""

    _SEPARATOR = rb"(?:\s|#[^\n]*\n)+"  # whitespace, or a comment up to the end of its line
    _HEADER = re.compile(rb"P6" + (_SEPARATOR + rb"(\d+)") * 3 + rb"\s")

    def __init__(self, ppm: bytes):
        header = self._HEADER.match(ppm)
        if not header or header.group(3) != b"255":
            raise ValueError(f"not an 8-bit P6 image: {ppm[:40]!r}")
        self.width, self.height = int(header.group(1)), int(header.group(2))
        self.data = ppm[header.end():]

    def pixel(self, x: int, y: int) -> Colour:
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def crop(self, left: int, top: int, width: int, height: int) -> "Screenshot":
        """The part of width x height at left, top, as a screenshot of its own."""
        rows = b"".join(self.data[((top + y) * self.width + left) * 3:][:width * 3]
                        for y in range(height))
        return Screenshot(b"P6\n%d %d\n255\n" % (width, height) + rows)

    def colours(self, left: int, top: int, right: int, bottom: int) -> set[Colour]:
        """The set of colours in the rectangle, both corners inclusive."""
        return {self.pixel(x, y) for y in range(top, bottom + 1) for x in range(left, right + 1)}


def screenshot(env: Mapping[str, str]) -> Screenshot:
    """The whole screen of the display that env names."""
    ppm = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=env,
                         capture_output=True, check=True, timeout=TOOL_TIMEOUT).stdout
    return Screenshot(ppm)
