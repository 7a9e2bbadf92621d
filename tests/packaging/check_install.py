"""Installs the build into a temporary prefix and checks what a desktop menu would use: the
program, the desktop entry pointing at it and at the icon, the metainfo pointing at the entry,
and the theme icons, which must be MAINICON's pixels, enlarged by nearest neighbour only."""

import argparse
import configparser
import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zlib

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support.resources import ICON_SIZE, TRANSPARENT_PIXELS, read_xpm  # noqa: E402

TRANSPARENT = None  # an XPM "None" pixel, as read_xpm gives it


def read_png(path):
    """The PNG's pixels as rows of (r, g, b, a); 8-bit RGB, RGBA or palette, not interlaced."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path}: not a PNG"
    pos, chunks = 8, []
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]
        assert zlib.crc32(kind + body) == crc, f"{path}: bad CRC in {kind!r}"
        chunks.append((kind, body))
        pos += 12 + length
    header = dict(chunks)[b"IHDR"]
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", header)
    assert depth == 8 and interlace == 0 and colour in (2, 3, 6), \
        f"{path}: depth {depth}, colour type {colour}, interlace {interlace} not handled"
    channels = {2: 3, 3: 1, 6: 4}[colour]
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        filter_type, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            up_left = previous[i - channels] if i >= channels else 0
            if filter_type == 1:
                line[i] = (line[i] + left) & 0xFF
            elif filter_type == 2:
                line[i] = (line[i] + up) & 0xFF
            elif filter_type == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif filter_type == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
                line[i] = (line[i] + predictor) & 0xFF
            else:
                assert filter_type == 0, f"{path}: filter {filter_type}"
        rows.append(line)
        previous = line
    if colour == 3:
        chunk = dict(chunks)
        plte, trns = chunk[b"PLTE"], chunk.get(b"tRNS", b"")
        alpha = lambda i: trns[i] if i < len(trns) else 255
        return [[tuple(plte[3 * i:3 * i + 3]) + (alpha(i),) for i in row] for row in rows]
    opaque = () if channels == 4 else (255,)
    return [[tuple(row[x * channels:(x + 1) * channels]) + opaque for x in range(width)]
            for row in rows]


def same_pixel(icon_pixel, xpm_pixel):
    if xpm_pixel is TRANSPARENT:
        return icon_pixel[3] == 0
    return icon_pixel == xpm_pixel + (255,)


def nearest(source_size, size):
    """For each row (or column) of the enlargement, the source rows nearest its centre: one, or
    two where the centre falls on the border between them."""
    result = []
    for i in range(size):
        # Twice the centre, in units of 1/size of a source pixel, so all stays in integers.
        centre2 = (2 * i + 1) * source_size
        distances = [abs((2 * j + 1) * size - centre2) for j in range(source_size)]
        best = min(distances)
        result.append([j for j, d in enumerate(distances) if d == best])
    return result


def check_icon(path, source, size, failures):
    icon = read_png(path)
    height, width = len(source), len(source[0])
    if len(icon) != size or any(len(row) != size for row in icon):
        failures.append(f"{path}: {len(icon[0])} x {len(icon)}, {size} x {size} wanted")
        return
    rows, columns = nearest(height, size), nearest(width, size)
    # Every column must copy one whole source column, every row one whole source row.
    column_choice = []
    for x in range(size):
        fits = [cx for cx in columns[x]
                if all(any(same_pixel(icon[y][x], source[cy][cx]) for cy in rows[y])
                       for y in range(size))]
        if not fits:
            failures.append(f"{path}: column {x} is no copy of source column {columns[x]}")
            return
        column_choice.append(fits[0])
    for y in range(size):
        if not any(all(same_pixel(icon[y][x], source[cy][column_choice[x]]) for x in range(size))
                   for cy in rows[y]):
            failures.append(f"{path}: row {y} is no copy of source row {rows[y]}")
            return


def desktop_entry(path):
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    return parser["Desktop Entry"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--xpm", required=True)
    parser.add_argument("--sizes", required=True, type=lambda s: [int(v) for v in s.split(",")])
    parser.add_argument("--executable", required=True)
    parser.add_argument("--desktop-id", required=True)
    parser.add_argument("--icon", required=True)
    parser.add_argument("--app-id", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--cmake", default="cmake")
    args = parser.parse_args()

    source = read_xpm(args.xpm)
    transparent = sum(pixel is TRANSPARENT for row in source for pixel in row)
    failures = []
    if (len(source[0]), len(source), transparent) != (ICON_SIZE, ICON_SIZE, TRANSPARENT_PIXELS):
        failures.append(f"{args.xpm}: {len(source[0])} x {len(source)} with {transparent} "
                        f"transparent pixels read, {ICON_SIZE} x {ICON_SIZE} with "
                        f"{TRANSPARENT_PIXELS} expected")

    with tempfile.TemporaryDirectory() as prefix:
        subprocess.run([args.cmake, "--install", args.build, "--prefix", prefix],
                       check=True, stdout=subprocess.DEVNULL)
        share = os.path.join(prefix, "share")

        program = os.path.join(prefix, "bin", args.executable)
        if not os.access(program, os.X_OK):
            failures.append(f"no program at bin/{args.executable}")

        entry = desktop_entry(os.path.join(share, "applications", args.desktop_id))
        if entry.get("Exec", "").split()[:1] != [args.executable]:
            failures.append(f"desktop entry: Exec={entry.get('Exec')} does not start "
                            f"bin/{args.executable}")
        # Docks match the window to its entry by the window class, which Qt takes from the program.
        if entry.get("StartupWMClass") != args.executable:
            failures.append(f"desktop entry: StartupWMClass={entry.get('StartupWMClass')}, "
                            f"the window's class is {args.executable}")
        if entry.get("Icon") != args.icon:
            failures.append(f"desktop entry: Icon={entry.get('Icon')}, {args.icon} installed")
        if entry.get("Name") != "Tikarol":
            failures.append(f"desktop entry: Name={entry.get('Name')}")

        metainfo = ElementTree.parse(os.path.join(share, "metainfo", f"{args.app_id}.metainfo.xml"))
        if metainfo.findtext("id") != args.app_id:
            failures.append(f"metainfo: id {metainfo.findtext('id')}, file named {args.app_id}")
        if metainfo.findtext("launchable[@type='desktop-id']") != args.desktop_id:
            failures.append(f"metainfo: launchable is not {args.desktop_id}")
        versions = [r.get("version") for r in metainfo.iterfind("releases/release")]
        if versions[:1] != [args.version]:
            failures.append(f"metainfo: latest release {versions[:1]}, project is {args.version}")

        for size in args.sizes:
            path = os.path.join(share, "icons", "hicolor", f"{size}x{size}", "apps",
                                f"{args.icon}.png")
            if not os.path.exists(path):
                failures.append(f"no icon {os.path.relpath(path, prefix)}")
                continue
            check_icon(path, source, size, failures)

    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print(f"installed files and icons {args.sizes} as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
