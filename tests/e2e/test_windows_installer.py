"""End-to-end tests of what Windows users download, under Wine: the installer, installed
silently, the program started from the installed folder, then uninstalled silently with nothing
left behind; installed again over a running copy, into a second folder, over an installation
that lost its uninstaller or has a file held open, and removed while the program runs or hangs;
run with its pages, as a user clicks through them, in front of a program that does not close and
to its finish page's start; and the portable zip, unpacked and started where it was unpacked,
with the licence texts in both.

    python3 test_windows_installer.py --kit build-windows --tools DIR --prefix DIR
"""

import contextlib
import filecmp
import os
import re
import signal
import subprocess
import sys
import time
import zipfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support import harness  # noqa: E402
from support import wine  # noqa: E402
from support.clock import DECEMBER_CLOCK, DECEMBER_TITLE  # noqa: E402
from support.installation import UNINSTALL, added_since, files_under, modes  # noqa: E402
from support.layout import board_problems  # noqa: E402

TIMEOUT = 60
# Where Wine keeps 32-bit Windows support; a 32-bit installer needs it.
WINE32 = ("/usr/lib/wine/i386-windows", "/usr/lib/i386-linux-gnu/wine")
IMAGE_FILE_MACHINE_I386 = 0x14C
SW_SHOWMINNOACTIVE = 7
# A folder without a space: NSIS reads _?= only unquoted, which Wine leaves it only then.
IN_PLACE = "C:\\Tikarol"
# NSIS's exit code for a run that the installer or uninstaller stopped itself.
ABORTED = 2
LICENCE_TEXTS = {"licenses/Tikarol.txt", "licenses/Qt.txt", "licenses/LGPL-3.0.txt",
                 "licenses/GPL-3.0.txt", "licenses/MinGW-w64.txt"}
UTF8_BOM = b"\xef\xbb\xbf"
# The buttons of a dialog, and the page title that the installer's window shows above each page.
IDOK, IDCANCEL = 1, 2
PAGE_TITLE = 1037
MODE_PAGE = "Для кого установить Tikarol"
DIRECTORY_PAGE = "Выбор папки установки"
# The choice on MODE_PAGE: its radio buttons; the folder's box on DIRECTORY_PAGE.
FOR_ME, FOR_EVERYONE = 1200, 1201
FOLDER_BOX = 1019
# The manifest that lets Windows start a program without asking for administrator rights.
AS_INVOKER = b'requestedExecutionLevel level="asInvoker"'


COMPONENTS_PAGE = "Компоненты устанавливаемой программы"
INSTALLING_PAGE = "Копирование файлов"
FINISH_PAGE = "Установка завершена"
ABORTED_PAGE = "Установка прервана"
# Below this brightness a pixel is taken for Tikarol's black board.
DARK = 48


class Wizard:
    """The installer run with its pages, as a user clicks through them."""

    def __init__(self, test, *options, limited=False):
        self.session = session = test.session
        installer = test.kit.installer()
        test.assertIsNotNone(installer, f"no Tikarol-<version>-setup.exe in {test.kit.folder}")
        self.executable = os.path.basename(installer)
        earlier = {window["hwnd"] for window in session.program_windows(self.executable)}
        # On the test's clock, which the program it starts keeps; with limited through
        # limited.exe, as a user without administrator rights starts it.
        if limited:
            self.program = session.launch(os.path.join(test.tools, "limited.exe"), test.clock,
                                          args=(installer, *options))
        else:
            self.program = session.launch(installer, test.clock, args=options)
        self.window = harness.wait_until(
            lambda: [window for window in session.program_windows(self.executable)
                     if window["hwnd"] not in earlier], TIMEOUT, "the installer's window")[0]

    def page(self):
        found = self.session.control_text(self.window["hwnd"], PAGE_TITLE)
        return found[0] if found else None

    def next(self, page):
        """Presses "Далее" (or "Установить") and waits for the page titled page."""
        self.session.press(self.window["hwnd"], IDOK)
        harness.wait_until(lambda: self.page() == page, TIMEOUT, f"the page {page!r}")

    def question(self):
        """The window that the installer opens over its own, a message box."""
        return harness.wait_until(
            lambda: [w for w in self.session.program_windows(self.executable)
                     if w["hwnd"] != self.window["hwnd"]], TIMEOUT, "the installer's question")[0]


class WindowsInstallerTest(wine.WineTest):
    clock = DECEMBER_CLOCK

    def registry(self, key, view):
        """reg.exe's view of a key: ({value name: data}, [subkey names]), or None if missing."""
        output = self.session.wine("reg", "query", key, f"/reg:{view}", check=False)
        if not output.strip():
            return None
        values, subkeys = {}, []
        for line in output.splitlines():
            if line.startswith("    "):
                fields = re.split(r"\s{4}", line.strip(), maxsplit=2)
                if len(fields) == 3:
                    values[fields[0]] = fields[2]
            elif line.upper().startswith(key.upper() + "\\"):
                subkeys.append(line[len(key) + 1:])
        return values, subkeys

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.user, cls.machine = modes(cls.session)

    def tikarol_keys(self):
        """Entries of the lists of installed programs (the user's, the machine's in either view)
        that belong to Tikarol, as "user:NAME" or "machine:VIEW:NAME"."""
        keys = []
        for root, views in (("HKEY_CURRENT_USER", (64,)), ("HKEY_LOCAL_MACHINE", (64, 32))):
            for view in views:
                found = self.registry(f"{root}\\{UNINSTALL}", view)
                where = "user" if len(views) == 1 else f"machine:{view}"
                keys += [f"{where}:{name}" for name in (found[1] if found else [])
                         if "tikarol" in name.lower()]
        return keys

    def install(self, *options, limited=False):
        """Runs the installer with options (silent with /S), with limited an administrator's
        limited rights, as without elevation; returns its exit code."""
        installer = self.kit.installer()
        self.assertIsNotNone(installer, f"no Tikarol-<version>-setup.exe in {self.kit.folder}")
        run = (os.path.join(self.tools, "limited.exe"),) if limited else ()
        return self.session.run_windows(*run, installer, *options)[0]

    def entry(self, mode=None):
        """The values of Tikarol's entry in the list of installed programs of mode, or of
        whichever has one, or None."""
        for each in [mode] if mode else [self.user, self.machine]:
            found = self.registry(each.key, 64)
            if found:
                return found[0]
        return None

    def install_where_it_can_run_in_place(self):
        """Installs silently into IN_PLACE; returns the files of drive C: before and the folder."""
        before = files_under(self.session.drive_c())
        self.assertEqual(self.install("/S", f"/D={IN_PLACE}"), 0)
        return before, self.session.drive_c(IN_PLACE[3:])

    def uninstall_in_place(self):
        """Runs IN_PLACE's uninstaller silently where it is (_?=), as an installer runs an
        earlier one, so that its exit code is its own; returns it."""
        return self.session.run_windows(self.session.drive_c(IN_PLACE[3:], "Uninstall.exe"),
                                        "/S", f"_?={IN_PLACE}")[0]

    def start_installed(self, folder, show=None):
        """Starts folder's Tikarol.exe, directly or through launch.exe with a show command as a
        shortcut does, and waits until its window counts."""
        session = self.session
        program = session.launch(os.path.join(folder, "Tikarol.exe"), self.clock, show=show)
        harness.wait_until(lambda: any(DECEMBER_TITLE.match(window["title"])
                                       for window in session.program_windows()),
                           TIMEOUT, "a counting window of Tikarol.exe")
        return program

    def assertInstalledAsDeployed(self, folder):
        deployed = files_under(self.kit.deploy)
        self.assertEqual(files_under(folder), deployed | {"Uninstall.exe"})
        _, mismatched, errors = filecmp.cmpfiles(self.kit.deploy, folder, sorted(deployed),
                                                 shallow=False)
        self.assertEqual(mismatched + errors, [], "installed files unlike the deployed ones")

    def assertRunsFrom(self, folder):
        """Tikarol.exe of folder starts, counts, shows the board and ends cleanly."""
        session = self.session
        program, window = self.start(program=os.path.join(folder, "Tikarol.exe"))
        try:
            harness.wait_until(
                lambda: DECEMBER_TITLE.match(session.title(window) or ""), TIMEOUT,
                "a countdown title")
            # Drawn a moment after the title on a busy machine.
            shot = []
            try:
                harness.wait_until(lambda: shot.append(session.screenshot()) or not
                                   board_problems(shot[-1], *self.screen), TIMEOUT,
                                   "the board")
            except TimeoutError:
                self.assertEqual(board_problems(shot[-1], *self.screen), [])
        finally:
            # Also after a failed check: a running copy would keep the uninstaller waiting.
            session.request_close(window)
            self.assertEndsCleanly(program)

    def assertStartsProgram(self, shortcut, installed):
        """The .lnk at shortcut (a path below drive C:) starts installed's Tikarol.exe."""
        with open(self.session.drive_c(shortcut), "rb") as file:
            link = file.read()
        target = f"{installed}\\Tikarol.exe"
        self.assertTrue(target.encode("utf-16-le") in link or target.encode() in link,
                        f"{shortcut} should start {target}")

    def uninstall(self, folder, before, limited=False):
        """Runs the uninstaller silently, with limited an administrator's limited rights;
        asserts that it leaves nothing of the installation."""
        session = self.session
        # NSIS's uninstaller runs from a copy of itself in the temporary folder and the one
        # started returns at once; it is done when that copy has gone.
        run = (os.path.join(self.tools, "limited.exe"),) if limited else ()
        session.wine(*run, os.path.join(folder, "Uninstall.exe"), "/S")
        harness.wait_until(lambda: not os.path.exists(folder) and not session.left_behind(),
                           TIMEOUT, "the uninstaller to finish")
        left = added_since(before, session.drive_c())
        self.assertEqual(left, [], "left behind by the uninstaller")
        self.assertEqual(self.tikarol_keys(), [], "the entry in the list of installed programs")

    def test_installs_runs_and_uninstalls_without_a_trace(self):
        session = self.session
        installer = self.kit.installer()
        self.assertIsNotNone(installer, f"no Tikarol-<version>-setup.exe in {self.kit.folder}")
        version = re.search(r"Tikarol-(.+)-setup\.exe$", installer).group(1)
        if (wine.pe_machine(installer) == IMAGE_FILE_MACHINE_I386
                and not any(os.path.isdir(path) for path in WINE32)):
            self.fail(f"{installer} is a 32-bit program, which this Wine cannot run without "
                      "wine32; NSIS makes a 64-bit one with 'Target amd64-unicode'")
        with open(installer, "rb") as file:
            self.assertIn(AS_INVOKER, file.read(), "started without asking for elevation")
        # For the current user by default, by a user without administrator rights; for every
        # user with /ALLUSERS, by an administrator.
        for mode, options, limited in ((self.user, ("/S",), True),
                                       (self.machine, ("/S", "/ALLUSERS"), False)):
            with self.subTest(mode.name):
                before = files_under(session.drive_c())
                self.assertEqual(self.tikarol_keys(), [])
                self.assertEqual(self.install(*options, limited=limited), 0)
                folder = session.drive_c(*mode.folder)
                self.assertInstalledAsDeployed(folder)
                self.assertLessEqual(LICENCE_TEXTS, files_under(folder))
                added = files_under(session.drive_c()) - before
                shortcuts = sorted(path for path in added if path.lower().endswith(".lnk"))
                self.assertEqual(shortcuts, [mode.shortcut()],
                                 "one Start-menu shortcut, no autostart unless chosen")
                self.assertStartsProgram(shortcuts[0], mode.installed)
                self.assertEqual(sorted({path.split("/")[0] for path in added}),
                                 [mode.folder[0]] + (["ProgramData"] if mode is self.machine
                                                     else []), "written elsewhere")
                self.assertEqual(self.tikarol_keys(),
                                 ["user:Tikarol" if mode is self.user else "machine:64:Tikarol"])
                values = self.entry(mode)
                self.assertEqual(values.get("DisplayName"), "Tikarol")
                self.assertEqual(values.get("DisplayVersion"), version)
                self.assertEqual(values.get("DisplayIcon"), f"{mode.installed}\\Tikarol.exe,0")
                self.assertEqual(values.get("UninstallString"),
                                 f'"{mode.installed}\\Uninstall.exe"')
                self.assertEqual(values.get("InstallLocation"), mode.installed)
                # The release is the program's version and the packages' revision, which the
                # program's own version resource leaves out.
                self.assertIn(f"FileVersion={version.rsplit('-', 1)[0]}", session.tool(
                    "version", f"{mode.installed}\\Tikarol.exe").splitlines())
                for program, description in ((wine.windows_path(installer), "Установка"),
                                             (f"{mode.installed}\\Uninstall.exe", "Удаление")):
                    fields = session.tool("version", program).splitlines()
                    self.assertIn(f"FileDescription={description} Tikarol {version}", fields)
                    self.assertIn(f"ProductVersion={version}", fields)
                with open(os.path.join(folder, "Uninstall.exe"), "rb") as file:
                    self.assertIn(AS_INVOKER, file.read())
                self.assertRunsFrom(folder)
                self.uninstall(folder, before, limited=limited)

    def test_for_every_user_without_administrator_rights_changes_nothing(self):
        # The installer starts itself again with the rights asked for, which Wine's limited run
        # still lacks: that run says so and stops, silent or chosen on the page.
        session = self.session
        before = files_under(session.drive_c())
        with self.subTest("silent"):
            self.assertEqual(self.install("/S", "/ALLUSERS", limited=True), ABORTED)
        with self.subTest("chosen on the page"):
            wizard = Wizard(self, limited=True)
            wizard.next(MODE_PAGE)
            session.press(wizard.window["hwnd"], FOR_EVERYONE)
            session.press(wizard.window["hwnd"], IDOK)
            refusal = harness.wait_until(
                lambda: [w for w in session.program_windows(wizard.executable)
                         if w["hwnd"] != wizard.window["hwnd"]], TIMEOUT, "the refusal")[0]
            session.press(refusal["hwnd"], IDOK)
            self.assertEqual(wizard.program.wait_exit(TIMEOUT), ABORTED)
        left = added_since(before, session.drive_c())
        self.assertEqual(left, [])
        self.assertEqual(self.tikarol_keys(), [])

    def test_one_installation_across_the_users_and_the_machine(self):
        session = self.session
        before = files_under(session.drive_c())
        self.assertEqual(self.install("/S", "/AUTOSTART", limited=True), 0)
        with self.subTest("for every user over the user's own: the user's goes"):
            self.assertEqual(self.install("/S", "/ALLUSERS"), 0)
            self.assertFalse(os.path.exists(session.drive_c(*self.user.folder)))
            self.assertInstalledAsDeployed(session.drive_c(*self.machine.folder))
            self.assertEqual(self.tikarol_keys(), ["machine:64:Tikarol"])
        with self.subTest("the default over every user's: upgraded where it is"):
            self.assertEqual(self.install("/S"), 0)
            self.assertInstalledAsDeployed(session.drive_c(*self.machine.folder))
            self.assertFalse(os.path.exists(session.drive_c(*self.user.folder)))
            self.assertEqual(self.tikarol_keys(), ["machine:64:Tikarol"])
        self.uninstall(session.drive_c(*self.machine.folder), before)

    def test_start_with_windows_when_chosen(self):
        session = self.session
        for mode, options in ((self.user, ("/S", "/AUTOSTART")),
                              (self.machine, ("/S", "/AUTOSTART", "/ALLUSERS"))):
            with self.subTest(mode.name):
                before = files_under(session.drive_c())
                self.assertEqual(self.install(*options), 0)
                # The folder's name is cased as the system has it ("StartUp" in Wine).
                startup = mode.shortcut("Startup").lower()
                shortcuts = [path for path in files_under(session.drive_c()) - before
                             if path.lower() == startup]
                self.assertEqual(len(shortcuts), 1, f"one shortcut in {startup}")
                self.assertStartsProgram(shortcuts[0], mode.installed)
                if mode is self.user:
                    # Wine starts the user's Startup folder, not the common one, at wineboot,
                    # as Windows does at logon.
                    boot = session.launch("wineboot", self.clock)
                    harness.wait_until(lambda: any(
                        DECEMBER_TITLE.match(window["title"])
                        for window in session.program_windows()), TIMEOUT,
                        "Tikarol.exe started with Windows")
                    self.assertEqual(boot.wait_exit(TIMEOUT), 0)
                    self.close_started_program()
                self.uninstall(session.drive_c(*mode.folder), before)

    def test_uninstall_closes_the_running_program(self):
        # Started by hand, and minimised and never shown, as the Startup folder's shortcut set to
        # run minimised starts it (launch.exe names the file by another drive letter, Z:).
        for how, show in (("started by hand", None), ("started minimised", SW_SHOWMINNOACTIVE)):
            with self.subTest(how):
                before = files_under(self.session.drive_c())
                self.assertEqual(self.install("/S", "/AUTOSTART"), 0)
                folder = self.session.drive_c(*self.user.folder)
                program = self.start_installed(folder, show)
                self.uninstall(folder, before)
                self.assertEndsCleanly(program)

    def test_reinstall_over_the_running_program_replaces_every_file(self):
        before = files_under(self.session.drive_c())
        self.assertEqual(self.install("/S"), 0)
        folder = self.session.drive_c(*self.user.folder)
        program = self.start_installed(folder)
        # Dated back, a file that the second run skipped would show.
        for name in files_under(folder):
            os.utime(os.path.join(folder, name), (0, 0))
        self.assertEqual(self.install("/S"), 0)
        self.assertEndsCleanly(program)
        self.assertInstalledAsDeployed(folder)
        stale = sorted(name for name in files_under(folder)
                       if os.stat(os.path.join(folder, name)).st_mtime == 0)
        self.assertEqual(stale, [], "files the second installation left as they were")
        self.assertEqual(self.tikarol_keys(), ["user:Tikarol"])
        self.uninstall(folder, before)

    @contextlib.contextmanager
    def hung(self):
        """An installation in IN_PLACE with its program running and stopped (SIGSTOP), so that it
        cannot answer its close request, as a hung program would not. Yields the folder, and
        checks afterwards that its files and entry are as they were; the program, let go,
        takes the close requests it was sent and ends as after any close."""
        before, folder = self.install_where_it_can_run_in_place()
        program = self.start_installed(folder)
        installed = files_under(folder)
        entry = self.entry()
        program.send_signal(signal.SIGSTOP)
        try:
            yield folder
            self.assertEqual(files_under(folder), installed)
            self.assertEqual(self.entry(), entry)
            self.assertTrue(program.running())
        finally:
            program.send_signal(signal.SIGCONT)
        self.assertEndsCleanly(program)
        self.uninstall(folder, before)

    def close_started_program(self):
        """Closes the Tikarol.exe that the test did not start itself, and waits for its end."""
        session = self.session
        for window in session.windows_of():
            session.request_close(window)
        harness.wait_until(lambda: "tikarol.exe" not in map(str.lower, session.windows_processes()),
                           TIMEOUT, "Tikarol.exe to end")

    def test_a_program_that_does_not_close_stops_the_silent_runs(self):
        with self.hung():
            self.assertEqual(self.install("/S", f"/D={IN_PLACE}"), ABORTED)
            self.assertEqual(self.uninstall_in_place(), ABORTED)

    @contextlib.contextmanager
    def holding(self, path):
        """hold.exe holding the Windows file path open, as another program would."""
        session = self.session
        log_path = os.path.join(session.workdir, "hold.log")
        with open(log_path, "w") as log:
            holder = harness.start(["wine", os.path.join(self.tools, "hold.exe"), path],
                                   env=session.env, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT)
        session.processes.append(holder)
        try:
            harness.wait_until(lambda: "held" in harness.Program(holder, log_path).log(),
                               TIMEOUT, "hold.exe to hold the file")
            yield
        finally:
            harness.stop_process(holder)

    def test_uninstall_keeps_its_entry_while_a_file_is_held(self):
        session = self.session
        before, folder = self.install_where_it_can_run_in_place()
        installed = files_under(folder)
        entry = self.entry()
        with self.holding(f"{IN_PLACE}\\Qt6Widgets.dll"):
            self.assertEqual(self.uninstall_in_place(), ABORTED)
            # Checked before any file went: the installation is whole and still runs.
            self.assertEqual(files_under(folder), installed)
            self.assertEqual(self.entry(), entry)
            self.assertIn(self.user.shortcut(), files_under(session.drive_c()))
        self.assertRunsFrom(folder)
        # Let go, it goes with the next uninstall.
        self.uninstall(folder, before)

    def test_upgrade_stops_before_it_removes_an_installation_with_a_file_held(self):
        session = self.session
        before, folder = self.install_where_it_can_run_in_place()
        installed = files_under(folder)
        entry = self.entry()
        for where in (IN_PLACE, "C:\\Tikarol2"):
            with self.subTest(into=where), self.holding(f"{IN_PLACE}\\Qt6Widgets.dll"):
                self.assertEqual(self.install("/S", f"/D={where}"), ABORTED)
                self.assertEqual(files_under(folder), installed)
                self.assertEqual(self.entry(), entry)
                self.assertFalse(os.path.exists(session.drive_c("Tikarol2")))
        self.assertRunsFrom(folder)
        self.uninstall(folder, before)

    def test_an_installation_that_lost_its_uninstaller_is_replaced_or_named(self):
        session = self.session
        before, folder = self.install_where_it_can_run_in_place()
        os.unlink(os.path.join(folder, "Uninstall.exe"))
        installed = files_under(folder)
        entry = self.entry()
        with self.subTest("into another folder: stopped, with the earlier one named"):
            self.assertEqual(self.install("/S", "/D=C:\\Tikarol2"), ABORTED)
            self.assertEqual(files_under(folder), installed)
            self.assertEqual(self.entry(), entry)
            self.assertFalse(os.path.exists(session.drive_c("Tikarol2")))
        with self.subTest("into its folder: replaced"):
            self.assertEqual(self.install("/S", f"/D={IN_PLACE}"), 0)
            self.assertInstalledAsDeployed(folder)
            self.assertEqual(self.tikarol_keys(), ["user:Tikarol"])
            self.assertEqual(self.entry().get("InstallLocation"), IN_PLACE)
        self.uninstall(folder, before)

    def test_the_folders_that_the_installation_made_go_with_it(self):
        session = self.session
        before = files_under(session.drive_c())
        os.makedirs(session.drive_c("Existing"))
        # Made by the installation: gone with the uninstaller, or with the next installation
        # elsewhere, which removes this one; one that was there stays.
        self.assertEqual(self.install("/S", "/D=C:\\Apps\\Countdown\\Tikarol"), 0)
        self.assertEqual(self.install("/S", "/D=C:\\Existing\\Tikarol"), 0)
        self.assertFalse(os.path.exists(session.drive_c("Apps")), "left by the upgrade")
        self.uninstall(session.drive_c("Existing", "Tikarol"), before)
        self.assertTrue(os.path.isdir(session.drive_c("Existing")))
        self.assertEqual(self.install("/S", "/D=C:\\Apps\\Countdown\\Tikarol"), 0)
        self.uninstall(session.drive_c("Apps", "Countdown", "Tikarol"), before)
        self.assertFalse(os.path.exists(session.drive_c("Apps")), "left by the uninstaller")

    def dark_share(self, window):
        """How much of what the screen shows inside the window is black."""
        left, top, width, height = window["rect"]
        shot = self.session.screenshot().crop(left + 8, top + 8, width - 16, height - 16)
        pixels = [shot.data[i:i + 3] for i in range(0, len(shot.data), 3)]
        return sum(1 for pixel in pixels if max(pixel) < DARK) / len(pixels)

    def assertInFront(self, window):
        """The screen shows the window, once drawn, and not the black board of a Tikarol over
        it."""
        try:
            harness.wait_until(lambda: self.dark_share(window) < 0.3, TIMEOUT, "")
        except TimeoutError:
            self.fail(f"{window['title']!r} at {window['rect']} is "
                      f"{self.dark_share(window):.0%} black: behind Tikarol's board")

    def test_its_window_and_question_come_in_front_of_a_program_that_does_not_close(self):
        session = self.session
        with self.hung():
            wizard = Wizard(self, f"/D={IN_PLACE}")
            with self.subTest("the installer's window"):
                self.assertTrue(wizard.window["topmost"], wizard.window)
                self.assertInFront(wizard.window)
            wizard.next(MODE_PAGE)
            wizard.next(DIRECTORY_PAGE)
            wizard.next(COMPONENTS_PAGE)
            wizard.next(INSTALLING_PAGE)
            question = wizard.question()
            with self.subTest("the question"):
                self.assertTrue(question["topmost"] and question["foreground"], question)
                self.assertInFront(question)
            session.press(question["hwnd"], IDCANCEL)
            harness.wait_until(lambda: wizard.page() == ABORTED_PAGE, TIMEOUT, "the abort")
            session.press(wizard.window["hwnd"], IDCANCEL)
            self.assertEqual(wizard.program.wait_exit(TIMEOUT), ABORTED)

    def test_the_choice_of_mode_and_the_finish_pages_start(self):
        # For the current user, a user without administrator rights, and the installer starts
        # the program itself; for every user, chosen on the page, an administrator, and the
        # installer leaves the start to the desktop's shell, which runs as the user.
        session = self.session
        for mode, limited, starter in ((self.user, True, None), (self.machine, False, "explorer.exe")):
            with self.subTest(mode.name):
                before = files_under(session.drive_c())
                wizard = Wizard(self, limited=limited)
                wizard.next(MODE_PAGE)
                self.assertEqual(session.control_text(wizard.window["hwnd"], FOR_ME)[0].strip(),
                                 "Только для меня (права администратора не нужны)")
                if mode is self.machine:
                    session.press(wizard.window["hwnd"], FOR_EVERYONE)
                wizard.next(DIRECTORY_PAGE)
                # The directory page's folder box, filled in as the page is shown.
                folder_box = lambda: session.control_text(wizard.window["hwnd"], FOLDER_BOX)
                try:
                    harness.wait_until(lambda: folder_box()[0] == mode.installed, TIMEOUT, "")
                except TimeoutError:
                    self.assertEqual(folder_box()[0], mode.installed)
                wizard.next(COMPONENTS_PAGE)
                session.press(wizard.window["hwnd"], IDOK)
                harness.wait_until(lambda: wizard.page() == FINISH_PAGE, TIMEOUT,
                                   "the finish page")
                parent = session.watch_parent("Tikarol.exe")
                # "Запустить Tikarol" is ticked.
                session.press(wizard.window["hwnd"], IDOK)
                self.assertEqual(wizard.program.wait_exit(TIMEOUT), 0)
                self.assertEqual(parent.wait_exit(TIMEOUT), 0, parent.log())
                self.assertEqual(parent.log().strip().lower(),
                                 starter or wizard.executable.lower())
                harness.wait_until(lambda: any(DECEMBER_TITLE.match(window["title"])
                                               for window in session.program_windows()),
                                   TIMEOUT, "a counting window of Tikarol.exe")
                self.assertEqual(self.entry(mode).get("InstallLocation"), mode.installed)
                self.close_started_program()
                self.uninstall(session.drive_c(*mode.folder), before, limited=limited)

    def test_second_folder_leaves_one_installation(self):
        session = self.session
        before = files_under(session.drive_c())
        self.assertEqual(self.install("/S", "/AUTOSTART"), 0)
        first = session.drive_c(*self.user.folder)
        second = session.drive_c("Tikarol2")
        self.assertEqual(self.install("/S", "/D=C:\\Tikarol2"), 0)
        self.assertFalse(os.path.exists(first), f"{sorted(files_under(first))} left in {first}")
        self.assertInstalledAsDeployed(second)
        self.assertEqual(self.tikarol_keys(), ["user:Tikarol"])
        self.assertEqual(self.entry().get("InstallLocation"), "C:\\Tikarol2")
        shortcuts = sorted(path for path in files_under(session.drive_c()) - before
                           if path.lower().endswith(".lnk"))
        self.assertEqual(len(shortcuts), 2, "the Start-menu shortcut and, as before, Startup's")
        for shortcut in shortcuts:
            self.assertStartsProgram(shortcut, "C:\\Tikarol2")
        self.uninstall(second, before)

    def test_portable_zip_unpacks_into_one_folder_and_runs_there(self):
        session = self.session
        archive = self.kit.portable_zip()
        self.assertIsNotNone(archive, f"no Tikarol-<version>-windows.zip in {self.kit.folder}")
        release = re.search(r"Tikarol-(.+)-windows\.zip$", archive).group(1)
        # "Extract here" in a Downloads folder that holds the user's files, DLLs among them.
        downloads = session.drive_c("users", "Public", "Downloads")
        os.makedirs(downloads, exist_ok=True)
        with open(os.path.join(downloads, "dwmapi.dll"), "wb") as file:
            file.write(b"not Windows' own")
        with zipfile.ZipFile(archive) as unpacked:
            unpacked.extractall(downloads)
            entries = unpacked.infolist()
        self.assertEqual({entry.filename.split("/")[0] for entry in entries}, {f"Tikarol-{release}"},
                         "one folder at the top")
        folder = os.path.join(downloads, f"Tikarol-{release}")
        self.assertEqual(files_under(folder), files_under(self.kit.deploy))
        with self.subTest("the same bytes from every build of the commit"):
            # One order, and one time: the build's, as a DOS time in UTC, rounded up to 2 s.
            names = [entry.filename for entry in entries]
            self.assertEqual(names, sorted(names))
            epoch = self.kit.source_date_epoch()
            expected = time.gmtime(epoch + epoch % 2)[:6]
            self.assertEqual({entry.date_time for entry in entries}, {expected})
        self.assertRunsFrom(folder)

    def test_licence_texts(self):
        with zipfile.ZipFile(self.kit.portable_zip()) as archive:
            top = archive.namelist()[0].split("/")[0]
            names = {name.removeprefix(top + "/") for name in archive.namelist()}
            self.assertLessEqual(LICENCE_TEXTS, names)
            raw = {name: archive.read(f"{top}/{name}") for name in LICENCE_TEXTS}
        # UTF-8 that is not plain ASCII opens as such in every Notepad only after a byte order
        # mark; Qt's and MinGW-w64's texts name their authors in it.
        for name in ("licenses/Qt.txt", "licenses/MinGW-w64.txt"):
            self.assertTrue(any(byte > 0x7F for byte in raw[name]), f"{name} is plain ASCII")
        for name, data in raw.items():
            with self.subTest(name):
                self.assertEqual(data.startswith(UTF8_BOM), any(byte > 0x7F for byte in data),
                                 "a byte order mark before UTF-8 that is not ASCII, and only then")
        text = {name: data.decode("utf-8-sig") for name, data in raw.items()}
        source_version = subprocess.run(
            ["dpkg-query", "-W", "-f=${source:Version}", "qt6-base-dev"],
            capture_output=True, text=True, check=True).stdout
        # Each text as its licence needs it, and readable in Notepad.
        for name, needed in (("licenses/Tikarol.txt", "Permission is hereby granted"),
                             ("licenses/LGPL-3.0.txt", "GNU LESSER GENERAL PUBLIC LICENSE"),
                             ("licenses/GPL-3.0.txt", "GNU GENERAL PUBLIC LICENSE"),
                             ("licenses/Qt.txt", f"qt6-base={source_version}"),
                             ("licenses/Qt.txt", "-DFEATURE_network=OFF"),
                             ("licenses/MinGW-w64.txt", "GCC RUNTIME LIBRARY EXCEPTION"),
                             ("licenses/MinGW-w64.txt", "mingw-w64-libraries/winpthreads")):
            with self.subTest(name, needed=needed):
                self.assertIn(needed, text[name])
                self.assertNotRegex(text[name], r"[^\r]\n", "lines end in CR LF")


if __name__ == "__main__":
    wine.main()
