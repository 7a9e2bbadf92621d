#!/usr/bin/env python3
"""Compiles Tikarol's Windows resource script with mingw-w64's windres into a .res file and reads
it back: every field of the version resource, and the MAINICON icon pixel by pixel against
resources/MAINICON.xpm. Exits with 77, which CTest counts as skipped, where windres is missing.

    test_resources.py --picture MAINICON.xpm --icon-dir DIR --work DIR [--windres W]
                      [--preprocessor CC] --script Tikarol.rc VERSION [--script ...]
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support.resources import ICON_SIZE, STRINGS, TRANSPARENT_PIXELS, read_xpm  # noqa: E402

SKIPPED = 77

RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16
RUSSIAN = 0x0419  # LANG_RUSSIAN, SUBLANG_DEFAULT
CODE_PAGE = 1251


class Checker:
    def __init__(self):
        self.failures = []

    def expect(self, what, actual, expected):
        if actual != expected:
            self.failures.append(f"{what}: {actual!r}, expected {expected!r}")
        return actual == expected


def align4(offset):
    return (offset + 3) & ~3


def read_sz(data, offset):
    """A NUL-terminated UTF-16 string and the offset after its NUL."""
    end = offset
    while data[end:end + 2] != b"\0\0":
        if end + 2 > len(data):
            raise ValueError(f"unterminated string at {offset}")
        end += 2
    return data[offset:end].decode("utf-16-le"), end + 2


def read_id(data, offset):
    """A resource type or name: 0xFFFF and an ordinal, or a string."""
    (first,) = struct.unpack_from("<H", data, offset)
    if first == 0xFFFF:
        return struct.unpack_from("<H", data, offset + 2)[0], offset + 4
    return read_sz(data, offset)


def read_res(data, check):
    """The resources of a 32-bit .res file as (type, name, language, data), in file order."""
    # The file starts with an empty resource that tells it from a 16-bit one.
    check.expect("first resource header", data[:32],
                 struct.pack("<II4H4I", 0, 32, 0xFFFF, 0, 0xFFFF, 0, 0, 0, 0, 0))
    resources = []
    offset = 32
    while offset < len(data):
        data_size, header_size = struct.unpack_from("<II", data, offset)
        rtype, at = read_id(data, offset + 8)
        name, at = read_id(data, at)
        _, _, language, _, _ = struct.unpack_from("<IHHII", data, align4(at))
        body = data[offset + header_size:offset + header_size + data_size]
        if len(body) != data_size:
            raise ValueError(f"resource {rtype}/{name} is cut short")
        resources.append((rtype, name, language, body))
        offset = align4(offset + header_size + data_size)
    return resources


def read_node(data, offset):
    """One node of a VS_VERSIONINFO tree as (key, type, value, children) and the offset it ends at.
    A text value's length counts UTF-16 units, a binary one's bytes."""
    length, value_length, value_type = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    key, at = read_sz(data, offset + 6)
    at = align4(at)
    value_size = value_length * 2 if value_type == 1 else value_length
    value = data[at:at + value_size]
    at = align4(at + value_size)
    children = []
    while at < end:
        child, child_end = read_node(data, at)
        children.append(child)
        at = align4(child_end)
    return (key, value_type, value, children), end


def text(value):
    """A text value without its terminating NUL."""
    decoded = value.decode("utf-16-le")
    return decoded[:-1] if decoded.endswith("\0") else decoded


def check_version(body, version, check):
    parts = [int(part) for part in version.split(".")]
    parts += [0] * (4 - len(parts))
    dotted = ".".join(str(part) for part in parts)
    most, least = parts[0] << 16 | parts[1], parts[2] << 16 | parts[3]

    (key, _, fixed, children), end = read_node(body, 0)
    check.expect("version block size", end, len(body))
    check.expect("version block key", key, "VS_VERSION_INFO")
    if not check.expect("VS_FIXEDFILEINFO size", len(fixed), 52):
        return
    names = ("signature", "structure version", "file version (high)", "file version (low)",
             "product version (high)", "product version (low)", "flag mask", "flags",
             "operating system", "file type", "file subtype", "date (high)", "date (low)")
    expected = (0xFEEF04BD, 0x00010000, most, least, most, least, 0x3F, 0, 0x4, 0x1, 0, 0, 0)
    for name, actual, wanted in zip(names, struct.unpack("<13I", fixed), expected):
        check.expect(name, hex(actual), hex(wanted))

    blocks = {child[0]: child for child in children}
    check.expect("blocks", sorted(child[0] for child in children),
                 ["StringFileInfo", "VarFileInfo"])
    tables = blocks.get("StringFileInfo", ("", 0, b"", []))[3]
    check.expect("string tables", [table[0] for table in tables], ["041904E3"])
    for table in tables[:1]:
        keys = [string[0] for string in table[3]]
        check.expect("string names", sorted(keys), sorted(STRINGS))
        for name, value_type, value, _ in table[3]:
            check.expect(f"{name} type", value_type, 1)
            wanted = STRINGS.get(name, "")
            check.expect(name, text(value), dotted if wanted is None else wanted)

    translations = blocks.get("VarFileInfo", ("", 0, b"", []))[3]
    check.expect("VarFileInfo entries", [entry[0] for entry in translations], ["Translation"])
    for _, value_type, value, _ in translations[:1]:
        check.expect("Translation type", value_type, 0)
        pairs = struct.iter_unpack("<HH", value[:len(value) // 4 * 4])
        check.expect("Translation (language, code page)",
                     [(hex(language), code_page) for language, code_page in pairs],
                     [(hex(RUSSIAN), CODE_PAGE)])


def read_icon_image(body, check):
    """The pixels of an icon image like read_xpm's, or None if its header is not as written."""
    header = struct.unpack_from("<IiiHHIIiiII", body)
    fields = ("size", "width", "height", "planes", "bits per pixel", "compression")
    wanted = (40, ICON_SIZE, 2 * ICON_SIZE, 1, 24, 0)
    if not all([check.expect(f"icon {name}", got, want)
                for name, got, want in zip(fields, header, wanted)]):
        return None
    colour_row = (ICON_SIZE * 24 + 31) // 32 * 4
    mask_row = (ICON_SIZE + 31) // 32 * 4
    colours = 40
    mask = colours + colour_row * ICON_SIZE
    if not check.expect("icon image size", len(body), mask + mask_row * ICON_SIZE):
        return None
    pixels = []
    for y in range(ICON_SIZE):
        row = ICON_SIZE - 1 - y  # bottom-up
        line = []
        for x in range(ICON_SIZE):
            transparent = body[mask + row * mask_row + x // 8] >> (7 - x % 8) & 1
            blue, green, red = body[colours + row * colour_row + x * 3:][:3]
            if transparent:
                check.expect(f"colour under transparent pixel ({x}, {y})", (red, green, blue),
                             (0, 0, 0))
            line.append(None if transparent else (red, green, blue))
        pixels.append(line)
    return pixels


def check_icon(resources, picture, check):
    if not check.expect("MAINICON.xpm size", (len(picture[0]), len(picture)),
                        (ICON_SIZE, ICON_SIZE)):
        return
    groups = [r for r in resources if r[0] == RT_GROUP_ICON]
    icons = {r[1]: r[3] for r in resources if r[0] == RT_ICON}
    check.expect("icon groups", [r[1] for r in groups], ["MAINICON"])
    if not groups:
        return
    group = groups[0][3]
    check.expect("icon group header", struct.unpack_from("<3H", group), (0, 1, 1))
    entry = struct.unpack_from("<4B2HIH", group, 6)
    width, height, palette, _, planes, bits, size, ordinal = entry
    check.expect("icon group entry", (width, height, palette, planes, bits),
                 (ICON_SIZE, ICON_SIZE, 0, 1, 24))
    check.expect("icon images", sorted(icons), [ordinal])
    if ordinal not in icons:
        return
    check.expect("icon image size in the group", size, len(icons[ordinal]))
    pixels = read_icon_image(icons[ordinal], check)
    if pixels is None:
        return
    check.expect("transparent pixels", sum(row.count(None) for row in pixels), TRANSPARENT_PIXELS)
    wrong = [(x, y) for y in range(ICON_SIZE) for x in range(ICON_SIZE)
             if pixels[y][x] != picture[y][x]]
    for x, y in wrong[:10]:
        check.expect(f"icon pixel ({x}, {y})", pixels[y][x], picture[y][x])
    check.expect("icon pixels unlike MAINICON.xpm", len(wrong), 0)


def check_script(args, script, version, picture):
    check = Checker()
    output = os.path.join(args.work, os.path.splitext(os.path.basename(script))[0] + ".res")
    command = [args.windres, f"--preprocessor={args.preprocessor}",
               "--preprocessor-arg=-E", "--preprocessor-arg=-xc",
               "--preprocessor-arg=-DRC_INVOKED", "--include-dir", args.icon_dir,
               "-O", "res", "-i", script, "-o", output]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        return [f"windres failed:\n{result.stdout}{result.stderr}"]
    with open(output, "rb") as file:
        resources = read_res(file.read(), check)

    check.expect("resources", sorted((str(r[0]), str(r[1])) for r in resources if r[0] != RT_ICON),
                 [(str(RT_GROUP_ICON), "MAINICON"), (str(RT_VERSION), "1")])
    for rtype, name, language, _ in resources:
        check.expect(f"language of resource {rtype}/{name}", hex(language), hex(RUSSIAN))
    versions = [r[3] for r in resources if r[0] == RT_VERSION]
    if versions:
        check_version(versions[0], version, check)
    check_icon(resources, picture, check)
    return check.failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--windres", default="x86_64-w64-mingw32-windres")
    parser.add_argument("--preprocessor", default="gcc",
                        help="a C compiler; windres looks for mingw-w64's own by default")
    parser.add_argument("--picture", required=True, help="resources/MAINICON.xpm")
    parser.add_argument("--icon-dir", required=True, help="where MAINICON.ico was made")
    parser.add_argument("--work", required=True, help="where to put the .res files")
    parser.add_argument("--script", nargs=2, action="append", required=True,
                        metavar=("RC", "VERSION"), help="a resource script and its version")
    args = parser.parse_args()

    if shutil.which(args.windres) is None:
        print(f"skipped: {args.windres} is not installed (binutils-mingw-w64-x86-64)")
        return SKIPPED
    os.makedirs(args.work, exist_ok=True)
    picture = read_xpm(args.picture)
    failed = False
    for script, version in args.script:
        failures = check_script(args, script, version, picture)
        print(f"{script} (version {version}): {'FAILED' if failures else 'ok'}")
        for failure in failures:
            print(f"    {failure}")
        failed = failed or bool(failures)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
