"""End-to-end tests with Orca itself: Tikarol on Xvfb with a desktop (openbox with tint2 unless
told otherwise), listened to through what Orca says (its debug output), driven by the keys and the
mouse a blind user would use.

    python3 test_orca.py --program /path/to/Tikarol [--desktop kwin-tint2] [-k WindowFlows]

Exits with 77 (skipped) where Orca, speech-dispatcher or the desktop is missing or Orca cannot
start.
"""

import contextlib
import os
import re
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support import bus, desktops, harness, orca, taskbar  # noqa: E402
from support.clock import seconds_left  # noqa: E402

WIDTH, HEIGHT = 1280, 1024
TIMEOUT = 20  # Orca and the program share the machine with every other test
DESKTOP = "openbox-tint2"
HEADLINE = "До Нового Года осталось..."
# 29 December 20:58:05: the hour left stays for the test's minutes.
CLOCK = "2026-12-29 20:58:05"
# The frame is spoken by the program's name, whatever the title counts.
FRAME = "Tikarol frame."
BOARD = HEADLINE + " panel."
WORDS = re.compile(r"2 дня 3 часа (\d+) минут[аы]? (\d+) секунд[аы]?\.?$")
BEFORE_FIRST_TICK = "0 дней"
ABOUT_TEXT = re.compile(r"^Эта простенькая программка .* Приятной Вам работы!$")
FIRST_LINE = "Эта простенькая программка предназначена для "
# The button boxes from the screen's right edge, at y 16 to 48.
ABOUT, MINIMISE = 171, 115
# Orca's keys on the keypad, NumLock off, in its desktop layout.
WHERE_AM_I, NEXT_WORD = "KP_Enter", "KP_Right"
PREVIOUS_LINE, CURRENT_LINE, NEXT_LINE = "KP_Home", "KP_Up", "KP_Prior"
REVIEW_OBJECT, LEFT_CLICK = "KP_Insert+KP_Begin", "KP_Divide"


def seconds_word(n):
    """The form that the test's counts of seconds, 20 to 59, take."""
    return {1: "секунда", 2: "секунды", 3: "секунды", 4: "секунды"}.get(n % 10, "секунд")


def words_at(utterances):
    """The indexes of the utterances that say the time left."""
    return [i for i, text in enumerate(utterances) if WORDS.match(text)]


def of_the_countdown(utterances):
    """What of the utterances speaks of the countdown: the board, the time left or the title."""
    return [text for text in utterances
            if HEADLINE in text or WORDS.search(text) or re.search(r"\d+d:\d\dh", text)]


class OrcaTest(harness.ProgramTest):
    clock = CLOCK

    @contextlib.contextmanager
    def listening(self):
        """A desktop with Orca on it, once Orca speaks."""
        with harness.XSession(WIDTH, HEIGHT, DESKTOP) as session, orca.Orca(session) as reader:
            yield session, reader

    def open(self, session, reader):
        """Starts the program; returns it, its window and what Orca said until it was done with
        the window's coming up, with the title of the moment it said the time left."""
        since = reader.mark()
        program, window = self.start(session)
        return (program, window, *self.hear_time_left(session, reader, window, since))

    def hear_time_left(self, session, reader, window, since):
        """What Orca says from since until it has said the time left and nothing more, and the
        window's title when it said it."""
        reader.wait_said(lambda text: WORDS.search(text), TIMEOUT, "the time left", since)
        title = session.title(window)
        reader.settle()
        return reader.said(since), title

    def assert_time_left_once(self, said, title):
        """The frame by the program's name, then the board with the time left in words, spoken
        once, agreeing with the title of the moment."""
        at = words_at(said)
        self.assertEqual(len(at), 1, said)
        self.assertEqual(said[at[0] - 1], BOARD, said)
        self.assertEqual(said[0], FRAME, said)
        self.assertEqual(said.count(FRAME), 1, said)
        minutes, seconds = map(int, WORDS.match(said[at[0]]).groups())
        spoken = minutes * 60 + seconds
        self.assertIn(spoken - seconds_left(title) % 3600, range(0, 5), (said, title))
        self.assertFalse([text for text in said if BEFORE_FIRST_TICK in text], said)

    def click_button(self, session, offset):
        session.mouse_move(WIDTH - offset + 10, 30)
        session.mouse_move(WIDTH - offset + 12, 32)
        session.click()

    def review_to(self, session, reader, name):
        """Moves flat review word by word along the top line to the last word of name."""
        word = name.split()[-1]
        since = reader.mark()
        session.key(PREVIOUS_LINE)
        reader.wait_said(lambda text: text.startswith(HEADLINE), TIMEOUT, "the top line", since)
        for _ in range(12):
            since = reader.mark()
            session.key(NEXT_WORD)
            said = reader.wait_said(bool, TIMEOUT, "the next word", since)
            if said[-1].strip() == word:
                return
        self.fail(f"no {name!r} on the top line")

    def orca_click(self, session, reader, name):
        """Orca's left click on a window button, found by flat review, as a blind user clicks."""
        self.review_to(session, reader, name)
        session.key(LEFT_CLICK)


class WindowFlowsTest(OrcaTest):
    """What is heard as the window comes and goes, which the desktop's rules decide."""

    def test_the_time_left_is_spoken_on_show_and_on_restore(self):
        with self.listening() as (session, reader):
            _, window, said, title = self.open(session, reader)
            self.assert_time_left_once(said, title)

            # Minimised by its own button with the mouse, restored as a taskbar asks.
            since = reader.mark()
            self.click_button(session, MINIMISE)
            harness.wait_until(lambda: session.wm_state(window) == "Iconic", TIMEOUT, "minimised")
            session.activate(window)
            said, title = self.hear_time_left(session, reader, window, since)
            self.assert_time_left_once(said, title)
            # The frame is spoken by the program's name; the titles count, as the taskbar shows.
            for name in ("WM_NAME", "_NET_WM_NAME"):
                self.assertRegex(session.property(window, name).strip(),
                                 r'= "\d+d:\d\dh:\d\dm:\d\ds"$', name)

    def test_restores_after_orcas_click_are_spoken(self):
        # Orca drops the deactivation that follows its own click; each restore is news all the
        # same: by a click on the taskbar entry, then by _NET_ACTIVE_WINDOW (wmctrl -a, a
        # window switcher).
        restores = [("the taskbar", lambda s, w: taskbar.click_entry(s, TIMEOUT)),
                    ("_NET_ACTIVE_WINDOW", lambda s, w: s.activate(w))]
        if not desktops.DESKTOPS[DESKTOP].taskbar:
            print(f"{DESKTOP} has no taskbar: restored by _NET_ACTIVE_WINDOW only")
            restores = restores[1:]
        with self.listening() as (session, reader):
            _, window, _, _ = self.open(session, reader)
            for how, restore in restores:
                with self.subTest(restored_by=how):
                    self.orca_click(session, reader, "Свернуть")
                    harness.wait_until(lambda: session.wm_state(window) == "Iconic", TIMEOUT,
                                       "minimised by Orca's click")
                    since = reader.mark()
                    restore(session, window)
                    said, title = self.hear_time_left(session, reader, window, since)
                    self.assert_time_left_once(said, title)

    def switch_to(self, session, reader, target):
        """Alt+Tab until target is the active window, as a user presses again where the desktop
        let the switch go by (kwin on a loaded machine now and then gives the focus back to the
        window it was leaving); returns the mark of what Orca said from the switch that took."""
        for _ in range(3):
            reader.settle()
            since = reader.mark()
            session.switch_window()
            try:
                harness.wait_until(lambda: session.active_window() == target, TIMEOUT / 4,
                                   "the switch")
                return since
            except TimeoutError:
                pass
        self.fail(f"Alt+Tab pressed three times, and {target:#x} is still not active")

    def test_alt_tab_away_says_nothing_of_the_countdown(self):
        with self.listening() as (session, reader):
            _, window, _, _ = self.open(session, reader)
            other = session.start(["xmessage", "-geometry", "300x100+100+100", "another window"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            xmessage = int(harness.wait_until(
                lambda: session.run("xdotool", "search", "--class", "Xmessage").split(), TIMEOUT,
                "the other window")[0])
            harness.wait_until(lambda: session.window_info(xmessage).get("Map State")
                               == "IsViewable", TIMEOUT, "the other window to be mapped")
            # Whichever the desktop gave the focus to the new window, start from Tikarol's.
            if session.active_window() != window:
                self.switch_to(session, reader, window)

            since = self.switch_to(session, reader, xmessage)
            reader.settle()
            self.assertEqual(of_the_countdown(reader.said(since)), [], reader.said(since))

            since = self.switch_to(session, reader, window)
            said, title = self.hear_time_left(session, reader, window, since)
            self.assert_time_left_once(said[said.index(FRAME):] if FRAME in said else said,
                                       title)
            other.stop()

    def test_a_reader_started_later_finds_the_board(self):
        # After the about panel has been opened and closed with the keys, the board is the one
        # object focused again: an Orca turned on now says it, and Where Am I finds it.
        with harness.XSession(WIDTH, HEIGHT, DESKTOP) as session:
            with orca.Orca(session) as reader:
                _, window, _, _ = self.open(session, reader)
                since = reader.mark()
                self.click_button(session, ABOUT)
                reader.wait_said(lambda text: "Приятной Вам работы!" in text, TIMEOUT,
                                 "the about panel", since)
                for key, heard in (("Tab", FIRST_LINE), ("Tab", "Закрыть панель push button."),
                                   ("space", BOARD)):
                    since = reader.mark()
                    session.key(key)
                    reader.wait_said(lambda text: heard in text, TIMEOUT, key, since)
                reader.settle()
            with orca.Orca(session) as later:
                said, title = self.hear_time_left(session, later, window, 0)
                self.assert_time_left_once(said[said.index(FRAME):], title)
                since = later.mark()
                session.key(WHERE_AM_I)
                said = later.wait_said(lambda text: WORDS.search(text), TIMEOUT, "Where Am I",
                                       since)
                self.assertEqual(said[-2:-1], [BOARD], said)


class ReadingTest(OrcaTest):
    """What is heard of the window's content, the same on every desktop."""

    def test_where_am_i_and_flat_review_read_the_words(self):
        with self.listening() as (session, reader):
            _, window, _, _ = self.open(session, reader)
            since = reader.mark()
            session.key(WHERE_AM_I)
            said = reader.wait_said(lambda text: WORDS.search(text), TIMEOUT, "Where Am I", since)
            self.assertEqual(said[-2:-1], [BOARD], said)

            # The board's line, read once a second as it counts, from a moment when its words
            # are short ("45 секунд") on to when they have grown ("44 секунды"): whole each time.
            harness.wait_until(lambda: seconds_left(session.title(window)) % 60 <= 46, TIMEOUT,
                               "46 seconds left in the minute")
            heard = []
            for _ in range(6):
                since = reader.mark()
                session.key(CURRENT_LINE)
                heard += reader.wait_said(bool, TIMEOUT, "the board's line", since)
                time.sleep(1)  # the next second
            for line in heard:
                match = re.fullmatch(r"2 дня 3 часа 1 минута (\d+) (\w+)", " ".join(line.split()))
                self.assertTrue(match, heard)
                self.assertEqual(match.group(2), seconds_word(int(match.group(1))), heard)

            # From the board up to the top line, then down line by line.
            lines = []
            for key in (PREVIOUS_LINE, NEXT_LINE, NEXT_LINE):
                since = reader.mark()
                session.key(key)
                lines += reader.wait_said(bool, TIMEOUT, f"the line of {key}", since)
            self.assertEqual(lines[0], f"{HEADLINE} О программе Свернуть Закрыть", lines)
            self.assertRegex(" ".join(lines[1].split()), r"^2 дня 3 часа 1 минута \d+ секунд[аы]?$")
            self.assertEqual(lines[2], "Дни Часы Минуты Секунды", lines)

    def test_about_panel_is_announced_and_tabbed_through(self):
        with self.listening() as (session, reader):
            self.open(session, reader)
            since = reader.mark()
            self.click_button(session, ABOUT)
            said = reader.wait_said(lambda text: "Приятной Вам работы!" in text, TIMEOUT,
                                    "the about panel", since)
            self.assertEqual(said[-2], "О программе panel.", said)
            self.assertRegex(said[-1], ABOUT_TEXT)

            # Tab goes to the text box and the "X" button, as it did, and Space on it closes the
            # panel: the board is spoken again.
            for key, expected in (("Tab", ["read only text.", FIRST_LINE]),
                                  ("Tab", ["Закрыть панель push button."]),
                                  ("Tab", ["read only text.", FIRST_LINE]),
                                  ("shift+Tab", ["Закрыть панель push button."])):
                since = reader.mark()
                session.key(key)
                said = reader.wait_said(lambda text: expected[-1] in text, TIMEOUT, key, since)
                self.assertEqual(said[-len(expected):], expected, said)
            since = reader.mark()
            session.key("space")
            said = reader.wait_said(lambda text: WORDS.search(text), TIMEOUT, "the board", since)
            self.assertEqual(said[-2], BOARD, said)

    def test_buttons_are_spoken_and_activated_by_orca(self):
        # Orca's review of each button, and its left click on it, which does what the click does.
        for name, effect in (("О программе", "about"), ("Свернуть", "minimise"),
                             ("Закрыть", "close")):
            with self.subTest(button=name):
                with self.listening() as (session, reader):
                    program, window, _, _ = self.open(session, reader)
                    self.review_to(session, reader, name)
                    since = reader.mark()
                    session.key(REVIEW_OBJECT)
                    said = reader.wait_said(lambda text: "push button" in text, TIMEOUT, name,
                                            since)
                    self.assertEqual(said[-1], f"{name} push button.", said)
                    since = reader.mark()
                    session.key(LEFT_CLICK)
                    if effect == "about":
                        reader.wait_said(lambda text: "О программе panel." in text, TIMEOUT,
                                         "the about panel", since)
                    elif effect == "minimise":
                        harness.wait_until(lambda: session.wm_state(window) == "Iconic", TIMEOUT,
                                           "the window minimised")
                    else:
                        self.assertEqual(program.wait_exit(TIMEOUT), 0)

    def test_nothing_is_said_while_idle(self):
        with self.listening() as (session, reader):
            self.open(session, reader)
            # The board counts and the title with it, every second, unannounced.
            said = reader.listen(20)
            self.assertLessEqual(len(said), 1, said)


def main():
    global DESKTOP
    if "--desktop" in sys.argv:
        i = sys.argv.index("--desktop")
        DESKTOP = sys.argv[i + 1]
        del sys.argv[i:i + 2]
    if DESKTOP not in desktops.DESKTOPS or desktops.DESKTOPS[DESKTOP].wayland:
        sys.exit(f"--desktop is an X desktop of {', '.join(desktops.DESKTOPS)}")
    missing = orca.missing() or desktops.DESKTOPS[DESKTOP].missing()
    if missing:
        harness.skip(f"Orca cannot run here: {missing}")
    bus.run_in_session_bus()
    with harness.XSession(WIDTH, HEIGHT, DESKTOP) as session:
        reason = orca.cannot_start(session)
    if reason:
        harness.skip(reason)
    harness.main()


if __name__ == "__main__":
    main()
