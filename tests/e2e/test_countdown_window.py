"""End-to-end tests of the countdown window: a real Tikarol on Xvfb with openbox, its wall clock
faked by libfaketime.

    python3 test_countdown_window.py --program /path/to/Tikarol   (or TIKAROL_PROGRAM=...)
"""

import os
import re
import shutil
import signal
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support import checks, harness  # noqa: E402
from support.clock import DECEMBER_CLOCK, DECEMBER_TITLE  # noqa: E402
from support.layout import board_problems  # noqa: E402


JULY_CLOCK = "2026-07-15 10:20:30"
JULY_LEFT_AT_START = ((16 * 24 + 13) * 60 + 39) * 60 + 30  # 16d:13h:39m:30s: day 31 ends it
JULY_TITLE = re.compile(r"^16d:13h:39m:\d\ds$")
# 2026-12-31 20:00:00 UTC, and what is left of the year in some zones at that instant.
NEW_YEARS_EVE_INSTANT = 1798747200
LEFT_BY_ZONE = (("UTC", 4 * 3600), ("America/New_York", 9 * 3600),
                ("Asia/Kolkata", None))  # 01:30 on 1 January there: the program just ends

SCREENS = ((1280, 1024), (1024, 768))
TICK_TIMEOUT = 10  # generous: a loaded CI machine may start Qt slowly
EXIT_TIMEOUT = 10


class CountdownWindowTest(checks.CountdownChecks, harness.ProgramTest):
    clock = DECEMBER_CLOCK

    def test_window_fills_the_screen_and_counts_down(self):
        for width, height in SCREENS:
            with (self.subTest(screen=f"{width}x{height}"),
                  harness.XSession(width, height) as session):
                launched = time.monotonic()
                _, window = self.launch(session)
                titles = self.watch_titles(session, window, countdowns=3)
                self.assertCountsDown(titles, time.monotonic() - launched)

                self.assertCoversTheScreenUndecoratedAbove(session, window)
                self.assertShowsTheBoard(session)

    def test_both_names_carry_each_second(self):
        """WM_NAME, which older taskbars and tools read, says what _NET_WM_NAME says right
        after each tick, not the second before."""
        session = self.enterContext(harness.XSession(*SCREENS[0]))
        _, window = self.launch(session)
        seen, differing = set(), []
        name = re.compile(r'^(WM_NAME|_NET_WM_NAME)\([A-Z0-9_]+\) = "(.*)"$', re.M)

        def three_ticks():
            # One xprop reads both in one go; they can differ only between Qt's two writes.
            names = dict(name.findall(session.run("xprop", "-id", str(window), "WM_NAME",
                                                  "_NET_WM_NAME")))
            if DECEMBER_TITLE.match(names.get("_NET_WM_NAME", "")):
                seen.add(names["_NET_WM_NAME"])
                if names.get("WM_NAME") != names["_NET_WM_NAME"]:
                    differing.append(names)
            return len(seen) >= 4
        harness.wait_until(three_ticks, 4 * TICK_TIMEOUT, "three ticks", interval=0.1)
        self.assertLessEqual(len(differing), 1, differing)

    def test_minimised_window_keeps_counting_and_comes_back(self):
        width, height = SCREENS[0]
        session = self.enterContext(harness.XSession(width, height))
        program, window = self.launch(session)
        self.watch_titles(session, window, countdowns=1)

        session.minimize(window)
        harness.wait_until(lambda: session.wm_state(window) == "Iconic", TICK_TIMEOUT, "iconic")
        iconic_title = session.title(window)
        harness.wait_until(lambda: session.title(window) != iconic_title, 3, "a tick while iconic")
        self.assertRegex(session.title(window), DECEMBER_TITLE)
        self.assertEqual(session.wm_state(window), "Iconic")

        session.activate(window)
        harness.wait_until(lambda: session.wm_state(window) == "Normal"
                           and session.window_info(window).get("Map State") == "IsViewable",
                           TICK_TIMEOUT, "the window to be mapped again")
        self.assertEqual(session.geometry(window), (0, 0, width, height))
        self.assertIn("_NET_WM_STATE_ABOVE", session.net_wm_state(window))
        harness.wait_until(lambda: not board_problems(session.screenshot(), width, height),
                           TICK_TIMEOUT, "the board to be drawn again")
        self.assertTrue(program.running())

    def test_close_request_ends_with_exit_code_zero(self):
        def alt_f4(session, window):
            # openbox's Alt+F4 closes the focused window.
            harness.wait_until(lambda: session.active_window() == window, TICK_TIMEOUT, "focus")
            session.key("alt+F4")

        session = self.enterContext(harness.XSession(*SCREENS[0]))
        for how, close in (("wmctrl -ic", lambda s, w: s.request_close(w)), ("Alt+F4", alt_f4)):
            with self.subTest(how):
                program, window = self.launch(session)
                self.watch_titles(session, window, countdowns=1)
                close(session, window)
                self.assertEqual(program.wait_exit(EXIT_TIMEOUT), 0, program.log())

    def test_termination_signals_end_with_exit_code_zero(self):
        session = self.enterContext(harness.XSession(*SCREENS[0]))
        for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signum.name):
                program, window = self.launch(session)
                self.watch_titles(session, window, countdowns=1)  # in the event loop by now
                program.send_signal(signum)
                self.assertEqual(program.wait_exit(EXIT_TIMEOUT), 0, program.log())

    def test_time_zone_of_each_run_gives_its_local_count(self):
        session = self.enterContext(harness.XSession(*SCREENS[0]))
        for zone, left in LEFT_BY_ZONE:
            with self.subTest(zone):
                launched = time.monotonic()
                program = session.launch(self.program_path, NEW_YEARS_EVE_INSTANT, zone)
                if left is None:
                    self.assertEqual(program.wait_exit(TICK_TIMEOUT), 0, program.log())
                    continue
                window = session.find_window(program.pid)
                pattern = re.compile(rf"^0d:{(left - 1) // 3600:02}h:59m:\d\ds$")
                titles = self.watch_titles(session, window, 2, pattern)
                self.assertCountsDown(titles, time.monotonic() - launched, pattern, left)
                program.send_signal(signal.SIGTERM)
                self.assertEqual(program.wait_exit(EXIT_TIMEOUT), 0, program.log())

    def test_initial_title_shown_as_it_stands(self):
        # Qt would take "[*]" for its mark of unsaved changes and drop it.
        session = self.enterContext(harness.XSession(*SCREENS[0]))
        for name, title in (("Tik[*]arol", "Tik[*]arol"), ("AB[*][*]CD.bin", "Ab[*][*]cd")):
            with self.subTest(name):
                path = os.path.join(session.workdir, name)
                shutil.copy(self.program_path, path)
                program = session.launch(path, DECEMBER_CLOCK)
                window = session.find_window(program.pid)
                titles = self.watch_titles(session, window, countdowns=1)
                self.assertEqual(titles[0], title)
                program.send_signal(signal.SIGTERM)
                self.assertEqual(program.wait_exit(EXIT_TIMEOUT), 0, program.log())

    def test_before_december_ends_after_first_tick(self):
        session = self.enterContext(harness.XSession(*SCREENS[0]))
        launched = time.monotonic()
        program = session.launch(self.program_path, JULY_CLOCK)
        titles = []
        ended_after = []

        def ended():
            # Collect titles on the way; the window may well be gone before we see one.
            for window in session.windows_of(program.pid):
                title = session.title(window)
                if title and (not titles or titles[-1] != title):
                    titles.append(title)
            if program.running():
                return False
            ended_after.append(time.monotonic() - launched)
            return True

        harness.wait_until(ended, TICK_TIMEOUT, "the program to end by itself")
        self.assertEqual(program.wait_exit(EXIT_TIMEOUT), 0, program.log())
        # The tick timer runs on the real monotonic clock: a second at the least.
        self.assertGreaterEqual(ended_after[0], 1.0, "ended before its first tick")
        countdowns = [t for t in titles if t != "Tikarol"]
        self.assertLessEqual(len(countdowns), 1, f"it ticked more than once: {titles}")
        if countdowns:  # the window is often gone before we see its countdown
            self.assertCountsDown(titles, time.monotonic() - launched, JULY_TITLE,
                                  JULY_LEFT_AT_START)


if __name__ == "__main__":
    harness.main()
