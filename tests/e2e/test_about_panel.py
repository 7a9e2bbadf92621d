"""End-to-end tests of the about panel: a real Tikarol on Xvfb with openbox, driven by xdotool.

    python3 test_about_panel.py --program /path/to/Tikarol   (or TIKAROL_PROGRAM=...)
"""

import os
import re
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support import harness  # noqa: E402


COUNTDOWN = re.compile(r"^26d:09h:5[12]m:\d\ds$")
SCREENS = ((1280, 1024), (1024, 768))
TIMEOUT = 10

PANEL_WIDTH, PANEL_HEIGHT = 593, 353
STRIP_TOP, STRIP_BOTTOM = (3, 3, 3), (128, 128, 128)
WHITE = (255, 255, 255)
# Button boxes from the screen's right edge, at y 16..48.
ABOUT, MINIMISE, CLOSE = 171, 115, 59


def panel_origin(width, height):
    return int((width - PANEL_WIDTH) / 2), int((height - PANEL_HEIGHT) / 2)


class AboutPanelTest(harness.ProgramTest):
    def panel_shown(self, session):
        """Whether the screen shows the panel where it belongs: its frame and its strip."""
        left, top = panel_origin(session.width, session.height)
        shot = session.screenshot()
        return (shot.pixel(left + 100, top) == WHITE
                and shot.pixel(left + 40, top + 2) == STRIP_TOP
                and shot.pixel(left + 40, top + 37) == STRIP_BOTTOM
                and shot.pixel(left + 590, top + 20) != (0, 0, 0))

    def click_button(self, session, offset):
        session.mouse_move(session.width - offset + 10, 30)
        session.mouse_move(session.width - offset + 12, 32)
        session.click()

    def open_panel(self, session):
        self.click_button(session, ABOUT)
        harness.wait_until(lambda: self.panel_shown(session), TIMEOUT, "the about panel")

    def titles(self, session, window, count):
        seen = []

        def enough():
            title = session.title(window) or ""
            if COUNTDOWN.match(title) and title not in seen:
                seen.append(title)
            return len(seen) >= count
        harness.wait_until(enough, TIMEOUT + count, f"{count} countdown titles")
        return seen

    def test_opens_centred_keeps_counting_and_closes_by_keyboard(self):
        for width, height in SCREENS:
            with self.subTest(screen=f"{width}x{height}"), harness.XSession(width, height) as session:
                program, window = self.start(session)
                self.assertFalse(self.panel_shown(session))
                self.open_panel(session)
                self.titles(session, window, 2)
                # The seconds' units cell lies outside the panel and keeps changing.
                board_left, board_top = int((width - 1009) / 2), int((height - 297) / 2)
                x, y = board_left + 784 + 106, board_top + 24 + 2

                def cell():
                    shot = session.screenshot()
                    return [shot.pixel(x + i, y + j) for j in range(213) for i in range(102)]
                first = cell()
                harness.wait_until(lambda: cell() != first, TIMEOUT,
                                   "the board to change beside an open panel")
                session.key("Escape")
                self.titles(session, window, 3)  # a tick later, still open
                self.assertTrue(self.panel_shown(session))
                session.key("Return")
                harness.wait_until(lambda: not self.panel_shown(session), TIMEOUT, "the panel to close")
                self.assertTrue(program.running())

    def test_x_button_takes_only_the_left_button_and_space_with_shift_or_ctrl(self):
        with harness.XSession(1280, 1024) as session:
            program, window = self.start(session)
            left, top = panel_origin(session.width, session.height)
            for modifier in ("shift", "ctrl"):
                with self.subTest(modifier):
                    self.open_panel(session)
                    session.mouse_move(left + 296, top + 190)  # into the text box
                    session.click()
                    session.mouse_move(left + 564, top + 20)  # on "X"
                    session.click(3)
                    session.click(2)
                    # Had either click taken the focus, Enter would close the panel.
                    session.key("Return")
                    self.titles(session, window, 2)
                    self.assertTrue(self.panel_shown(session))
                    session.key("Tab")  # from the text box to "X"
                    session.key(f"{modifier}+space")
                    harness.wait_until(lambda: not self.panel_shown(session), TIMEOUT,
                                       f"{modifier}+Space to close the panel")
            self.assertTrue(program.running())

    def test_stays_open_through_minimise_and_restore(self):
        with harness.XSession(1280, 1024) as session:
            program, window = self.start(session)
            self.open_panel(session)
            self.click_button(session, MINIMISE)
            harness.wait_until(lambda: session.wm_state(window) == "Iconic", TIMEOUT, "Iconic")
            session.activate(window)
            harness.wait_until(lambda: session.wm_state(window) == "Normal", TIMEOUT, "Normal")
            harness.wait_until(lambda: self.panel_shown(session), TIMEOUT, "the panel, still open")
            self.assertTrue(program.running())

    def test_close_button_ends_the_program_with_the_panel_open(self):
        with harness.XSession(1280, 1024) as session:
            program, _ = self.start(session)
            self.open_panel(session)
            self.click_button(session, CLOSE)
            self.assertEqual(program.wait_exit(TIMEOUT), 0)


if __name__ == "__main__":
    harness.main()
