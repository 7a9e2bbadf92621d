"""End-to-end tests through a real screen reader's client: Tikarol on Xvfb with openbox, read and
driven over AT-SPI with pyatspi, on a session bus of the test's own.

    python3 test_screen_reader.py --program /path/to/Tikarol   (or TIKAROL_PROGRAM=...)

Exits with 77 (skipped) where the AT-SPI client or the bus is missing.
"""

import os
import re
import sys
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support import atspi  # noqa: E402
from support import harness  # noqa: E402

WIDTH, HEIGHT = 1280, 1024
TIMEOUT = 10
HEADLINE = "До Нового Года осталось..."
TITLE = re.compile(r"^(\d+)d:(\d\d)h:(\d\d)m:(\d\d)s$")

# What a screen reader walks through, two levels below the window: (role, name) and, for a
# container, what it holds. Each window button is one push button, whichever of its two pictures
# shows; the displays are left to the board's words; the fir tree and the strip are decoration.
TREE = [
    (("label", HEADLINE), []),
    (("panel", HEADLINE),
     [("label", "Дни"), ("label", "Часы"), ("label", "Минуты"), ("label", "Секунды")]),
    (("panel", ""),
     [("push button", "Закрыть"), ("push button", "Свернуть"), ("push button", "О программе")]),
    (("panel", "О программе"),
     [("label", "Tikarol -"), ("label", "простейшая программа-напоминалка."), ("filler", ""),
      ("push button", "Закрыть панель")]),
]
ACTIONS = {"Закрыть": ["Press"], "Свернуть": ["Press"], "О программе": ["Press"],
           "Закрыть панель": ["Press", "SetFocus"]}
ABOUT_LINES = 12

# Clocks whose minutes stay for the test's few seconds and whose seconds left, 20 down to 5,
# all take "секунд"; the words before them.
WORDS = [
    ("2026-12-05 14:07:40", "26 дней 9 часов 52 минуты"),
    ("2026-12-29 20:58:40", "2 дня 3 часа 1 минута"),
    ("2026-12-31 23:58:40", "0 дней 0 часов 1 минута"),
]

# Pixels that show the press's effect on the screen: the about panel's raised frame at its top
# left corner, and the top left corner of each window button's frame, grey unless lit.
PANEL_CORNER = ((WIDTH - 593) // 2, (HEIGHT - 353) // 2)
BUTTON_CORNERS = [(WIDTH - left, 16) for left in (171, 115, 59)]
WHITE, BLACK, GREY = (255, 255, 255), (0, 0, 0), (192, 192, 192)


class ScreenReaderTest(harness.ProgramTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # One accessibility bus for all the tests: the client keeps its first connection.
        cls.bus = atspi.AccessibilityBus().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.bus.__exit__(None, None, None)

    def open(self, session, clock=None):
        """Starts the program; returns it, its X window and its frame once the first tick has
        made the title count."""
        program, window = self.start(session, clock)
        app = self.bus.application(program.pid)
        frames = atspi.children(app)
        self.assertEqual([f.getRoleName() for f in frames], ["frame"])
        harness.wait_until(lambda: TITLE.match(session.title(window) or ""), TIMEOUT,
                           "the title to count")
        return program, window, frames[0]

    def board(self, frame):
        return atspi.find(frame, "panel", HEADLINE)

    def wait_pixels(self, session, expected, what):
        harness.wait_until(
            lambda: all(session.screenshot().pixel(*at) == c for at, c in expected.items()),
            TIMEOUT, what)

    def test_tree_shows_what_the_screen_shows(self):
        with harness.XSession(WIDTH, HEIGHT) as session:
            _, window, frame = self.open(session)
            # The frame is named by the program's name, while the titles count for the taskbar.
            self.assertEqual(atspi.fresh(frame).name, "Tikarol")
            for name in ("WM_NAME", "_NET_WM_NAME"):
                self.assertRegex(session.property(window, name).strip(),
                                 r'= "\d+d:\d\dh:\d\dm:\d\ds"$', name)
            tree = [((c.getRoleName(), c.name), [(g.getRoleName(), g.name)
                                                 for g in atspi.children(c)])
                    for c in atspi.children(frame)]
            self.assertEqual(tree, TREE, "\n" + atspi.outline(frame))
            for name, actions in ACTIONS.items():
                self.assertEqual(atspi.actions(atspi.find(frame, "push button", name)), actions)
            # The closed about panel is in the tree but not showing; what is on the screen is.
            about = atspi.find(frame, "panel", "О программе")
            self.assertFalse(atspi.showing(about))
            for child in atspi.children(frame)[:3]:
                self.assertTrue(atspi.showing(child), child.name)
            # Its text box: the twelve lines, read-only and multi-line.
            text = atspi.find(about, "text", "")
            lines = text.queryText().getText(0, -1).splitlines()
            self.assertEqual(len(lines), ABOUT_LINES)
            self.assertEqual(lines[-1], "Приятной Вам работы!")
            states = atspi.states(text)
            self.assertTrue({"read-only", "multi-line"} <= states, states)
            self.assertNotIn("editable", states)

    def test_board_reads_the_time_left_in_words(self):
        for clock, words in WORDS:
            with self.subTest(clock=clock), harness.XSession(WIDTH, HEIGHT) as session:
                _, window, frame = self.open(session, clock)
                board = self.board(frame)
                # Worked out when asked: the words agree with the title of the same moment.
                # Its description and its text, which a reader reads of an object without focus.
                # The text keeps the room of each count's longest form, filled with spaces.
                def agreeing():
                    before = session.title(window)
                    said = (atspi.fresh(board).description,
                            " ".join(board.queryText().getText(0, -1).split()))
                    return (before, said) if before == session.title(window) else None
                title, said = harness.wait_until(agreeing, TIMEOUT, "a steady reading")
                seconds = int(TITLE.match(title).group(4))
                self.assertIn(seconds, range(5, 21), f"started too late: {title}")
                self.assertEqual(said, (f"{words} {seconds} секунд",) * 2)

    def test_each_button_can_be_pressed(self):
        with harness.XSession(WIDTH, HEIGHT) as session:
            program, window, frame = self.open(session)
            about = atspi.find(frame, "panel", "О программе")
            grey = {at: GREY for at in BUTTON_CORNERS}

            atspi.do_action(atspi.find(frame, "push button", "О программе"), "Press")
            harness.wait_until(lambda: atspi.showing(about), TIMEOUT, "the about panel to show")
            # Pressed, not clicked: no button lights up.
            self.wait_pixels(session, {PANEL_CORNER: WHITE, **grey}, "the panel on the screen")

            # The "X" button still takes the focus, and a press closes the panel.
            x = atspi.find(frame, "push button", "Закрыть панель")
            atspi.do_action(x, "SetFocus")
            harness.wait_until(lambda: "focused" in atspi.states(x), TIMEOUT, "the focus on X")
            atspi.do_action(x, "Press")
            harness.wait_until(lambda: not atspi.showing(about) and "focused" not in atspi.states(x),
                               TIMEOUT, "the panel to close and give the focus back")
            # Back to the board, the one object focused: not the frame, which has the keys now.
            harness.wait_until(lambda: "focused" in atspi.states(self.board(frame)), TIMEOUT,
                               "the board to be focused again")
            self.assertNotIn("focused", atspi.states(atspi.fresh(frame)))
            self.wait_pixels(session, {PANEL_CORNER: BLACK, **grey}, "the panel gone")

            atspi.do_action(atspi.find(frame, "push button", "Свернуть"), "Press")
            harness.wait_until(lambda: session.wm_state(window) == "Iconic", TIMEOUT,
                               "the window to be minimised")
            session.activate(window)
            harness.wait_until(lambda: session.wm_state(window) == "Normal", TIMEOUT,
                               "the window to come back")

            atspi.do_action(atspi.find(frame, "push button", "Закрыть"), "Press")
            self.assertEqual(program.wait_exit(TIMEOUT), 0)

    def test_idle_program_is_quiet(self):
        with harness.XSession(WIDTH, HEIGHT) as session:
            _, _, frame = self.open(session)
            atspi.outline(frame)  # a screen reader has looked at everything once
            # Five seconds of a ticking board: the time is read when asked, never announced.
            events = self.bus.events(5)
            self.assertLessEqual(len(events), 5, events)


def main():
    atspi.run_on_own_session_bus()
    missing = atspi.missing_tools()
    if missing:
        harness.skip(f"no AT-SPI client here ({missing})")
    harness.main()


if __name__ == "__main__":
    main()
