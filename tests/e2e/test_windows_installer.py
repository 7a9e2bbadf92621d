"""End-to-end tests of what Windows users download, under Wine: the installer, installed
silently, the program started from the installed folder, then uninstalled silently with nothing
left behind; and the portable zip, unpacked and started where it was unpacked.

    python3 test_windows_installer.py --kit build-windows --tools DIR --prefix DIR
"""

import filecmp
import os
import re
import sys
import zipfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support import harness  # noqa: E402
import test_countdown_window as countdown  # noqa: E402
from support import wine  # noqa: E402

TIMEOUT = 60
UNINSTALL_KEYS = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
INSTALL_FOLDER = ("Program Files", "Tikarol")
INSTALLED = "C:\\Program Files\\Tikarol"
START_MENU = ("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs")
# What Wine itself changes in a prefix as programs come and go.
WINE_CHANGES = re.compile(r"^(windows/temp/|users/[^/]+/(AppData/Local/)?Temp/|windows/logs/)",
                          re.IGNORECASE)
# Where Wine keeps 32-bit Windows support; a 32-bit installer needs it.
WINE32 = ("/usr/lib/wine/i386-windows", "/usr/lib/i386-linux-gnu/wine")
IMAGE_FILE_MACHINE_I386 = 0x14C


def files_under(folder):
    """Every file and link below folder, as paths relative to it with forward slashes."""
    found = set()
    for root, dirs, files in os.walk(folder):
        for name in files + [d for d in dirs if os.path.islink(os.path.join(root, d))]:
            found.add(os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/"))
    return found


class WindowsInstallerTest(wine.WineTest):
    clock = countdown.DECEMBER_CLOCK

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

    def tikarol_keys(self):
        """Entries of the list of installed programs that belong to Tikarol, in either view."""
        keys = []
        for view in (64, 32):
            found = self.registry(UNINSTALL_KEYS, view)
            keys += [f"{view}:{name}" for name in (found[1] if found else [])
                     if "tikarol" in name.lower()]
        return keys

    def assertRunsFrom(self, folder):
        """Tikarol.exe of folder starts, counts, shows the board and ends cleanly."""
        session = self.session
        program, window = self.start(program=os.path.join(folder, "Tikarol.exe"))
        try:
            harness.wait_until(
                lambda: countdown.DECEMBER_TITLE.match(session.title(window) or ""), TIMEOUT,
                "a countdown title")
            # Drawn a moment after the title on a busy machine.
            shot = []
            try:
                harness.wait_until(lambda: shot.append(session.screenshot()) or not
                                   countdown.board_problems(shot[-1], *self.screen), TIMEOUT,
                                   "the board")
            except TimeoutError:
                self.assertEqual(countdown.board_problems(shot[-1], *self.screen), [])
        finally:
            # Also after a failed check: a running copy would keep the uninstaller waiting.
            session.request_close(window)
            self.assertEndsCleanly(program)

    def assertStartsProgram(self, shortcut):
        """The .lnk at shortcut (a path below drive C:) starts the installed Tikarol.exe."""
        with open(self.session.drive_c(shortcut), "rb") as file:
            link = file.read()
        target = f"{INSTALLED}\\Tikarol.exe"
        self.assertTrue(target.encode("utf-16-le") in link or target.encode() in link,
                        f"{shortcut} should start {target}")

    def uninstall(self, folder, before):
        """Runs the uninstaller silently; asserts that it leaves nothing of the installation."""
        session = self.session
        # NSIS's uninstaller runs from a copy of itself in the temporary folder and the one
        # started returns at once; it is done when that copy has gone.
        session.wine(os.path.join(folder, "Uninstall.exe"), "/S")
        harness.wait_until(lambda: not os.path.exists(folder) and not session.left_behind(),
                           TIMEOUT, "the uninstaller to finish")
        left = sorted(path for path in files_under(session.drive_c()) - before
                      if not WINE_CHANGES.match(path))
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
        before = files_under(session.drive_c())
        self.assertEqual(self.tikarol_keys(), [])

        session.wine(installer, "/S")
        folder = session.drive_c(*INSTALL_FOLDER)
        deployed = files_under(self.kit.deploy)
        with self.subTest("installed files"):
            self.assertEqual(files_under(folder), deployed | {"Uninstall.exe"})
            _, mismatched, errors = filecmp.cmpfiles(self.kit.deploy, folder, sorted(deployed),
                                                     shallow=False)
            self.assertEqual(mismatched + errors, [], "installed files unlike the deployed ones")
        with self.subTest("Start-menu shortcut"):
            added = files_under(session.drive_c()) - before
            shortcuts = sorted(path for path in added if path.lower().endswith(".lnk"))
            self.assertEqual(shortcuts, ["/".join(START_MENU + ("Tikarol.lnk",))],
                             "one Start-menu shortcut, no autostart unless chosen")
            self.assertStartsProgram(shortcuts[0])
        with self.subTest("list of installed programs"):
            self.assertEqual(self.tikarol_keys(), ["64:Tikarol"])
            values, _ = self.registry(f"{UNINSTALL_KEYS}\\Tikarol", 64)
            self.assertEqual(values.get("DisplayName"), "Tikarol")
            self.assertEqual(values.get("DisplayVersion"), version)
            self.assertEqual(values.get("DisplayIcon"), f"{INSTALLED}\\Tikarol.exe,0")
            self.assertEqual(values.get("UninstallString"), f'"{INSTALLED}\\Uninstall.exe"')
            self.assertIn(f"FileVersion={version}",
                          session.tool("version", f"{INSTALLED}\\Tikarol.exe").splitlines())

        with self.subTest("started from the installed folder"):
            self.assertRunsFrom(folder)

        self.uninstall(folder, before)

    def test_start_with_windows_when_chosen(self):
        session = self.session
        installer = self.kit.installer()
        self.assertIsNotNone(installer, f"no Tikarol-<version>-setup.exe in {self.kit.folder}")
        before = files_under(session.drive_c())
        session.wine(installer, "/S", "/AUTOSTART")
        # The folder's name is cased as the system has it ("StartUp" in Wine).
        startup = "/".join(START_MENU + ("Startup", "Tikarol.lnk")).lower()
        shortcuts = [path for path in files_under(session.drive_c()) - before
                     if path.lower() == startup]
        self.assertEqual(len(shortcuts), 1, "one shortcut in the common Startup folder")
        self.assertStartsProgram(shortcuts[0])
        self.uninstall(session.drive_c(*INSTALL_FOLDER), before)

    def test_portable_zip_runs_where_it_is_unpacked(self):
        session = self.session
        archive = self.kit.portable_zip()
        self.assertIsNotNone(archive, f"no Tikarol-<version>-windows.zip in {self.kit.folder}")
        folder = session.drive_c("users", "Public", "Tikarol")
        with zipfile.ZipFile(archive) as unpacked:
            unpacked.extractall(folder)
        self.assertEqual(files_under(folder), files_under(self.kit.deploy))
        self.assertRunsFrom(folder)


if __name__ == "__main__":
    wine.main()
