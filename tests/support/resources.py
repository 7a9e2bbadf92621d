"""What the program's resources hold, as the tests of the Windows build and of the installed files
expect them: the strings of the version resource, and MAINICON's pixels as
resources/MAINICON.xpm gives them."""

import re

Pixel = tuple[int, int, int] | None  # (r, g, b), or None where transparent

# The version resource's strings; None stands for the version being checked.
STRINGS: dict[str, str | None] = {
    "CompanyName": "",
    "FileDescription": "Бесполезная, но забавная программа-напоминалка",
    "FileVersion": None,
    "InternalName": "",
    "LegalCopyright": "",
    "LegalTrademarks": "",
    "OriginalFilename": "",
    "ProductName": "",
    "ProductVersion": None,
    "Comments": "",
}

ICON_SIZE = 32
TRANSPARENT_PIXELS = 642  # of MAINICON's 32 x 32


def read_xpm(path: str) -> list[list[Pixel]]:
    """The picture as rows of (r, g, b), or None for a transparent pixel."""
    with open(path, encoding="ascii") as file:
        strings = re.findall(r'"((?:[^"\\]|\\.)*)"', file.read())
    width, height, count, chars = (int(word) for word in strings[0].split()[:4])
    colours: dict[str, Pixel] = {}
    for line in strings[1:1 + count]:
        words = line[chars:].split()
        colour = dict(zip(words[::2], words[1::2]))["c"]
        if colour.lower() == "none":
            colours[line[:chars]] = None
        elif re.fullmatch(r"#[0-9A-Fa-f]{6}", colour):
            colours[line[:chars]] = tuple(bytes.fromhex(colour[1:]))
        else:
            raise ValueError(f"{path}: colour {colour!r} is not #RRGGBB or None")
    rows = strings[1 + count:1 + count + height]
    if len(rows) != height:
        raise ValueError(f"{path}: {len(rows)} rows, {height} expected")
    return [[colours[row[x * chars:(x + 1) * chars]] for x in range(width)] for row in rows]
