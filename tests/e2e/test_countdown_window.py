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
from support import harness  # noqa: E402


DECEMBER_CLOCK = "2026-12-05 14:07:09"
DECEMBER_LEFT_AT_START = ((26 * 24 + 9) * 60 + 52) * 60 + 51  # 26d:09h:52m:51s
DECEMBER_TITLE = re.compile(r"^26d:09h:5[12]m:\d\ds$")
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

BLACK, WHITE, GREY, AQUA = (0, 0, 0), (255, 255, 255), (128, 128, 128), (0, 255, 255)

PANEL_WIDTH, PANEL_HEIGHT = 1009, 297
# The LED displays' left edges inside the board; all are 209 x 217 at top 24.
DISPLAY_LEFTS = {"Days": 16, "Hours": 272, "Minutes": 528, "Seconds": 784}
DISPLAY_TOP, DISPLAY_WIDTH, DISPLAY_HEIGHT = 24, 209, 217
CELL_COLUMNS = ((2, 103), (106, 207))  # display-relative, inclusive
CELL_ROWS = (2, 214)
HEADLINE = (8, 16, 449, 52)  # left, top, right, bottom
BELOW_HEADLINE = 80  # also below the window buttons at the top right


def seconds_left(title):
    days, hours, minutes, seconds = map(int, re.findall(r"\d+", title))
    return ((days * 24 + hours) * 60 + minutes) * 60 + seconds


def seconds_units_cell(shot, width, height):
    """The pixels of the Seconds display's right cell, which changes on every tick."""
    left, top = board_origin(width, height)
    x, y = left + DISPLAY_LEFTS["Seconds"], top + DISPLAY_TOP
    (first, last), (top_row, bottom_row) = CELL_COLUMNS[1], CELL_ROWS
    return [shot.pixel(x + i, y + j) for j in range(top_row, bottom_row + 1)
            for i in range(first, last + 1)]


def board_origin(width, height):
    # The program centres with C++ integer division, which truncates toward zero.
    return int((width - PANEL_WIDTH) / 2), int((height - PANEL_HEIGHT) / 2)


def board_problems(shot, width, height):
    """What is wrong with the headline and the board in a screenshot; empty when all is well."""
    left, top = board_origin(width, height)
    right, bottom = left + PANEL_WIDTH - 1, top + PANEL_HEIGHT - 1
    problems = []

    def expect(what, rect, rule, colour):
        found = shot.colours(*rect)
        holds = {"only": found == {colour}, "has": colour in found, "lacks": colour not in found}
        if not holds[rule]:
            problems.append(f"{what} {rect}: wanted {rule} {colour}, found {sorted(found)[:6]}")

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


class CountdownWindowTest(harness.ProgramTest):
    clock = DECEMBER_CLOCK

    def watch_titles(self, session, window, countdowns, pattern=DECEMBER_TITLE):
        """Distinct titles in the order seen, until that many were countdowns."""
        seen = []

        def enough():
            title = session.title(window)
            if title is not None and (not seen or seen[-1] != title):
                seen.append(title)
            return sum(bool(pattern.match(t)) for t in seen) >= countdowns

        harness.wait_until(enough, TICK_TIMEOUT + countdowns, f"{countdowns} countdown titles")
        return seen

    def assertCountsDown(self, titles, seconds_since_launch, pattern=DECEMBER_TITLE,
                         left_at_start=DECEMBER_LEFT_AT_START):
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

    def assertCoversTheScreenUndecoratedAbove(self, session, window):
        self.assertEqual(session.geometry(window), (0, 0, session.width, session.height))
        self.assertIn("_NET_WM_STATE_ABOVE", session.net_wm_state(window))
        self.assertEqual(session.cardinals(window, "_NET_FRAME_EXTENTS"), (0, 0, 0, 0))
        # flags, functions, decorations, ...
        hints = session.cardinals(window, "_MOTIF_WM_HINTS")
        self.assertTrue(len(hints) >= 3 and hints[0] & 2 and hints[2] == 0,
                        f"_MOTIF_WM_HINTS {hints} should ask for no decorations")

    def assertShowsTheBoard(self, session):
        """The board as drawn, and its Seconds display changing."""
        width, height = session.width, session.height
        shot = session.screenshot()
        problems = board_problems(shot, width, height)
        self.assertEqual(problems, [], "\n".join(problems))
        shown = seconds_units_cell(shot, width, height)
        harness.wait_until(
            lambda: seconds_units_cell(session.screenshot(), width, height) != shown,
            3, "the Seconds display to change")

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
