"""The program under test on a desktop of its own (Xvfb with openbox unless told otherwise), with
a faked wall clock, for unittest: it is started as a user would and read back through what a user
sees, the window's properties, its title and the screen's pixels."""

import os
import shutil
import sys
import subprocess
import unittest
from typing import Any, NoReturn

from . import bus, x11
from .clock import DECEMBER_CLOCK, FAKETIME_LIBRARY, faked_clock
# What the tests take from here along with the harness.
from .processes import STARTUP_TIMEOUT, TOOL_TIMEOUT, start, wait_until  # noqa: F401
from .processes import stop_popen as stop_process  # noqa: F401
from .screenshots import Screenshot  # noqa: F401

REQUIRED_TOOLS = ("Xvfb", "openbox", "xdotool", "wmctrl", "xprop", "xwininfo", "xdpyinfo", "import",
                  "dbus-daemon", "xmessage")


def require_tools() -> None:
    # A missing tool must fail the run, not skip it: CI is supposed to have them all.
    missing = [tool for tool in REQUIRED_TOOLS if shutil.which(tool) is None]
    if not os.path.exists(FAKETIME_LIBRARY):
        missing.append(FAKETIME_LIBRARY)
    if missing:
        raise AssertionError("missing for the end-to-end tests: " + ", ".join(missing))


class Program:
    """The program under test, started by us so that its PID is the one on its window."""

    def __init__(self, process: subprocess.Popen, log_path: str):
        self.process = process
        self.pid = process.pid
        self.log_path = log_path

    def running(self) -> bool:
        return self.process.poll() is None

    def send_signal(self, signum: int) -> None:
        self.process.send_signal(signum)

    def wait_exit(self, timeout: float) -> int:
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError(f"program still running after {timeout} s") from None

    def log(self) -> str:
        with open(self.log_path, errors="replace") as f:
            return f.read()


class XSession(x11.XSession):
    """Xvfb with a desktop, openbox unless told otherwise; use as a context manager so that
    everything started goes away."""

    def __init__(self, width: int, height: int, desktop: str = "openbox",
                 monitors: list[x11.Rect] | str | None = None, **server: Any):
        super().__init__(width, height, desktop, font_cache=False, monitors=monitors, **server)

    def launch(self, program: str, clock: str | int, zone: str = "UTC") -> Program:
        """Starts program with its wall clock starting at clock: a local time of zone such as
        '2026-12-05 14:07:09', or an instant in seconds since the epoch."""
        # Only the wall clock is faked: Qt's timers run on the monotonic clock and stay real, and
        # file times stay true, or fontconfig would take its caches for stale and rebuild them.
        env = dict(faked_clock(f"@{clock}"), FAKETIME_DONT_FAKE_MONOTONIC="1", TZ=zone)
        if isinstance(clock, int):
            env["FAKETIME_FMT"] = "%s"
        log_path = os.path.join(self.workdir, f"program-{len(self.processes)}.log")
        process = self.start_program([program], env, log_path)
        return Program(process.popen, log_path)


def take_program_argument(argv: list[str]) -> str | None:
    """Removes --program PATH (or --program=PATH) from argv and returns PATH."""
    for i, arg in enumerate(argv):
        if arg == "--program" and i + 1 < len(argv):
            path = argv[i + 1]
            del argv[i:i + 2]
            return path
        if arg.startswith("--program="):
            del argv[i]
            return arg.split("=", 1)[1]
    return os.environ.get("TIKAROL_PROGRAM")


class ProgramTest(unittest.TestCase):
    """Tests of the program given by --program PATH or TIKAROL_PROGRAM; run them with main()."""

    program_path: str | None = None
    clock = DECEMBER_CLOCK

    @classmethod
    def setUpClass(cls):
        require_tools()
        if not cls.program_path or not os.access(cls.program_path, os.X_OK):
            raise AssertionError(f"no program to test: {cls.program_path!r}")

    def launch(self, session: XSession, clock: str | int | None = None) -> tuple[Program, int]:
        """Starts the program; returns it and its window."""
        program = session.launch(self.program_path, clock or self.clock)
        try:
            return program, session.find_window(program.pid)
        except TimeoutError as error:
            raise AssertionError(f"{error}; exit code {program.process.poll()}, output:\n"
                                 + program.log()) from None

    def start(self, session: XSession, clock: str | int | None = None) -> tuple[Program, int]:
        """launch, then wait until the window covers the screen."""
        program, window = self.launch(session, clock)
        wait_until(lambda: session.geometry(window) == (0, 0, session.width, session.height),
                   STARTUP_TIMEOUT, "the window to cover the screen")
        return program, window


def skip(reason: str) -> NoReturn:
    """Reports the calling test file skipped, with its reason, to CTest (SKIP_RETURN_CODE 77)."""
    print(f"skipped: {reason}")
    sys.exit(77)


def main() -> None:
    bus.run_in_session_bus()
    path = take_program_argument(sys.argv)
    ProgramTest.program_path = os.path.abspath(path) if path else None
    unittest.main(module="__main__")
