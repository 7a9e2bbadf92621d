"""End-to-end tests of the Windows build's window under Wine on Xvfb with openbox, with the checks
of the Linux end-to-end tests: the window, the board, the buttons, the about panel and every way
of ending the program.

    python3 test_windows_window.py --kit build-windows --tools DIR --prefix DIR
"""

import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support import checks, harness, layout, wine, xserver  # noqa: E402
from support.clock import DECEMBER_CLOCK, DECEMBER_TITLE  # noqa: E402

TIMEOUT = 10
WIDTH, HEIGHT = 1280, 1024
SW_SHOWNORMAL = 1


# The same checks as on Linux, on the session of the class.
class WindowsWindowTest(checks.CountdownChecks, checks.ButtonChecks, checks.AboutPanelChecks,
                        wine.WineTest):
    screen = (WIDTH, HEIGHT)
    clock = DECEMBER_CLOCK

    def test_window_covers_the_screen_above_undecorated_and_counts(self):
        session = self.session
        launched = time.monotonic()
        program, window = self.launch()
        titles = self.watch_titles(session, window, countdowns=3)
        self.assertCountsDown(titles, time.monotonic() - launched)

        self.assertCoversTheScreenUndecoratedAbove(session, window)
        seen = session.program_windows()
        self.assertEqual([(w["iconic"], w["zoomed"], w["topmost"], w["rect"]) for w in seen],
                         [(False, False, True, (0, 0, WIDTH, HEIGHT))],
                         "one window, one taskbar entry")
        self.assertShowsTheBoard(session)
        session.request_close(window)
        self.assertEndsCleanly(program)

    def test_buttons_light_under_the_mouse_and_work(self):
        session = self.session
        program, window = self.start()
        grey = {b: layout.BUTTON_GREY for b in layout.BUTTON_LEFTS}
        self.wait_colours(session, grey)
        session.mouse_move(WIDTH - layout.BUTTON_BACKGROUND["gap after minimise"], 30)
        arrow, hands = session.cursor(), set()
        for button, left in layout.BUTTON_LEFTS.items():
            with self.subTest(hover=button):
                for x in (WIDTH - left, WIDTH - left + 32):
                    session.mouse_move(x, layout.BUTTON_BOTTOM)
                    self.wait_colours(session, {button: layout.BUTTON_GREEN})
                    hands.add(session.cursor())
                    session.mouse_move(WIDTH - layout.BUTTON_BACKGROUND["gap after minimise"], 30)
                    self.wait_colours(session, grey)
        # One cursor over every box, not the arrow; Wine names the Windows hand as X's hand2
        # where a cursor theme names cursors.
        self.assertEqual(len(hands), 1)
        hand = hands.pop()
        self.assertNotEqual(hand[1], arrow[1])
        if hand[0]:
            self.assertIn(hand[0], layout.HAND_NAMES)

        with self.subTest("about"):
            self.assertFalse(self.panel_shown(session))
            self.open_panel(session)
            session.key("Return")
            harness.wait_until(lambda: not self.panel_shown(session), TIMEOUT,
                               "the panel to close")

        with self.subTest("minimise"):
            self.click_button(session, "minimise")
            harness.wait_until(lambda: session.wm_state(window) == "Iconic", TIMEOUT, "Iconic")
            iconic_title = session.title(window)
            harness.wait_until(lambda: session.title(window) != iconic_title, 3,
                               "a tick while minimised")
            self.assertRegex(session.title(window), DECEMBER_TITLE)
            session.mouse_move(600, 600)
            session.activate(window)
            harness.wait_until(lambda: session.wm_state(window) == "Normal", TIMEOUT, "Normal")
            self.assertEqual(session.geometry(window), (0, 0, WIDTH, HEIGHT))
            self.assertIn("_NET_WM_STATE_ABOVE", session.net_wm_state(window))
            harness.wait_until(
                lambda: not layout.board_problems(session.screenshot(), WIDTH, HEIGHT),
                TIMEOUT, "the board to be drawn again")

        with self.subTest("close"):
            self.click_button(session, "close")
            self.assertEndsCleanly(program)

    def test_close_requests_and_logoff_end_with_exit_code_zero(self):
        session = self.session

        def alt_f4(window):
            harness.wait_until(lambda: session.active_window() == window, TIMEOUT, "focus")
            session.key("alt+F4")

        def log_off(window):
            # Wine's logoff: WM_QUERYENDSESSION, then WM_ENDSESSION, to every top-level window;
            # as Windows does, it then ends a process that is still there (with exit code 0).
            result = subprocess.run(["wineboot", "--end-session"], env=session.env,
                                    capture_output=True, timeout=wine.WINE_TIMEOUT)
            self.assertEqual(result.returncode, 0, "the program refused the logoff")

        # The exit code as Windows reports it, through launch.exe: a process ended by the desktop
        # may leave Wine's host process killed by a signal.
        for how, request, show in (("close request", session.request_close, None),
                                   ("Alt+F4", alt_f4, None),
                                   ("logoff", log_off, SW_SHOWNORMAL)):
            with self.subTest(how):
                program, window = self.launch(show=show)
                self.watch_titles(session, window, countdowns=1)
                request(window)
                self.assertEndsCleanly(program)

        with self.subTest("close request while minimised"):
            program, window = self.launch()
            self.watch_titles(session, window, countdowns=1)
            session.minimize(window)
            harness.wait_until(lambda: session.wm_state(window) == "Iconic", TIMEOUT, "Iconic")
            session.request_close(window)
            shown = []

            def ended():
                shown.append(session.window_info(window).get("Map State") == "IsViewable")
                return not program.running()
            harness.wait_until(ended, TIMEOUT, "the program to end", interval=0.02)
            self.assertNotIn(True, shown, "the window was shown again")
            self.assertEndsCleanly(program)

    def test_toolkit_takes_no_options_from_the_command_line(self):
        session = self.session
        stylesheet = os.path.join(session.workdir, "red.qss")
        with open(stylesheet, "w") as f:
            f.write(checks.STYLESHEET)
        program, window = self.start()
        reference = checks.steady_headline(session)
        session.request_close(window)
        self.assertEndsCleanly(program)
        for options in (("-reverse",), ("-platform", "offscreen"),
                        ("-stylesheet", wine.windows_path(stylesheet))):
            with self.subTest(" ".join(options)):
                program, window = self.start(args=options)
                harness.wait_until(
                    lambda: layout.headline(session.screenshot()) == reference, TIMEOUT,
                    "the headline as without options")
                self.assertShowsTheBoard(session)
                session.request_close(window)
                self.assertEndsCleanly(program)

    def test_failed_start_ends_with_exit_code_one(self):
        # Qt shows its own box first; once it is closed, the program ends with 1, not in an abort.
        program, box = self.launch(env={"WINEQT_QPA_PLATFORM": "nosuch"})
        harness.wait_until(lambda: self.session.active_window() == box, TIMEOUT, "the box focused")
        self.session.key("Return")
        self.assertEqual(program.wait_exit(TIMEOUT), 1, program.log())
        self.assertIn('QT_QPA_PLATFORM называет "nosuch"', program.log())
        harness.wait_until(lambda: not self.session.left_behind(), TIMEOUT, "nothing left")


class WindowsSmallScreenTest(checks.CountdownChecks, wine.WineTest):
    """The window follows the screen Windows reports."""

    screen = (1024, 768)
    clock = DECEMBER_CLOCK

    def test_window_covers_a_smaller_screen_with_the_board_centred(self):
        program, window = self.start()
        self.watch_titles(self.session, window, countdowns=1)
        self.assertCoversTheScreenUndecoratedAbove(self.session, window)
        self.assertShowsTheBoard(self.session)
        self.session.request_close(window)
        self.assertEndsCleanly(program)


class WindowsDisplayTest(wine.WineTest):
    """The displays change under the running program, as Windows tells it."""

    screen = (1920, 1080)
    clock = DECEMBER_CLOCK

    def assertLaidOutFor(self, window, rect, what):
        """The window over rect as Windows and the X server see it, laid out for its size: the
        board, the buttons and nothing else, so no scroll bar."""
        session = self.session
        harness.wait_until(lambda: [w["rect"] for w in session.program_windows()] == [rect],
                           TIMEOUT, f"the window at {rect} {what} "
                           f"(it lies at {[w['rect'] for w in session.program_windows()]})")
        harness.wait_until(lambda: session.geometry(window) == rect, TIMEOUT,
                           f"the X window at {rect} {what}")
        width, height = rect[2:]
        last = []

        def drawn():
            last[:] = [session.screenshot().crop(0, 0, width, height)]
            return not (layout.board_problems(last[0], width, height)
                        + layout.button_problems(last[0], width, height))
        try:
            harness.wait_until(drawn, TIMEOUT, f"the board {what}")
        except TimeoutError:
            self.fail(f"{what}: " + "; ".join((layout.board_problems(last[0], width, height)
                                              + layout.button_problems(last[0], width,
                                                                       height))[:4]))

    def test_display_changes_cover_the_screen_again(self):
        # Wine tells a running program nothing of a change made on the X server (a mode set with
        # xrandr, the output switched off and on): its windows are moved, no WM_DISPLAYCHANGE
        # comes and Qt's screens keep their size. So each change is made as Windows makes it: a
        # resolution through the display settings, which Wine passes on to the X server and tells
        # the windows of; a lid closed and opened by the move that it leaves (Wine's own after
        # xrandr's off and on) and the WM_DISPLAYCHANGE that Windows then sends; the work area
        # through SPI_SETWORKAREA. Wine 8.0 changes no monitor's pixels per inch.
        session = self.session
        xserver.add_output_mode(session.env, 1366, 768)  # for Wine to offer
        program, window = self.start()
        hwnd = session.program_windows()[0]["hwnd"]
        full, dipped = (0, 0, *self.screen), (0, 0, 1366, 768)
        self.assertLaidOutFor(window, full, "at the start")
        steps = (
            ("with the resolution dipped", [("display", "mode", "1366", "768")], dipped),
            ("with the resolution back", [("display", "mode", *map(str, self.screen))], full),
            ("after a lid closed and opened",
             [("window", "move", hex(hwnd), "-1728", "-972", *map(str, self.screen)),
              ("display", "announce")], full),
            ("after the work area changed",
             [("window", "move", hex(hwnd), *map(str, dipped)),
              ("display", "workarea", "0", "0", "1920", "1040")], full),
        )
        for what, commands, rect in steps:
            with self.subTest(what):
                for command in commands:
                    session.tool(*command)
                self.assertLaidOutFor(window, rect, what)
        session.request_close(window)
        self.assertEndsCleanly(program)


if __name__ == "__main__":
    wine.main()
