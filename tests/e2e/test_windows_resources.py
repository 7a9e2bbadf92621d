"""The version resource and the icon of the Windows build's Tikarol.exe as Windows reads them:
through GetFileVersionInfoW and VerQueryValueW, and through ExtractIconExW, under Wine.

    python3 test_windows_resources.py --kit build-windows --tools DIR --prefix DIR
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(HERE, ".."))
from support import resources, wine  # noqa: E402

VERSION = "1.0.0.0"
PICTURE = os.path.join(HERE, "..", "..", "resources", "MAINICON.xpm")


def read_fields(output):
    """version.exe's lines as (name, value) pairs, in order."""
    return [tuple(line.split("=", 1)) for line in output.splitlines() if "=" in line]


def read_icons(output):
    """icon.exe's output: the number of icons and {'large': rows, 'small': rows}, a pixel as
    (r, g, b) or None where transparent."""
    lines = output.splitlines()
    count = int(lines[0].split()[1])
    icons = {}
    i = 1
    while i < len(lines):
        which, size = lines[i].split()
        if size == "none":
            icons[which] = None
            i += 1
            continue
        height = int(size.split("x")[1])
        icons[which] = [[None if p == "-" else tuple(bytes.fromhex(p)) for p in row.split()]
                        for row in lines[i + 1:i + 1 + height]]
        i += 1 + height
    return count, icons


class WindowsResourcesTest(wine.WineTest):
    def test_version_resource_reads_back_through_windows(self):
        fields = read_fields(self.session.tool("version", wine.windows_path(self.kit.program)))
        strings = {name: VERSION if value is None else value
                   for name, value in resources.STRINGS.items()}
        expected = [("Signature", "0xfeef04bd"),
                    ("FileVersion (numeric)", VERSION), ("ProductVersion (numeric)", VERSION),
                    ("FileFlagsMask", "0x3f"), ("FileFlags", "0x0"), ("FileOS", "0x4"),
                    ("FileType", "0x1"), ("FileSubtype", "0x0"),
                    ("Translation", "0x0419,1251"), ("StringTable", "041904E3")]
        self.assertEqual(fields[:len(expected)], expected)
        # Every string of the table, and only those; the ones not named are empty.
        self.assertEqual(dict(fields[len(expected):]), strings)
        self.assertEqual(len(fields), len(expected) + len(strings), fields)

    def test_icon_is_mainicon_as_windows_shows_it(self):
        count, icons = read_icons(self.session.tool("icon", wine.windows_path(self.kit.program)))
        self.assertEqual(count, 1, "the executable should carry exactly one icon")
        picture = resources.read_xpm(PICTURE)
        large = icons["large"]
        self.assertIsNotNone(large, "ExtractIconExW gave no large icon")
        self.assertEqual((len(large[0]), len(large)), (32, 32))
        self.assertEqual(sum(row.count(None) for row in large), resources.TRANSPARENT_PIXELS)
        wrong = [(x, y, large[y][x], picture[y][x]) for y in range(32) for x in range(32)
                 if large[y][x] != picture[y][x]]
        self.assertEqual(wrong[:10], [], f"{len(wrong)} pixels unlike MAINICON.xpm")
        # The small icon (16 x 16 at 96 dpi) is Windows' own reduction of the one image.
        small = icons["small"]
        self.assertIsNotNone(small, "ExtractIconExW gave no small icon")
        self.assertEqual((len(small[0]), len(small)), (16, 16))
        self.assertTrue(any(p is None for row in small for p in row)
                        and any(p is not None for row in small for p in row))


if __name__ == "__main__":
    wine.main()
