"""End-to-end tests of the about panel: a real Tikarol on Xvfb with openbox, driven by xdotool.

    python3 test_about_panel.py --program /path/to/Tikarol   (or TIKAROL_PROGRAM=...)
"""

import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support import checks, harness  # noqa: E402
from support.clock import DECEMBER_TITLE  # noqa: E402
from support.layout import about_origin, seconds_units_cell  # noqa: E402


SCREENS = ((1280, 1024), (1024, 768))
TIMEOUT = 10


class AboutPanelTest(checks.AboutPanelChecks, harness.ProgramTest):
    def titles(self, session, window, count):
        seen = []

        def enough():
            title = session.title(window) or ""
            if DECEMBER_TITLE.match(title) and title not in seen:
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
                def cell():
                    return seconds_units_cell(session.screenshot(), width, height)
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
            left, top = about_origin(session.width, session.height)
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
            self.click_button(session, "minimise")
            harness.wait_until(lambda: session.wm_state(window) == "Iconic", TIMEOUT, "Iconic")
            session.activate(window)
            harness.wait_until(lambda: session.wm_state(window) == "Normal", TIMEOUT, "Normal")
            harness.wait_until(lambda: self.panel_shown(session), TIMEOUT, "the panel, still open")
            self.assertTrue(program.running())

    def test_close_button_ends_the_program_with_the_panel_open(self):
        with harness.XSession(1280, 1024) as session:
            program, _ = self.start(session)
            self.open_panel(session)
            self.click_button(session, "close")
            self.assertEqual(program.wait_exit(TIMEOUT), 0)


if __name__ == "__main__":
    harness.main()
