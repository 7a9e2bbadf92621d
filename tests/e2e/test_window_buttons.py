"""End-to-end tests of the window buttons: a real Tikarol on Xvfb with openbox, driven by xdotool.

    python3 test_window_buttons.py --program /path/to/Tikarol   (or TIKAROL_PROGRAM=...)
"""

import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support import checks, harness  # noqa: E402
from support.clock import DECEMBER_TITLE  # noqa: E402
from support.layout import (BUTTON_BACKGROUND, BUTTON_BOTTOM, BUTTON_GREEN,  # noqa: E402
                            BUTTON_GREY, BUTTON_LEFTS, BUTTON_TOP, HAND_NAMES)


SCREENS = ((1280, 1024), (1024, 768))
TIMEOUT = 10


class WindowButtonsTest(checks.ButtonChecks, harness.ProgramTest):
    def test_buttons_light_under_the_mouse(self):
        for width, height in SCREENS:
            with self.subTest(screen=f"{width}x{height}"), harness.XSession(width, height) as session:
                program, _ = self.start(session)
                self.wait_colours(session, {b: BUTTON_GREY for b in BUTTON_LEFTS})
                session.mouse_move(width - BUTTON_BACKGROUND["gap after minimise"], 30)
                arrow = session.cursor()
                hands = set()
                for button, left in BUTTON_LEFTS.items():
                    # Both ends of the box light it, the unpainted 33rd column too.
                    for x in (width - left, width - left + 16, width - left + 32):
                        session.mouse_move(x, BUTTON_BOTTOM)
                        self.wait_colours(session, {button: BUTTON_GREEN})
                        hands.add(session.cursor())
                        session.mouse_move(width - BUTTON_BACKGROUND["gap after minimise"], 30)
                        self.wait_colours(session, {b: BUTTON_GREY for b in BUTTON_LEFTS})
                        self.assertEqual(session.cursor(), arrow)
                # One cursor over every box, not the arrow; named a hand where a theme names it.
                self.assertEqual(len(hands), 1)
                hand = hands.pop()
                self.assertNotEqual(hand[1], arrow[1])
                if hand[0]:
                    self.assertIn(hand[0], HAND_NAMES)
                    self.assertEqual(arrow[0], "left_ptr")
                for where, offset in BUTTON_BACKGROUND.items():
                    session.mouse_move(width - BUTTON_LEFTS["about"] + 5, BUTTON_TOP + 5)
                    self.wait_colours(session, {"about": BUTTON_GREEN})
                    session.mouse_move(width - offset, 30)
                    self.wait_colours(session, {b: BUTTON_GREY for b in BUTTON_LEFTS})
                self.assertTrue(program.running())

    def test_right_and_middle_buttons_held_do_not_hold_the_mouse(self):
        with harness.XSession(1280, 1024) as session:
            program, _ = self.start(session)
            width = session.width
            # The shapes with no button held, read once the button's colour shows the move seen.
            session.mouse_move(width - BUTTON_LEFTS["about"] + 10, 30)
            self.wait_colours(session, {"about": BUTTON_GREEN})
            hand = session.cursor()
            session.mouse_move(width - BUTTON_BACKGROUND["left margin"], 30)
            self.wait_colours(session, {b: BUTTON_GREY for b in BUTTON_LEFTS})
            arrow = session.cursor()
            self.assertNotEqual(hand, arrow)
            for button in (3, 2):
                with self.subTest(button=button):
                    session.mouse_move(width - BUTTON_BACKGROUND["left margin"], 30)
                    session.xdotool("mousedown", str(button))
                    # Held from the background: a grey button still lights when entered ...
                    session.mouse_move(width - BUTTON_LEFTS["close"] + 10, 30)
                    session.mouse_move(width - BUTTON_LEFTS["close"] + 12, 32)
                    self.wait_colours(session, {"close": BUTTON_GREEN})
                    harness.wait_until(lambda: session.cursor() == hand, TIMEOUT, "the hand")
                    # ... and held from a lit one, the background still restores it.
                    session.mouse_move(width - BUTTON_BACKGROUND["gap after minimise"], 30)
                    self.wait_colours(session, {b: BUTTON_GREY for b in BUTTON_LEFTS})
                    harness.wait_until(lambda: session.cursor() == arrow, TIMEOUT, "the arrow")
                    session.xdotool("mouseup", str(button))
            self.assertTrue(program.running())

    def test_click_on_lit_close_ends_with_zero(self):
        with harness.XSession(1280, 1024) as session:
            program, _ = self.start(session)
            session.mouse_move(1280 - BUTTON_LEFTS["close"] + 10, 30)
            self.wait_colours(session, {"close": BUTTON_GREEN})
            session.click()
            self.assertEqual(program.wait_exit(TIMEOUT), 0)

    def test_click_on_lit_minimise_minimises_and_comes_back_grey(self):
        with harness.XSession(1280, 1024) as session:
            program, window = self.start(session)
            # Light about too: it must come back as it was left. Seen lit before the next move:
            # Qt takes two moves queued together for the last one alone.
            session.mouse_move(1280 - BUTTON_LEFTS["about"] + 10, 30)
            self.wait_colours(session, {"about": BUTTON_GREEN})
            session.mouse_move(1280 - BUTTON_LEFTS["minimise"] + 10, 30)
            self.wait_colours(session, {"about": BUTTON_GREEN, "minimise": BUTTON_GREEN})
            session.click()
            harness.wait_until(lambda: session.wm_state(window) == "Iconic", TIMEOUT, "Iconic")
            first = harness.wait_until(lambda: DECEMBER_TITLE.match(session.title(window) or ""),
                                       TIMEOUT, "a countdown title").group(0)
            harness.wait_until(lambda: (session.title(window) or first) != first, TIMEOUT,
                               "the title to count while minimised")
            session.mouse_move(600, 600)
            session.activate(window)
            harness.wait_until(lambda: session.wm_state(window) == "Normal", TIMEOUT, "Normal")
            self.assertEqual(session.geometry(window), (0, 0, 1280, 1024))
            self.wait_colours(session, {"minimise": BUTTON_GREY, "about": BUTTON_GREEN,
                                        "close": BUTTON_GREY})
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
                    session.mouse_move(1280 - BUTTON_LEFTS["minimise"] + 10 + 5 * cycle, 30)
                    self.wait_colours(session, {"minimise": BUTTON_GREEN})
                    session.click()
                    reach("Iconic")
                    session.mouse_move(600, 600)
                    session.activate(window)
                    reach("Normal")
            self.assertTrue(program.running())


if __name__ == "__main__":
    harness.main()
