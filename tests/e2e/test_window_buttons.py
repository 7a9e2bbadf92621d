"""End-to-end tests of the window buttons: a real Tikarol on Xvfb with openbox, driven by xdotool.

    python3 test_window_buttons.py --program /path/to/Tikarol   (or TIKAROL_PROGRAM=...)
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

GREY, GREEN = (192, 192, 192), (0, 255, 0)
TOP, BOTTOM = 16, 48
# The left edge of each button's 33-pixel box, from the screen's right edge W.
BOXES = {"about": 171, "minimise": 115, "close": 59}
# Points on the button panel's background, from W: the margin left of about, the two gaps.
BACKGROUND = {"left margin": 180, "gap after about": 127, "gap after minimise": 71}
HAND_NAMES = {"pointer", "hand2", "pointing_hand", "hand1"}


class WindowButtonsTest(harness.ProgramTest):
    def colour(self, session, button):
        """The colour of a button's frame at its top left corner."""
        return session.screenshot().pixel(session.width - BOXES[button], TOP)

    def wait_colours(self, session, expected):
        def matches():
            shot = session.screenshot()
            return all(shot.pixel(session.width - BOXES[b], TOP) == c for b, c in expected.items())
        harness.wait_until(matches, TIMEOUT, f"buttons coloured {expected}")

    def test_buttons_light_under_the_mouse(self):
        for width, height in SCREENS:
            with self.subTest(screen=f"{width}x{height}"), harness.XSession(width, height) as session:
                program, _ = self.start(session)
                self.wait_colours(session, {b: GREY for b in BOXES})
                session.mouse_move(width - BACKGROUND["gap after minimise"], 30)
                arrow = session.cursor()
                hands = set()
                for button, left in BOXES.items():
                    # Both ends of the box light it, the unpainted 33rd column too.
                    for x in (width - left, width - left + 16, width - left + 32):
                        session.mouse_move(x, BOTTOM)
                        self.wait_colours(session, {button: GREEN})
                        hands.add(session.cursor())
                        session.mouse_move(width - BACKGROUND["gap after minimise"], 30)
                        self.wait_colours(session, {b: GREY for b in BOXES})
                        self.assertEqual(session.cursor(), arrow)
                # One cursor over every box, not the arrow; named a hand where a theme names it.
                self.assertEqual(len(hands), 1)
                hand = hands.pop()
                self.assertNotEqual(hand[1], arrow[1])
                if hand[0]:
                    self.assertIn(hand[0], HAND_NAMES)
                    self.assertEqual(arrow[0], "left_ptr")
                for where, offset in BACKGROUND.items():
                    session.mouse_move(width - BOXES["about"] + 5, TOP + 5)
                    self.wait_colours(session, {"about": GREEN})
                    session.mouse_move(width - offset, 30)
                    self.wait_colours(session, {b: GREY for b in BOXES})
                self.assertTrue(program.running())

    def test_right_and_middle_buttons_held_do_not_hold_the_mouse(self):
        with harness.XSession(1280, 1024) as session:
            program, _ = self.start(session)
            width = session.width
            # The shapes with no button held, read once the button's colour shows the move seen.
            session.mouse_move(width - BOXES["about"] + 10, 30)
            self.wait_colours(session, {"about": GREEN})
            hand = session.cursor()
            session.mouse_move(width - BACKGROUND["left margin"], 30)
            self.wait_colours(session, {b: GREY for b in BOXES})
            arrow = session.cursor()
            self.assertNotEqual(hand, arrow)
            for button in (3, 2):
                with self.subTest(button=button):
                    session.mouse_move(width - BACKGROUND["left margin"], 30)
                    session.xdotool("mousedown", str(button))
                    # Held from the background: a grey button still lights when entered ...
                    session.mouse_move(width - BOXES["close"] + 10, 30)
                    session.mouse_move(width - BOXES["close"] + 12, 32)
                    self.wait_colours(session, {"close": GREEN})
                    harness.wait_until(lambda: session.cursor() == hand, TIMEOUT, "the hand")
                    # ... and held from a lit one, the background still restores it.
                    session.mouse_move(width - BACKGROUND["gap after minimise"], 30)
                    self.wait_colours(session, {b: GREY for b in BOXES})
                    harness.wait_until(lambda: session.cursor() == arrow, TIMEOUT, "the arrow")
                    session.xdotool("mouseup", str(button))
            self.assertTrue(program.running())

    def test_click_on_lit_close_ends_with_zero(self):
        with harness.XSession(1280, 1024) as session:
            program, _ = self.start(session)
            session.mouse_move(1280 - BOXES["close"] + 10, 30)
            self.wait_colours(session, {"close": GREEN})
            session.click()
            self.assertEqual(program.wait_exit(TIMEOUT), 0)

    def test_click_on_lit_minimise_minimises_and_comes_back_grey(self):
        with harness.XSession(1280, 1024) as session:
            program, window = self.start(session)
            # Light about too: it must come back as it was left. Seen lit before the next move:
            # Qt takes two moves queued together for the last one alone.
            session.mouse_move(1280 - BOXES["about"] + 10, 30)
            self.wait_colours(session, {"about": GREEN})
            session.mouse_move(1280 - BOXES["minimise"] + 10, 30)
            self.wait_colours(session, {"about": GREEN, "minimise": GREEN})
            session.click()
            harness.wait_until(lambda: session.wm_state(window) == "Iconic", TIMEOUT, "Iconic")
            first = harness.wait_until(lambda: COUNTDOWN.match(session.title(window) or ""),
                                       TIMEOUT, "a countdown title").group(0)
            harness.wait_until(lambda: (session.title(window) or first) != first, TIMEOUT,
                               "the title to count while minimised")
            session.mouse_move(600, 600)
            session.activate(window)
            harness.wait_until(lambda: session.wm_state(window) == "Normal", TIMEOUT, "Normal")
            self.assertEqual(session.geometry(window), (0, 0, 1280, 1024))
            self.wait_colours(session, {"minimise": GREY, "about": GREEN, "close": GREY})
            self.assertTrue(program.running())

    def test_minimise_button_follows_what_the_window_manager_did(self):
        # The window manager minimises and restores the window behind the program's back (as a
        # taskbar does); the program must know each time, or its button would think the window
        # minimised already and do nothing.
        with harness.XSession(1280, 1024) as session:
            program, window = self.start(session)

            def reach(state):
                harness.wait_until(lambda: session.wm_state(window) == state, TIMEOUT, state)

            for cycle in range(2):
                with self.subTest(cycle=cycle):
                    session.minimize(window)
                    reach("Iconic")
                    session.mouse_move(600, 600)
                    session.activate(window)
                    reach("Normal")
                    # Not where the last click was: Qt takes a move to the point it last saw the
                    # pointer at, before the window went, for no move at all.
                    session.mouse_move(1280 - BOXES["minimise"] + 10 + 5 * cycle, 30)
                    self.wait_colours(session, {"minimise": GREEN})
                    session.click()
                    reach("Iconic")
                    session.mouse_move(600, 600)
                    session.activate(window)
                    reach("Normal")
            self.assertTrue(program.running())


if __name__ == "__main__":
    harness.main()
