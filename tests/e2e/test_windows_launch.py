"""End-to-end tests of the Windows build started the way a shortcut starts it: with a show command
in its start-up information (launch.exe: CreateProcessW with STARTF_USESHOWWINDOW), under Wine on
Xvfb with openbox.

    python3 test_windows_launch.py --kit build-windows --tools DIR --prefix DIR
"""

import os
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support import checks, harness, wine  # noqa: E402
from support.clock import DECEMBER_CLOCK, DECEMBER_TITLE  # noqa: E402
from support.layout import board_problems  # noqa: E402

TIMEOUT = 10
WIDTH, HEIGHT = 1280, 1024
SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED, SW_SHOWMINNOACTIVE = 1, 2, 3, 7
NOVEMBER_CLOCK = "2026-11-20 10:20:30"


class WindowsLaunchTest(checks.CountdownChecks, wine.WineTest):
    screen = (WIDTH, HEIGHT)
    clock = DECEMBER_CLOCK

    def viewable(self, window):
        return self.session.window_info(window).get("Map State") == "IsViewable"

    def one_window(self):
        """The program's one visible window, as Windows sees it."""
        windows = self.session.program_windows()
        self.assertEqual(len(windows), 1, f"one visible window, one taskbar entry: {windows}")
        return windows[0]

    def assertOverTheScreen(self, window, zoomed):
        """The window shown over the whole screen, on top and in front, with the board drawn."""
        session = self.session
        harness.wait_until(lambda: self.viewable(window)
                           and session.geometry(window) == (0, 0, WIDTH, HEIGHT), TIMEOUT,
                           "the window to cover the screen")
        seen = self.one_window()
        self.assertEqual((seen["iconic"], seen["zoomed"], seen["topmost"], seen["foreground"],
                          seen["rect"]), (False, zoomed, True, True, (0, 0, WIDTH, HEIGHT)))
        self.assertIn("_NET_WM_STATE_ABOVE", session.net_wm_state(window))
        harness.wait_until(
            lambda: not board_problems(session.screenshot(), WIDTH, HEIGHT), TIMEOUT,
            "the board in place")

    def test_minimised_without_activation_counts_and_shows_at_first_restore(self):
        session = self.session
        program = session.launch(self.kit.program, self.clock, show=SW_SHOWMINNOACTIVE)
        # Wine leaves a minimised window that was never active to itself (a small title strip at
        # the bottom left), not to the window manager: what the taskbar would show is read on
        # the Windows side, and the X side must show nothing of the window.
        titles, shown = [], []

        def counting_minimised():
            shown.extend(w for w in session.windows_of() if self.viewable(w))
            if not session.program_windows():
                return False  # not yet created
            window = self.one_window()
            self.assertTrue(window["iconic"] and not window["foreground"], window)
            if not titles or titles[-1] != window["title"]:
                titles.append(window["title"])
            return len([t for t in titles if DECEMBER_TITLE.match(t)]) >= 3
        harness.wait_until(counting_minimised, 2 * TIMEOUT, "a countdown on the minimised entry")
        self.assertEqual(shown, [], "the window was shown")
        self.assertCountsDown(titles, TIMEOUT * 2)

        # The first restore shows the window, laid over the whole screen only then.
        session.restore(self.one_window()["hwnd"])
        window = harness.wait_until(session.windows_of, TIMEOUT, "the window to be shown")[0]
        self.assertOverTheScreen(window, zoomed=False)
        session.request_close(window)
        self.assertEndsCleanly(program)

    def test_minimised_in_november_ends_without_showing_the_window(self):
        session = self.session
        launched = time.monotonic()
        program = session.launch(self.kit.program, NOVEMBER_CLOCK, show=SW_SHOWMINNOACTIVE)
        seen, shown = set(), []

        def ended():
            for window in session.windows_of():
                seen.add(window)
                if self.viewable(window):
                    shown.append(window)
            return not program.running()
        harness.wait_until(ended, TIMEOUT, "the program to end by itself", interval=0.02)
        self.assertEqual(program.wait_exit(TIMEOUT), 0, program.log())
        self.assertGreaterEqual(time.monotonic() - launched, 1.0, "ended before its first tick")
        self.assertEqual(shown, [], f"shown while ending; windows seen: {sorted(seen)}")
        harness.wait_until(lambda: not session.left_behind(), TIMEOUT, "nothing left")

    def test_other_show_commands_start_over_the_screen(self):
        session = self.session
        # Minimised with activation starts shown; maximised is a maximised window over the
        # screen (which Wine tells the window manager as full screen, having no frame to show).
        for show, zoomed in ((None, False), (SW_SHOWNORMAL, False), (SW_SHOWMINIMIZED, False),
                             (SW_SHOWMAXIMIZED, True)):
            with self.subTest(show=show):
                program, window = self.launch(show=show)
                self.watch_titles(session, window, countdowns=1)
                self.assertOverTheScreen(window, zoomed)
                session.request_close(window)
                self.assertEndsCleanly(program)


if __name__ == "__main__":
    wine.main()
