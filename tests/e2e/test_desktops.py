"""The window on one real desktop, started once: it covers the screen, full screen and above,
stays above a window opened later, minimises by its own button into the taskbar entry, which
counts and brings it back, as an activation does too, and ends on the desktop's close with exit
code 0. Started again, it follows the primary monitor as it changes, and keeps its states when
another window manager takes over.

    python3 test_desktops.py --desktop icewm --program /path/to/Tikarol [--artifacts DIR]

The desktops are those of tests/support/desktops.py. One missing on this machine gives exit code 77
(skipped) with the reason.
"""

import os
import shutil
import signal
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support import harness  # noqa: E402
from support import bus, clock, desktops, taskbar, wayland, xdesktops, xevents  # noqa: E402
from support.clock import DECEMBER_TITLE  # noqa: E402
from support.layout import (BUTTON_GREEN, BUTTON_LEFTS, BUTTON_TOP,  # noqa: E402
                            board_problems, button_problems)

WIDTH, HEIGHT = 1280, 1024
TIMEOUT = 15  # generous: several desktops start at once on a loaded CI machine
# Where the later window goes: on the black between the headline and the board.
LATER_WINDOW = (200, 120, 400, 200)  # left, top, width, height

# The primary monitor beside another, on one X screen: (name, [primary, other]), each
# (x, y, width, height).
ARRANGEMENTS = (
    ("right of a laptop panel", [(1280, 0, 1280, 1024), (0, 0, 1280, 800)]),
    ("below another", [(0, 768, 1280, 1024), (0, 0, 1024, 768)]),
    ("left of a larger one", [(0, 0, 1024, 768), (1024, 0, 1920, 1080)]),
)

# The primary monitor changing under the running program, on one Xvfb screen that holds them
# all: (what, [primary, others]), after a start on the first.
MONITOR_CHANGES = (
    ("at the start", [(0, 0, 1920, 1080), (1920, 0, 1280, 1024)]),
    ("shrunk, as a laptop undocked", [(0, 0, 1366, 768), (1920, 0, 1280, 1024)]),
    ("grown", [(0, 0, 2560, 1440), (2560, 0, 1280, 1024)]),
    ("moved to a docked monitor", [(1366, 0, 1920, 1080), (0, 0, 1366, 768)]),
)
# Another monitor changing, the primary staying as it is.
OTHER_MONITOR_CHANGED = [(1366, 0, 1920, 1080), (0, 0, 1280, 800)]
# Where a desktop takes only outputs for monitors: the one output's resolutions.
OUTPUT_CHANGES = (("at the start", 1920, 1080), ("shrunk, as a laptop undocked", 1366, 768),
                  ("grown", 2560, 1440))
# On again after every monitor was off, as a lid opened.
BACK_ON = (1280, 1024)

AROUND_THE_BOARD = ("above the board", "below the board", "left of the board",
                    "right of the board", "headline")

DESKTOP = None
ARTIFACTS = None


def save_png(shot, path, rect=None):
    """Keeps a screenshot, or the part of it in rect (inclusive), for a person to look at."""
    if not ARTIFACTS:
        return
    left, top, right, bottom = rect or (0, 0, shot.width - 1, shot.height - 1)
    width = right - left + 1
    rows = b"".join(shot.data[((top + y) * shot.width + left) * 3:][:width * 3]
                    for y in range(bottom - top + 1))
    ppm = b"P6\n%d %d\n255\n" % (width, bottom - top + 1) + rows
    subprocess.run(["convert", "ppm:-", os.path.join(ARTIFACTS, path)], input=ppm, check=True,
                   timeout=harness.TOOL_TIMEOUT)


def skip_without_xrandr(test):
    if shutil.which("xrandr") is None:
        test.skipTest("monitors are declared with xrandr (apt-get install x11-xserver-utils)")


class DesktopTest(harness.ProgramTest):
    def assertCovers(self, session, window, what, screen=(0, 0, WIDTH, HEIGHT)):
        harness.wait_until(lambda: session.geometry(window) == screen, TIMEOUT,
                           f"the window to cover {screen} {what} (it lies at "
                           f"{session.geometry(window)})")
        wanted = {"_NET_WM_STATE_FULLSCREEN"}
        if desktops.DESKTOPS[DESKTOP].above_state:
            wanted.add("_NET_WM_STATE_ABOVE")
        try:
            # A window manager may list the states a moment after it has placed the window.
            harness.wait_until(lambda: wanted <= session.net_wm_state(window), TIMEOUT,
                               f"the window's states {what}")
        except TimeoutError:
            self.fail(f"{what}: {session.net_wm_state(window)} lacks some of {wanted}")

    def board_drawn(self, session, what, around=True, area=None, take=None, buttons=False):
        """Waits until the board is drawn in area (x, y, width, height: the whole screen unless
        told) and, with around, nothing but black around it, and with buttons the window buttons
        grey in their places; take gives a screenshot."""
        take = take or session.screenshot
        x, y, width, height = area or (0, 0, WIDTH, HEIGHT)
        last = []

        def problems():
            shot = last[0].crop(x, y, width, height) if area else last[0]
            return [p for p in board_problems(shot, width, height)
                    if around or not p.startswith(AROUND_THE_BOARD)] + (
                        button_problems(shot, width, height) if buttons else [])

        def drawn():
            last[:] = [take()]
            return not problems()
        try:
            harness.wait_until(drawn, TIMEOUT, f"the board {what}")
        except TimeoutError:
            window = getattr(self, "window", None)
            seen = (f" (the window {window}: {sorted(session.net_wm_state(window))}, the active "
                    f"window {session.active_window()})" if window and not area else "")
            self.fail(f"the board {what}, after {TIMEOUT} s{seen}: " + "; ".join(problems()[:4]))
        finally:
            if last:
                save_png(last[0], f"{DESKTOP}-{what.replace(' ', '-')}.png")
        return last[0]

    def started(self, session):
        """The program launched, counting and over the screen: it and its window."""
        program, window = self.launch(session)
        self.window = window
        harness.wait_until(lambda: DECEMBER_TITLE.match(session.title(window) or ""), TIMEOUT,
                           "a countdown title")
        self.assertCovers(session, window, "at the start")
        return program, window

    def test_window_on_x11_desktop(self):
        if desktops.DESKTOPS[DESKTOP].wayland:
            self.skipTest(f"{DESKTOP} is a Wayland compositor")
        with harness.XSession(WIDTH, HEIGHT, DESKTOP) as session:
            program, window = self.started(session)
            self.board_drawn(session, "at the start")

            self.check_above_a_later_window(session, "at the start")
            if desktops.DESKTOPS[DESKTOP].minimise:
                self.minimise_by_own_button(session, window)
                self.restore_from_taskbar(session, window)
                self.assertCovers(session, window, "after the restore")
                self.board_drawn(session, "after the restore")
                self.check_above_a_later_window(session, "after the restore")
                if session.taskbar_strip():
                    # The other way back, with the pointer still on the minimise button: a
                    # window switcher or a key of the desktop's activates the window.
                    self.minimise_by_own_button(session, window)
                    self.restore_by_activation(session, window)
                    self.assertCovers(session, window, "after a restore by activation")
                    self.board_drawn(session, "after a restore by activation")
            self.close_by_desktop(session, window, program)

    def test_primary_monitor(self):
        """The window covers the primary monitor, wherever it lies, laid out for its size."""
        if desktops.DESKTOPS[DESKTOP].wayland:
            self.skipTest(f"{DESKTOP} is a Wayland compositor")
        if not desktops.DESKTOPS[DESKTOP].declared_monitors:
            self.skipTest(f"{DESKTOP} takes only outputs for monitors, and Xvfb has one")
        skip_without_xrandr(self)
        for name, monitors in ARRANGEMENTS:
            with self.subTest(name), harness.XSession(0, 0, DESKTOP, monitors=monitors) as session:
                program, window = self.launch(session)
                x, y, width, height = session.primary
                harness.wait_until(lambda: session.geometry(window) == session.primary, TIMEOUT,
                                   f"the window to cover the primary monitor {session.primary}"
                                   f" (it lies at {session.geometry(window)})")
                harness.wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in
                                   session.net_wm_state(window), TIMEOUT, "full screen")
                self.board_drawn(session, f"on the primary monitor, {name}",
                                 area=(x, y, width, height))
                program.send_signal(signal.SIGTERM)
                self.assertEqual(program.wait_exit(TIMEOUT), 0, program.log())

    def test_screen_changes(self):
        """The primary monitor changes under the running program: shrunk, grown, moved to a
        docked monitor, every monitor off and one on. Each time the window covers it, full screen
        and above, laid out for it as at the start; a change of another monitor moves nothing.
        Where a desktop follows only its outputs, the one output changes its resolution, and no
        other monitor can be docked."""
        if desktops.DESKTOPS[DESKTOP].wayland:
            self.skipTest(f"{DESKTOP} is a Wayland compositor")
        skip_without_xrandr(self)
        declared = desktops.DESKTOPS[DESKTOP].follows_declared_monitors
        screen = (3840, 1440)
        monitors = MONITOR_CHANGES[0][1] if declared else None
        with harness.XSession(*screen, DESKTOP, monitors=monitors) as session:
            changes = ([(what, lambda m=m: session.declare_monitors(m))
                        for what, m in MONITOR_CHANGES] if declared else
                       [(what, lambda w=w, h=h: session.set_output_mode(w, h))
                        for what, w, h in OUTPUT_CHANGES])
            changes[0][1]()  # a desktop of outputs starts on its first resolution
            program, window = self.launch(session)
            self.window = window
            for what, change in changes:
                change()
                self.check_laid_out(session, window, what)
            if declared:
                self.check_nothing_moves(session, window)
            if desktops.DESKTOPS[DESKTOP].declared_monitors:
                session.monitors_off()
                session.monitors_on(*BACK_ON)
                self.check_laid_out(session, window, "on again after every monitor was off")
            else:
                print(f"{DESKTOP} switches the outputs on itself; off and on not checked")
            program.send_signal(signal.SIGTERM)
            self.assertEqual(program.wait_exit(TIMEOUT), 0, program.log())

    def check_laid_out(self, session, window, what):
        """The window over the primary monitor, full screen and above, with the board and the
        buttons where its first show puts them for that size, and nothing else on it."""
        self.assertCovers(session, window, what, session.primary)
        x, y, width, height = session.primary
        print(f"{DESKTOP}, {what}: the window at {session.geometry(window)}, "
              f"{sorted(session.net_wm_state(window))}")
        self.board_drawn(session, f"on the primary monitor {what}", area=session.primary,
                         buttons=True)

    def check_nothing_moves(self, session, window):
        """Another monitor changes: the window keeps its place, its states and its layout."""
        where = session.geometry(window)
        states = xevents.PropertyWatch(session, window, "_NET_WM_STATE")
        titles = xevents.TitleWatch(session, window, keep=False)
        session.declare_monitors(OTHER_MONITOR_CHANGED)
        # Two ticks later the program has long had the change of its screens.
        titles.wait_titles(3, TIMEOUT, "ticks after the change")
        titles.stop()
        states.stop()
        self.assertEqual(session.geometry(window), where)
        self.assertEqual(set(states.values), {states.values[0]},
                         "the window's states changed meanwhile")
        self.board_drawn(session, "after another monitor changed", area=session.primary,
                         buttons=True)

    def test_window_manager_replaced(self):
        """Another window manager takes over, as `xfwm4 --replace` does: the window stays over
        the screen, full screen and above, and drawn."""
        if desktops.DESKTOPS[DESKTOP].wayland:
            self.skipTest(f"{DESKTOP} is a Wayland compositor")
        if not xdesktops.can_replace(DESKTOP):
            self.skipTest(f"{DESKTOP} cannot take over from a running window manager")
        with harness.XSession(WIDTH, HEIGHT, DESKTOP) as session:
            program, window = self.started(session)
            xdesktops.replace_window_manager(session)
            when = "once another window manager has taken over"
            self.assertCovers(session, window, when)
            panel_below = desktops.DESKTOPS[DESKTOP].panel_below_when_replaced
            if not panel_below:
                print(f"{DESKTOP}: its new panel comes above the window; not checked")
            self.board_drawn(session, when, around=panel_below)
            self.check_above_a_later_window(session, when)
            program.send_signal(signal.SIGTERM)
            self.assertEqual(program.wait_exit(TIMEOUT), 0, program.log())

    def test_primary_output(self):
        """On Wayland the window is full screen on the primary output, the first that the
        compositor announces, wherever it lies."""
        if DESKTOP != "sway":
            self.skipTest("sway is the compositor here that has several outputs and tells where "
                          "its windows lie")
        for name, outputs in ARRANGEMENTS:
            with self.subTest(name), desktops.desktop(DESKTOP, 0, 0, outputs=outputs) as session:
                program = self.start_on_wayland(session)
                node = harness.wait_until(lambda: self.counting_node(session, program), TIMEOUT,
                                          "a window counting down")
                rect = node["rect"]
                self.assertEqual((rect["x"], rect["y"], rect["width"], rect["height"]),
                                 session.primary)
                self.assertEqual(node.get("fullscreen_mode"), 1, "full screen")
                x, y, width, height = session.primary
                self.board_drawn(session, f"on the primary output, {name}",
                                 area=(x, y, width, height),
                                 take=lambda: harness.Screenshot(session.screenshot_ppm()))
                program.signal(signal.SIGTERM)
                self.assertIsNotNone(program.wait(TIMEOUT), "still running after SIGTERM")

    def test_output_mode_changes(self):
        """On Wayland the primary output changes its resolution under the running program: the
        window stays full screen on it, laid out for its new size."""
        if DESKTOP != "sway":
            self.skipTest("sway is the compositor here whose outputs change their modes on request")
        with desktops.desktop(DESKTOP, *OUTPUT_CHANGES[0][1:]) as session:
            program = self.start_on_wayland(session)
            for what, width, height in OUTPUT_CHANGES:
                session.set_output_mode(width, height)
                node = harness.wait_until(
                    lambda: (n := self.counting_node(session, program)) and
                    (n["rect"]["width"], n["rect"]["height"]) == (width, height) and n,
                    TIMEOUT, f"the window at {width}x{height} {what}")
                self.assertEqual(node.get("fullscreen_mode"), 1, f"full screen {what}")
                self.board_drawn(session, f"on the output {what}", area=session.primary,
                                 take=lambda: harness.Screenshot(session.screenshot_ppm()),
                                 buttons=True)
            program.signal(signal.SIGTERM)
            self.assertIsNotNone(program.wait(TIMEOUT), "still running after SIGTERM")

    def start_on_wayland(self, session):
        faked = dict(clock.faked_clock(f"@{self.clock}"), FAKETIME_DONT_FAKE_MONOTONIC="1")
        self.log_path = os.path.join(session.workdir, "program.log")
        return session.start_program([session.program_copy(self.program_path)], faked,
                                     self.log_path)

    @staticmethod
    def counting_node(session, program):
        nodes = [n for n in session.tree_windows() if n.get("pid") == program.pid]
        return nodes and DECEMBER_TITLE.match(nodes[0].get("name") or "") and nodes[0]

    def test_monitor_arrives_later(self):
        """Started with every monitor off, the window waits for one and is then laid out for
        it."""
        if desktops.DESKTOPS[DESKTOP].wayland:
            self.skipTest(f"{DESKTOP} is a Wayland compositor")
        if not desktops.DESKTOPS[DESKTOP].declared_monitors:
            self.skipTest(f"{DESKTOP} switches the outputs on itself")
        skip_without_xrandr(self)
        with harness.XSession(WIDTH, HEIGHT, DESKTOP, monitors="none") as session:
            program = session.launch(self.program_path, self.clock)
            # The hidden window that Qt makes as it connects shows that the program has started;
            # its first tick comes within a second.
            harness.wait_until(lambda: session.run("xdotool", "search", "--name",
                                                   "^Qt Selection Owner for Tikarol$"),
                               TIMEOUT, "Qt to start")
            with self.assertRaises(TimeoutError, msg="a window shown without a monitor"):
                harness.wait_until(lambda: session.windows_of(program.pid), 2, "a window")
            self.assertTrue(program.running(), program.log())
            session.monitors_on()
            window = session.find_window(program.pid)
            self.window = window
            self.assertCovers(session, window, "once a monitor has come")
            self.board_drawn(session, "once a monitor has come")
            program.send_signal(signal.SIGTERM)
            self.assertEqual(program.wait_exit(TIMEOUT), 0, program.log())

    def check_above_a_later_window(self, session, when):
        if not desktops.DESKTOPS[DESKTOP].keeps_above:
            print(f"{DESKTOP}: no window stays above one the user activates; not checked")
            return
        left, top, width, height = LATER_WINDOW
        later = session.start(["xmessage", "-geometry", f"{width}x{height}+{left}+{top}",
                               "a later window"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        # xmessage sets no _NET_WM_PID; it is the only one of its class here.
        other = int(harness.wait_until(
            lambda: session.run("xdotool", "search", "--class", "Xmessage").split(), TIMEOUT,
            "the later window")[0])
        harness.wait_until(lambda: session.window_info(other).get("Map State") == "IsViewable",
                           TIMEOUT, "the later window to be mapped")
        session.activate(other)  # as a click on it in a taskbar would
        try:
            harness.wait_until(lambda: session.active_window() == other, 3, "its activation")
        except TimeoutError:
            pass  # a desktop may keep the focus on the full-screen window; above either way
        # A panel may come above a full-screen window that lost the focus, as the Windows
        # taskbar does: then only the board itself is looked at.
        shot = self.board_drawn(session, f"above a later window {when}", around=False)
        self.assertEqual(shot.colours(left, top, left + width - 1, top + height - 1), {(0, 0, 0)},
                         f"{when}, a later window shows above Tikarol")
        later.stop()

    def minimise_by_own_button(self, session, window):
        x = WIDTH - BUTTON_LEFTS["minimise"]
        # From the panel's strip below the buttons, so that a pointer resting on the button from
        # the last minimise moves onto it again.
        session.mouse_move(x + 10, 60)
        session.mouse_move(x + 10, 30)
        harness.wait_until(lambda: session.screenshot().pixel(x, BUTTON_TOP) == BUTTON_GREEN,
                           TIMEOUT, "the minimise button to light up")
        session.click()
        harness.wait_until(lambda: session.wm_state(window) == "Iconic", TIMEOUT, "Iconic")

    def restore_from_taskbar(self, session, window):
        if not session.taskbar_strip():
            session.activate(window)  # no taskbar: what a taskbar asks for
        else:
            self.assertEqual(session.wm_state(window), "Iconic")
            shot = taskbar.click_entry(session, TIMEOUT)
            save_png(shot, f"{DESKTOP}-taskbar.png", session.taskbar_strip())
        harness.wait_until(lambda: session.wm_state(window) == "Normal"
                           and session.window_info(window).get("Map State") == "IsViewable",
                           TIMEOUT, "the window to come back")

    def restore_by_activation(self, session, window):
        session.activate(window)  # _NET_ACTIVE_WINDOW, as wmctrl -ia sends it
        harness.wait_until(lambda: session.wm_state(window) == "Normal"
                           and session.window_info(window).get("Map State") == "IsViewable",
                           TIMEOUT, "the window to come back")

    def close_by_desktop(self, session, window, program):
        def focused():
            if session.active_window() == window:
                return True
            session.mouse_move(WIDTH // 2, HEIGHT - 20)
            session.click()
            return False
        harness.wait_until(focused, TIMEOUT, "the window to have the focus")
        # mutter and kwin now and then let the first press go by, as if not yet listening; a
        # user presses again.
        for _ in range(3):
            session.key(desktops.DESKTOPS[DESKTOP].close)
            try:
                self.assertEqual(program.wait_exit(TIMEOUT / 3), 0, program.log())
                return
            except TimeoutError:
                pass
        self.fail(f"still running after {desktops.DESKTOPS[DESKTOP].close} pressed three times")

    def test_window_on_wayland_compositor(self):
        if not desktops.DESKTOPS[DESKTOP].wayland:
            self.skipTest(f"{DESKTOP} is an X11 window manager")
        with desktops.desktop(DESKTOP, WIDTH, HEIGHT) as session:
            program = self.start_on_wayland(session)

            def log():
                with open(self.log_path, errors="replace") as f:
                    return f.read()

            if DESKTOP == "sway":
                node = harness.wait_until(lambda: self.counting_node(session, program), TIMEOUT,
                                          "a window counting down")
                rect = node["rect"]
                self.assertEqual((rect["x"], rect["y"], rect["width"], rect["height"]),
                                 (0, 0, WIDTH, HEIGHT))
                self.assertEqual(node.get("fullscreen_mode"), 1, "full screen")

            # Elsewhere the board centred on the screen (over weston's panel) is the proof of
            # full screen: a window of the compositor's own placement lies elsewhere.
            def drawn():
                shot = harness.Screenshot(session.screenshot_ppm())
                drawn.last = shot
                return not board_problems(shot, WIDTH, HEIGHT)
            drawn.last = None
            try:
                harness.wait_until(drawn, TIMEOUT, "the board")
            finally:
                if drawn.last:
                    save_png(drawn.last, f"{DESKTOP}-start.png")
            self.assertTrue(program.running(), log())

            if DESKTOP == "sway":
                session.run("swaymsg", f"[pid={program.pid}]", "kill")  # the compositor's close
            else:
                program.signal(signal.SIGTERM)  # weston's shell has no close of its own
            self.assertIsNotNone(program.wait(TIMEOUT), "still running after the close")
            self.assertEqual(program.returncode(), 0, log())


def main():
    global DESKTOP, ARTIFACTS
    bus.run_in_session_bus()
    args = sys.argv
    for option in ("--desktop", "--artifacts"):
        if option in args:
            i = args.index(option)
            value = args[i + 1]
            del args[i:i + 2]
            if option == "--desktop":
                DESKTOP = value
            else:
                ARTIFACTS = value
                os.makedirs(value, exist_ok=True)
    if DESKTOP not in desktops.DESKTOPS:
        sys.exit(f"--desktop is one of {', '.join(desktops.DESKTOPS)}")
    reason = desktops.DESKTOPS[DESKTOP].missing() or wayland.WaylandSession.unreachable(DESKTOP)
    if reason:
        harness.skip(reason)
    harness.main()


if __name__ == "__main__":
    main()
