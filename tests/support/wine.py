"""Runs the Windows build of Tikarol under Wine on the private X server of harness.py, with the
wall clock faked by libfaketime (preloaded into Wine, it fakes the Windows program's clock too).

Every session has its own Wine prefix, copied from one prepared prefix, and its own wineserver, so
it never touches another prefix and ends everything it started. The Windows build is the folder
that scripts/windows fills: deploy/Tikarol.exe, the zip and the installer, or SKIPPED with the
reason it could not be made. The small Windows tools of tests/windows/tools read what Windows
itself sees: launch.exe starts a program with a show command, processes.exe lists the prefix's
processes, window.exe shows, restores and moves the program's windows and presses a dialog's
buttons, version.exe and icon.exe read an executable's version resource and icon, hold.exe holds
a file open as another program would, limited.exe runs a program without administrator rights,
and display.exe changes the displays as Windows' settings do.
"""

import argparse
import fcntl
import glob
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

from . import bus, harness

WINE_TOOLS = ("wine", "wineserver", "wineboot")
# No Mono or Gecko download prompt, and no menu entries or file associations on the host.
DLL_OVERRIDES = "mscoree,mshtml=;winemenubuilder.exe=d"
WINE_TIMEOUT = 60
PROGRAM_NAME = "tikarol.exe"
# What a prefix of Wine 8 runs by itself; anything else after a program has ended was left behind.
WINE_OWN_PROCESSES = {"services.exe", "winedevice.exe", "plugplay.exe", "svchost.exe",
                      "rpcss.exe", "explorer.exe", "processes.exe", "conhost.exe"}


# A caller's choices of Wine that must not reach a prefix of the tests' own.
WINE_LOCATIONS = ("WINEPREFIX", "WINESERVER", "WINELOADER", "WINEARCH")


def base_env():
    env = dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES=DLL_OVERRIDES)
    for name in WINE_LOCATIONS:
        env.pop(name, None)
    return env


def windows_path(path):
    """The Windows name of a host path, through Wine's Z: drive."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def pe_machine(path):
    """The machine field of a PE executable's header, e.g. 0x8664 for x86-64."""
    with open(path, "rb") as file:
        header = file.read(4096)
    (offset,) = struct.unpack_from("<I", header, 0x3C)
    if header[offset:offset + 4] != b"PE\0\0":
        raise ValueError(f"{path} is not a PE executable")
    return struct.unpack_from("<H", header, offset + 4)[0]


class Kit:
    """The Windows build folder."""

    def __init__(self, folder):
        self.folder = os.path.abspath(folder)
        self.deploy = os.path.join(self.folder, "deploy")
        self.program = os.path.join(self.deploy, "Tikarol.exe")

    def missing(self):
        """Why there is nothing to test, or None."""
        skipped = os.path.join(self.folder, "SKIPPED")
        if os.path.exists(skipped):
            with open(skipped, errors="replace") as file:
                reason = file.readline().strip()
            return f"the Windows build was skipped: {reason or 'no reason given'}"
        if not os.path.isfile(self.program):
            return f"not built: no {self.program} (scripts/windows makes it)"
        return None

    def installer(self):
        return self._one("Tikarol-*-setup.exe")

    def source_date_epoch(self):
        """The build's one time, which every time stamp of what it packs carries."""
        with open(os.path.join(self.folder, "CMakeCache.txt")) as cache:
            for line in cache:
                if line.startswith("TIKAROL_SOURCE_DATE_EPOCH:"):
                    return int(line.split("=", 1)[1])
        raise AssertionError(f"no TIKAROL_SOURCE_DATE_EPOCH in {self.folder}/CMakeCache.txt")

    def portable_zip(self):
        return self._one("Tikarol-*-windows.zip")

    def _one(self, pattern):
        found = sorted(glob.glob(os.path.join(self.folder, pattern)))
        return found[-1] if found else None


def prepare_prefix(template):
    """Makes the prefix that sessions copy, once per Wine version; safe for tests side by side."""
    os.makedirs(os.path.dirname(os.path.abspath(template)), exist_ok=True)
    version = subprocess.run(["wine", "--version"], capture_output=True, text=True,
                             env=base_env()).stdout.strip()
    ready = os.path.join(template, "tikarol-ready")
    with open(template + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        remove_abandoned_sessions(os.path.dirname(os.path.abspath(template)))
        if os.path.exists(ready):
            with open(ready) as file:
                if file.read() == version:
                    return template
        shutil.rmtree(template, ignore_errors=True)
        home = template + ".home"
        os.makedirs(home, exist_ok=True)
        env = dict(base_env(), WINEPREFIX=template, HOME=home, TMPDIR=home)
        env.pop("DISPLAY", None)
        subprocess.run(["wineboot", "--init"], env=env, check=True, timeout=300,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "--wait"], env=env, check=True, timeout=300)
        # The user's folders are links into the home folder of the moment; make them plain folders
        # so that each copy keeps what is put on its desktop to itself.
        users = os.path.join(template, "drive_c", "users")
        for user in os.listdir(users):
            for entry in os.scandir(os.path.join(users, user)):
                if entry.is_symlink():
                    os.unlink(entry.path)
                    os.mkdir(entry.path)
        shutil.rmtree(home, ignore_errors=True)
        with open(ready, "w") as file:
            file.write(version)
    return template


def remove_abandoned_sessions(folder):
    """Removes the prefixes of sessions whose test process was killed before it could."""
    for session in glob.glob(os.path.join(folder, "session-*-*")):
        pid = os.path.basename(session).split("-")[1]
        if pid.isdigit() and not os.path.exists(f"/proc/{pid}"):
            shutil.rmtree(session, ignore_errors=True)


def copy_prefix(template, target):
    """Copies a prepared prefix; the system folders' 600 MB of DLLs, never written to, as hard
    links, everything else (registry, settings, users' folders) as real copies."""
    system = os.path.join(template, "drive_c", "windows")

    def copy(source, destination):
        if os.path.commonpath([source, system]) == system and source.lower().endswith(
                (".dll", ".exe", ".sys", ".drv", ".acm", ".ocx", ".cpl", ".tlb", ".ds")):
            try:
                return os.link(source, destination)
            except OSError:
                pass
        return shutil.copy2(source, destination)

    shutil.copytree(template, target, symlinks=True, copy_function=copy)
    os.unlink(os.path.join(target, "tikarol-ready"))
    return target


class WineSession(harness.XSession):
    """An X session with a Wine prefix and a wineserver of its own."""

    def __init__(self, width, height, template, tools):
        super().__init__(width, height)
        self.template, self.tools = template, tools
        self.prefix = None
        self.programs = []

    def open(self):
        super().open()
        self.start_wine()

    def start_wine(self):
        # Beside the prepared prefix, on its file system, so that the DLLs can be hard links.
        self.prefix = os.path.join(tempfile.mkdtemp(prefix=f"session-{os.getpid()}-",
                                                    dir=os.path.dirname(self.template)), "prefix")
        copy_prefix(self.template, self.prefix)
        # The session's environment, already cleaned of a faked clock and of other displays, and
        # with a home folder of its own, with the prefix's settings over the caller's.
        for name in WINE_LOCATIONS:
            self.env.pop(name, None)
        self.env.update(WINEDEBUG="-all", WINEDLLOVERRIDES=DLL_OVERRIDES, WINEPREFIX=self.prefix,
                        LANG="C.UTF-8", TZ="UTC")
        # Ours from the start, so that no program under a faked clock starts it; it stays until
        # close(), so that the prefix's own processes need not start again for every program.
        self.adopt(harness.start(["wineserver", "--foreground", "--persistent"], env=self.env))
        self.wine("wineboot")  # the prefix's services, started before any clock is faked

    def close(self):
        if self.env and "WINEPREFIX" in self.env:
            subprocess.run(["wineserver", "--kill"], env=self.env, timeout=WINE_TIMEOUT,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        super().close()
        if self.prefix:
            shutil.rmtree(os.path.dirname(self.prefix), ignore_errors=True)

    def drive_c(self, *parts):
        return os.path.join(self.prefix, "drive_c", *parts)

    def wine(self, *command, check=True):
        """Runs a Windows program to its end; returns its output."""
        returncode, output, errors = self.run_windows(*command)
        if check and returncode != 0:
            raise AssertionError(f"wine {' '.join(command)}: exit code {returncode}\n{errors}")
        return output

    def run_windows(self, *command):
        """Runs a Windows program to its end; returns its exit code, output and error output."""
        # Into files, not pipes: a program may start the prefix's own processes, which inherit
        # its output and keep a pipe open long after it has ended.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            result = subprocess.run(["wine", *command], env=self.env, stdin=subprocess.DEVNULL,
                                    stdout=out, stderr=err, timeout=WINE_TIMEOUT)
            out.seek(0)
            err.seek(0)
            output, errors = out.read(), err.read()
        return (result.returncode, output.decode("utf-8", errors="replace"),
                errors.decode(errors="replace"))

    def tool(self, name, *args, check=True):
        return self.wine(os.path.join(self.tools, name + ".exe"), *args, check=check)

    def windows_processes(self):
        """The executable names of every process of the prefix, as its wineserver lists them."""
        return [line.strip() for line in self.tool("processes").splitlines() if line.strip()]

    def left_behind(self):
        """Processes that are neither Wine's own nor the lister."""
        return sorted(p for p in self.windows_processes() if p.lower() not in WINE_OWN_PROCESSES)

    def program_windows(self, executable=None):
        """The visible top-level windows of Tikarol.exe, or of another executable, as Windows sees
        them: dicts of hwnd (int), iconic, zoomed, topmost, foreground (bools), rect (left, top,
        width, height) and title."""
        windows = []
        for line in self.tool("window", "list", *([executable] if executable else [])).splitlines():
            fields, _, title = line.partition(" title=")
            info = dict(field.split("=", 1) for field in fields.split())
            windows.append({"hwnd": int(info["hwnd"], 16), "title": title,
                            "rect": tuple(int(v) for v in info["rect"].split(",")),
                            **{k: info[k] == "1"
                               for k in ("iconic", "zoomed", "topmost", "foreground")}})
        return windows

    def restore(self, hwnd):
        """Restores a window as the taskbar does."""
        self.tool("window", "restore", hex(hwnd))

    def move(self, hwnd, rect):
        """Moves a window to rect (left, top, width, height), as Windows itself may."""
        self.tool("window", "move", hex(hwnd), *map(str, rect))

    def press(self, dialog, button):
        """Presses the button of a dialog, or of a page inside it, by its ID, as a click does."""
        self.tool("window", "press", hex(dialog), str(button))

    def control_text(self, dialog, control):
        """The text of a dialog's control and whether it is enabled, or None without it."""
        returncode, output, _ = self.run_windows(os.path.join(self.tools, "window.exe"), "text",
                                                 hex(dialog), str(control))
        if returncode != 0:
            return None
        text, _, enabled = output.rstrip("\r\n").rpartition("\t")
        return text, enabled == "1"

    def watch_parent(self, executable, seconds=WINE_TIMEOUT):
        """Starts processes.exe waiting for a process named executable; its parent's name is
        its output, read with harness.Program.log() once it has ended."""
        log_path = os.path.join(self.workdir, f"parent-{len(self.programs)}.log")
        with open(log_path, "w") as log:
            process = harness.start(["wine", os.path.join(self.tools, "processes.exe"), "parent",
                                     executable, str(seconds)], env=self.env,
                                    stdin=subprocess.DEVNULL, stdout=log,
                                    stderr=subprocess.STDOUT)
        self.adopt(process)
        return harness.Program(process, log_path)

    def launch(self, program, clock, zone="UTC", show=None, cwd=None, args=(), env=None):
        """Starts a Windows program with its wall clock starting at clock (see XSession.launch),
        directly with args or, with a show command, through launch.exe as a shortcut would; env
        adds variables (Wine hands a Windows program those starting WINEQT_ as QT_)."""
        env = dict(self.env, LD_PRELOAD=harness.FAKETIME_LIBRARY, FAKETIME=f"@{clock}",
                   FAKETIME_DONT_FAKE_MONOTONIC="1", NO_FAKE_STAT="1", TZ=zone, **(env or {}))
        if isinstance(clock, int):
            env["FAKETIME_FMT"] = "%s"
        command = ["wine", program, *args]
        if show is not None:
            command = ["wine", os.path.join(self.tools, "launch.exe"), str(show),
                       windows_path(program)]
        log_path = os.path.join(self.workdir, f"program-{len(self.programs)}.log")
        with open(log_path, "w") as log:
            process = harness.start(command, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                    stderr=subprocess.STDOUT, cwd=cwd or self.workdir)
        self.adopt(process)
        self.programs.append(process)
        return harness.Program(process, log_path)

    def windows_of(self, pid=None):
        """The managed windows of Tikarol.exe; Wine names their class after the executable, which
        also finds the program started through launch.exe, a process of its own."""
        lines = (line.split(None, 4) for line in self.run("wmctrl", "-lx").splitlines())
        return [int(f[0], 16) for f in lines
                if len(f) >= 3 and f[2].lower().startswith(PROGRAM_NAME + ".")]


class WineTest(unittest.TestCase):
    """Tests of the Windows build, one Wine session for all cases of a class."""

    kit = None
    template = None
    tools = None
    screen = (1280, 1024)
    clock = "2026-12-05 14:07:09"

    @classmethod
    def setUpClass(cls):
        cls.session = WineSession(*cls.screen, cls.template, cls.tools)
        cls.session.__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def tearDown(self):
        # A failed case must not leave its program to the next one; launch.exe's child is a
        # process of its own.
        for process in self.session.programs:
            harness.stop_process(process)
        self.session.programs.clear()
        # Nor the programs that those started, which outlive the Unix process of the one started
        # (an installer that limited.exe started).
        for name in set(self.session.left_behind()):
            self.session.wine("taskkill", "/f", "/im", name, check=False)
        harness.wait_until(
            lambda: not self.session.left_behind() and not self.session.windows_of(),
            WINE_TIMEOUT, "no Tikarol.exe left, nor any other program")

    def launch(self, clock=None, show=None, program=None, args=(), env=None):
        """Starts the program; returns it and its window."""
        earlier = set(self.session.windows_of())
        program = self.session.launch(program or self.kit.program, clock or self.clock,
                                      show=show, args=args, env=env)
        try:
            window = harness.wait_until(lambda: set(self.session.windows_of()) - earlier,
                                        harness.STARTUP_TIMEOUT, "a window of Tikarol.exe")
        except TimeoutError as error:
            raise AssertionError(f"{error}; exit code {program.process.poll()}, processes "
                                 f"{self.session.windows_processes()}, output:\n"
                                 + program.log()) from None
        return program, window.pop()

    def start(self, clock=None, program=None, args=()):
        """launch, then wait until the window covers the screen."""
        program, window = self.launch(clock, program=program, args=args)
        harness.wait_until(lambda: self.session.geometry(window) == (0, 0, *self.screen),
                           harness.STARTUP_TIMEOUT, "the window to cover the screen")
        return program, window

    def assertEndsCleanly(self, program, timeout=10):
        """Exit code 0, and nothing of the program left in the prefix."""
        self.assertEqual(program.wait_exit(timeout), 0, program.log())
        harness.wait_until(lambda: not self.session.left_behind(), 10,
                           "every process of the program to end")
        harness.wait_until(lambda: not self.session.windows_of(), 10, "its window to go")


def main():
    """Runs the WineTest cases of the calling script; skipped (77) without the Windows build."""
    bus.run_in_session_bus()
    parser = argparse.ArgumentParser()
    parser.add_argument("--kit", required=True, help="the Windows build folder (build-windows)")
    parser.add_argument("--tools", required=True, help="the folder of launch.exe and the others")
    parser.add_argument("--prefix", required=True, help="where the prepared Wine prefix is kept")
    args, rest = parser.parse_known_args()
    kit = Kit(args.kit)
    reason = kit.missing()
    if reason:
        harness.skip(reason)
    harness.require_tools()
    missing = [tool for tool in WINE_TOOLS if shutil.which(tool) is None]
    tools = [os.path.join(args.tools, f"{name}.exe")
             for name in ("launch", "processes", "version", "icon", "window", "hold", "limited",
                          "display")]
    missing += [tool for tool in tools if not os.path.isfile(tool)]
    if missing:
        raise AssertionError("missing for the Windows end-to-end tests: " + ", ".join(missing))
    WineTest.kit, WineTest.tools = kit, os.path.abspath(args.tools)
    WineTest.template = prepare_prefix(os.path.abspath(args.prefix))
    unittest.main(module="__main__", argv=[sys.argv[0], *rest])
