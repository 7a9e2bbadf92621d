"""Where the program's window puts what it shows, and in which colours, as a screenshot shows
them on Linux and under Wine alike: the board with its four LED displays and the headline above
it, the three window buttons at the top right and the about panel; and what is wrong with a
screenshot of the board."""

from .screenshots import Colour, Screenshot

BLACK, WHITE, GREY, AQUA = (0, 0, 0), (255, 255, 255), (128, 128, 128), (0, 255, 255)

# The board, centred on the screen.
BOARD_WIDTH, BOARD_HEIGHT = 1009, 297
# The LED displays' left edges inside the board; all are 209 x 217 at top 24.
DISPLAY_LEFTS = {"Days": 16, "Hours": 272, "Minutes": 528, "Seconds": 784}
DISPLAY_TOP, DISPLAY_WIDTH, DISPLAY_HEIGHT = 24, 209, 217
CELL_COLUMNS = ((2, 103), (106, 207))  # display-relative, inclusive
CELL_ROWS = (2, 214)
# The headline, at the screen's top left.
HEADLINE = (8, 16, 449, 52)  # left, top, right, bottom
BELOW_HEADLINE = 80  # also below the window buttons at the top right

# The window buttons: the frame of each is grey, and green while the mouse is over it.
BUTTON_GREY, BUTTON_GREEN = (192, 192, 192), (0, 255, 0)
BUTTON_TOP, BUTTON_BOTTOM = 16, 48
# The left edge of each button's 33-pixel box, from the screen's right edge W.
BUTTON_LEFTS = {"about": 171, "minimise": 115, "close": 59}
# Points on the button panel's background, from W: the margin left of about, the two gaps.
BUTTON_BACKGROUND = {"left margin": 180, "gap after about": 127, "gap after minimise": 71}
# What a cursor theme calls the hand over the buttons.
HAND_NAMES = {"pointer", "hand2", "pointing_hand", "hand1"}

# The about panel, centred on the screen; its title strip runs from dark to grey.
ABOUT_WIDTH, ABOUT_HEIGHT = 593, 353
STRIP_TOP, STRIP_BOTTOM = (3, 3, 3), (128, 128, 128)


def _centred(width: int, height: int, inner_width: int, inner_height: int) -> tuple[int, int]:
    # The program centres with C++ integer division, which truncates toward zero.
    return int((width - inner_width) / 2), int((height - inner_height) / 2)


def board_origin(width: int, height: int) -> tuple[int, int]:
    """The board's top left corner on a screen of width x height."""
    return _centred(width, height, BOARD_WIDTH, BOARD_HEIGHT)


def about_origin(width: int, height: int) -> tuple[int, int]:
    """The about panel's top left corner on a screen of width x height."""
    return _centred(width, height, ABOUT_WIDTH, ABOUT_HEIGHT)


def seconds_units_cell(shot: Screenshot, width: int, height: int) -> list[Colour]:
    """The pixels of the Seconds display's right cell, which changes on every tick."""
    left, top = board_origin(width, height)
    x, y = left + DISPLAY_LEFTS["Seconds"], top + DISPLAY_TOP
    (first, last), (top_row, bottom_row) = CELL_COLUMNS[1], CELL_ROWS
    return [shot.pixel(x + i, y + j) for j in range(top_row, bottom_row + 1)
            for i in range(first, last + 1)]


def headline(shot: Screenshot) -> list[Colour]:
    """The headline's pixels."""
    left, top, right, bottom = HEADLINE
    return [shot.pixel(x, y) for y in range(top, bottom + 1) for x in range(left, right + 1)]


def board_problems(shot: Screenshot, width: int, height: int) -> list[str]:
    """What is wrong with the headline and the board in a screenshot; empty when all is well."""
    left, top = board_origin(width, height)
    right, bottom = left + BOARD_WIDTH - 1, top + BOARD_HEIGHT - 1
    problems = []

    def expect(what: str, rect: tuple[int, int, int, int], rule: str, colour: Colour) -> None:
        found = shot.colours(*rect)
        holds = {"only": found == {colour}, "has": colour in found, "lacks": colour not in found}
        if not holds[rule]:
            problems.append(f"{what} {rect}: wanted {rule} {colour}, found {sorted(found)[:6]}")

    # The outer corners: light only where the two light edges meet.
    for what, x, y, colour in (("top left corner", left, top, WHITE),
                               ("top right corner", right, top, GREY),
                               ("bottom left corner", left, bottom, GREY),
                               ("bottom right corner", right, bottom, GREY)):
        expect(what, (x, y, x, y), "only", colour)
    # Ring 0 is raised (light top and left), ring 1 lowered; ring 2 is already the black inside.
    # The corners are left out: there the two edges of a ring meet.
    for ring, light, dark in ((0, WHITE, GREY), (1, GREY, WHITE), (2, BLACK, BLACK)):
        expect(f"ring {ring} top", (left + 2, top + ring, right - 2, top + ring), "only", light)
        expect(f"ring {ring} left", (left + ring, top + 2, left + ring, bottom - 2), "only", light)
        expect(f"ring {ring} bottom", (left + 2, bottom - ring, right - 2, bottom - ring),
               "only", dark)
        expect(f"ring {ring} right", (right - ring, top + 2, right - ring, bottom - 2),
               "only", dark)

    for name, display_left in DISPLAY_LEFTS.items():
        x, y = left + display_left, top + DISPLAY_TOP
        right_edge, bottom_edge = x + DISPLAY_WIDTH - 1, y + DISPLAY_HEIGHT - 1
        (first_left, first_right), (second_left, second_right) = CELL_COLUMNS
        for number, (first, last) in enumerate(CELL_COLUMNS, 1):
            expect(f"{name} cell {number}",
                   (x + first, y + CELL_ROWS[0], x + last, y + CELL_ROWS[1]), "has", AQUA)
        # The 2-pixel margins around and between the cells stay dark.
        margins = [(x, y, right_edge, y + CELL_ROWS[0] - 1),
                   (x, y + CELL_ROWS[1] + 1, right_edge, bottom_edge),
                   (x, y, x + first_left - 1, bottom_edge),
                   (x + first_right + 1, y, x + second_left - 1, bottom_edge),
                   (x + second_right + 1, y, right_edge, bottom_edge)]
        for margin in margins:
            expect(f"{name} margin", margin, "lacks", AQUA)

    expect("headline", HEADLINE, "has", AQUA)
    for where, rect in (("above the board", (0, BELOW_HEADLINE, width - 1, top - 1)),
                        ("below the board", (0, bottom + 1, width - 1, height - 1)),
                        ("left of the board", (0, top, left - 1, bottom)),
                        ("right of the board", (right + 1, top, width - 1, bottom))):
        expect(where, rect, "only", BLACK)
    return problems


def button_problems(shot: Screenshot, width: int, height: int,
                    colour: Colour = BUTTON_GREY) -> list[str]:
    """What is wrong with the window buttons in a screenshot of a screen width x height: each
    one's 32-pixel frame in colour at its corners and black outside them; empty when all is
    well."""
    problems = []
    for button, offset in BUTTON_LEFTS.items():
        left = width - offset
        corners = [(left, BUTTON_TOP), (left + 31, BUTTON_TOP), (left, BUTTON_TOP + 31),
                   (left + 31, BUTTON_TOP + 31)]
        outside = [(left - 1, BUTTON_TOP), (left, BUTTON_TOP - 1), (left + 32, BUTTON_TOP + 31)]
        for points, wanted in ((corners, colour), (outside, BLACK)):
            for x, y in points:
                if not (0 <= x < width and 0 <= y < height) or shot.pixel(x, y) != wanted:
                    found = shot.pixel(x, y) if 0 <= x < width and 0 <= y < height else "nothing"
                    problems.append(f"{button} button at {x},{y}: wanted {wanted}, found {found}")
    return problems
