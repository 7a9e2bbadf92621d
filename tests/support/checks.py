"""The checks that the tests of the Linux program and of the Windows build under Wine share: the
countdown window, its buttons and its about panel as the user sees them, each a mixin of
unittest.TestCase methods that take the session the program runs in.

    class CountdownWindowTest(checks.CountdownChecks, harness.ProgramTest): ...
"""

import re
from collections.abc import Mapping

from . import layout
from .clock import DECEMBER_LEFT_AT_START, DECEMBER_TITLE, seconds_left
from .processes import STARTUP_TIMEOUT, wait_until
from .screenshots import Colour
from .x11 import XSession

TIMEOUT = 10  # generous: a loaded CI machine may start Qt slowly
# A style sheet that would show, were the toolkit to take -stylesheet from the command line.
STYLESHEET = "* { background: red; color: yellow; }\n"


class CountdownChecks:
    """The window over the whole screen and its title and board counting down."""

    def watch_titles(self, session: XSession, window: int, countdowns: int,
                     pattern: re.Pattern = DECEMBER_TITLE) -> list[str]:
        """Distinct titles in the order seen, until that many were countdowns."""
        seen: list[str] = []

        def enough() -> bool:
            title = session.title(window)
            if title is not None and (not seen or seen[-1] != title):
                seen.append(title)
            return sum(bool(pattern.match(t)) for t in seen) >= countdowns

        wait_until(enough, TIMEOUT + countdowns, f"{countdowns} countdown titles")
        return seen

    def assertCountsDown(self, titles: list[str], seconds_since_launch: float,
                         pattern: re.Pattern = DECEMBER_TITLE,
                         left_at_start: int = DECEMBER_LEFT_AT_START) -> None:
        # "Tikarol" only until the first tick.
        countdowns = titles[1:] if titles[0] == "Tikarol" else titles
        for title in countdowns:
            self.assertRegex(title, pattern)
        left = [seconds_left(t) for t in countdowns]
        steps = [a - b for a, b in zip(left, left[1:])]
        # A tick may come late and skip a second, but it never stands still or goes back.
        self.assertTrue(all(1 <= step <= 2 for step in steps), f"titles in order: {titles}")
        # Read from the clock at the tick, so never more than at the start and never stale.
        self.assertLessEqual(left[0], left_at_start)
        self.assertGreaterEqual(left[-1], left_at_start - seconds_since_launch - 1)

    def assertCoversTheScreenUndecoratedAbove(self, session: XSession, window: int) -> None:
        self.assertEqual(session.geometry(window), (0, 0, session.width, session.height))
        self.assertIn("_NET_WM_STATE_ABOVE", session.net_wm_state(window))
        self.assertEqual(session.cardinals(window, "_NET_FRAME_EXTENTS"), (0, 0, 0, 0))
        # flags, functions, decorations, ...
        hints = session.cardinals(window, "_MOTIF_WM_HINTS")
        self.assertTrue(len(hints) >= 3 and hints[0] & 2 and hints[2] == 0,
                        f"_MOTIF_WM_HINTS {hints} should ask for no decorations")

    def assertShowsTheBoard(self, session: XSession) -> None:
        """The board as drawn, and its Seconds display changing."""
        width, height = session.width, session.height
        shot = session.screenshot()
        problems = layout.board_problems(shot, width, height)
        self.assertEqual(problems, [], "\n".join(problems))
        shown = layout.seconds_units_cell(shot, width, height)
        wait_until(lambda: layout.seconds_units_cell(session.screenshot(), width, height) != shown,
                   3, "the Seconds display to change")


class ButtonChecks:
    """The window buttons lit under the mouse."""

    def wait_colours(self, session: XSession, expected: Mapping[str, Colour]) -> None:
        """Waits until each button's frame has its colour at its top left corner."""
        def matches() -> bool:
            shot = session.screenshot()
            return all(shot.pixel(session.width - layout.BUTTON_LEFTS[b], layout.BUTTON_TOP) == c
                       for b, c in expected.items())
        wait_until(matches, TIMEOUT, f"buttons coloured {expected}")


class AboutPanelChecks:
    """The about panel opened by its button."""

    def panel_shown(self, session: XSession) -> bool:
        """Whether the screen shows the panel where it belongs: its frame and its strip."""
        left, top = layout.about_origin(session.width, session.height)
        shot = session.screenshot()
        return (shot.pixel(left + 100, top) == layout.WHITE
                and shot.pixel(left + 40, top + 2) == layout.STRIP_TOP
                and shot.pixel(left + 40, top + 37) == layout.STRIP_BOTTOM
                and shot.pixel(left + 590, top + 20) != layout.BLACK)

    def click_button(self, session: XSession, button: str) -> None:
        """Clicks one of the window buttons, "about", "minimise" or "close"."""
        offset = layout.BUTTON_LEFTS[button]
        session.mouse_move(session.width - offset + 10, 30)
        session.mouse_move(session.width - offset + 12, 32)
        session.click()

    def open_panel(self, session: XSession) -> None:
        self.click_button(session, "about")
        wait_until(lambda: self.panel_shown(session), TIMEOUT, "the about panel")


def steady_headline(session: XSession) -> list[Colour]:
    """The headline's pixels once it is drawn in its font: the same twice running."""
    last = None

    def same_twice() -> list[Colour] | None:
        nonlocal last
        now = layout.headline(session.screenshot())
        same, last = now == last, now
        return same and now

    return wait_until(same_twice, STARTUP_TIMEOUT, "a steady headline")
