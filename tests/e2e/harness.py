"""Runs Tikarol on a private X server (Xvfb with openbox, or another desktop of
scripts/xsession.py) with a faked wall clock and reads back what a user would see: window
properties, the title and the screen's pixels."""

import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ left in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import xsession  # noqa: E402

FAKETIME_LIBRARY = xsession.FAKETIME_LIBRARY
REQUIRED_TOOLS = ("Xvfb", "openbox", "xdotool", "wmctrl", "xprop", "xwininfo", "xdpyinfo", "import",
                  "dbus-daemon", "xmessage")
STARTUP_TIMEOUT = xsession.STARTUP_TIMEOUT
TOOL_TIMEOUT = xsession.TOOL_TIMEOUT
PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


def _end_with_test_process():
    # Should the test process be killed (e.g. by a ctest timeout), nothing stays behind.
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def start(command, **kwargs):
    return subprocess.Popen(command, preexec_fn=_end_with_test_process, **kwargs)


def require_tools():
    # A missing tool must fail the run, not skip it: CI is supposed to have them all.
    missing = [tool for tool in REQUIRED_TOOLS if shutil.which(tool) is None]
    if not os.path.exists(FAKETIME_LIBRARY):
        missing.append(FAKETIME_LIBRARY)
    if missing:
        raise AssertionError("missing for the end-to-end tests: " + ", ".join(missing))


wait_until = xsession.wait_until


stop_process = xsession.stop_popen


class _CursorImage(ctypes.Structure):
    # XFixesCursorImage of XFixes 2 and later.
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


def cursor_image(display):
    """The pointer's current cursor on display, from XFixes: (name, its pixels). The name is
    'left_ptr', 'pointer' and so on where a cursor theme is installed, '' with X's own cursors."""
    x11, xfixes = ctypes.CDLL("libX11.so.6"), ctypes.CDLL("libXfixes.so.3")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise RuntimeError(f"cannot open display {display}")
    try:
        image = xfixes.XFixesGetCursorImage(connection)
        if not image:
            raise RuntimeError("no cursor image")
        c = image.contents
        name = c.name.decode() if c.name else ""
        return name, (c.width, c.height, c.xhot, c.yhot, tuple(c.pixels[:c.width * c.height]))
    finally:
        x11.XCloseDisplay(connection)


class Screenshot:
    """A decoded binary PPM (P6, 8 bits a sample)."""

    _SEPARATOR = rb"(?:\s|#[^\n]*\n)+"  # whitespace, or a comment up to the end of its line
    _HEADER = re.compile(rb"P6" + (_SEPARATOR + rb"(\d+)") * 3 + rb"\s")

    def __init__(self, ppm):
        header = self._HEADER.match(ppm)
        if not header or header.group(3) != b"255":
            raise ValueError(f"not an 8-bit P6 image: {ppm[:40]!r}")
        self.width, self.height = int(header.group(1)), int(header.group(2))
        self.data = ppm[header.end():]

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def colours(self, left, top, right, bottom):
        """The set of colours in the rectangle, both corners inclusive."""
        return {self.pixel(x, y) for y in range(top, bottom + 1) for x in range(left, right + 1)}


class Program:
    """The program under test, started by us so that its PID is the one on its window."""

    def __init__(self, process, log_path):
        self.process = process
        self.pid = process.pid
        self.log_path = log_path

    def running(self):
        return self.process.poll() is None

    def send_signal(self, signum):
        self.process.send_signal(signum)

    def wait_exit(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError(f"program still running after {timeout} s") from None

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()


class XSession(xsession.XSession):
    """Xvfb with a desktop, openbox unless told otherwise; use as a context manager so that
    everything started goes away."""

    def __init__(self, width, height, desktop="openbox"):
        super().__init__(width, height, desktop, font_cache=False)

    def launch(self, program, clock, zone="UTC"):
        """Starts program with its wall clock starting at clock: a local time of zone such as
        '2026-12-05 14:07:09', or an instant in seconds since the epoch."""
        # Only the wall clock is faked: Qt's timers run on the monotonic clock and stay real, and
        # file times stay true, or fontconfig would take its caches for stale and rebuild them.
        env = dict(xsession.faked_clock(f"@{clock}"), FAKETIME_DONT_FAKE_MONOTONIC="1", TZ=zone)
        if isinstance(clock, int):
            env["FAKETIME_FMT"] = "%s"
        log_path = os.path.join(self.workdir, f"program-{len(self.processes)}.log")
        process = self.start_program([program], env, log_path)
        return Program(process.popen, log_path)

    # X tools

    def windows_of(self, pid):
        """The managed top-level windows whose _NET_WM_PID is pid, as ints."""
        lines = (line.split(None, 3) for line in self.run("wmctrl", "-lp").splitlines())
        return [int(f[0], 16) for f in lines if len(f) >= 3 and f[2] == str(pid)]

    def find_window(self, pid, timeout=STARTUP_TIMEOUT):
        windows = wait_until(lambda: self.windows_of(pid), timeout, f"a window of PID {pid}")
        return windows[0]

    def active_window(self):
        match = re.search(r"window id # (0x[0-9a-f]+)",
                          self.run("xprop", "-root", "_NET_ACTIVE_WINDOW"))
        return int(match.group(1), 16) if match else None

    def property(self, window, name):
        """xprop's text for one property, '' when the window or the property is missing."""
        text = self.run("xprop", "-notype", "-id", str(window), name)
        return "" if re.match(r"\S+:\s+(not found|no such atom)", text) else text

    def title(self, window):
        match = re.search(r'= "(.*)"', self.property(window, "_NET_WM_NAME"))
        return match.group(1) if match else None

    def cardinals(self, window, name):
        """A numeric property as a tuple, e.g. _NET_FRAME_EXTENTS or _MOTIF_WM_HINTS."""
        _, _, values = self.property(window, name).partition("=")
        return tuple(int(v, 0) for v in values.split(",")) if values.strip() else ()

    def net_wm_state(self, window):
        _, _, atoms = self.property(window, "_NET_WM_STATE").partition("=")
        return {atom.strip() for atom in atoms.split(",") if atom.strip()}

    def wm_state(self, window):
        """'Normal', 'Iconic' or 'Withdrawn' from the ICCCM WM_STATE."""
        match = re.search(r"window state: (\w+)", self.property(window, "WM_STATE"))
        return match.group(1) if match else None

    def window_info(self, window):
        """xwininfo's fields, e.g. info['Absolute upper-left X'] or info['Map State']."""
        lines = self.run("xwininfo", "-id", str(window)).splitlines()
        return dict(line.strip().split(": ", 1) for line in lines if ": " in line)

    def geometry(self, window):
        """(x, y, width, height) on the screen."""
        info = self.window_info(window)
        keys = ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")
        return tuple(int(info[key]) for key in keys) if all(k in info for k in keys) else None

    def screenshot(self):
        ppm = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env,
                             capture_output=True, check=True, timeout=TOOL_TIMEOUT).stdout
        return Screenshot(ppm)

    # Input and window manager requests

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, timeout=TOOL_TIMEOUT)

    def wmctrl(self, *args):
        subprocess.run(["wmctrl", *args], env=self.env, check=True, timeout=TOOL_TIMEOUT)

    def cursor(self):
        return cursor_image(self.env["DISPLAY"])

    def mouse_move(self, x, y):
        self.xdotool("mousemove", "--sync", str(x), str(y))

    def click(self, button=1):
        self.xdotool("click", str(button))

    def key(self, keys):
        """Types keys (e.g. 'alt+F4') into whatever has the focus, as a user would."""
        self.xdotool("key", keys)

    def minimize(self, window):
        self.xdotool("windowminimize", str(window))

    def activate(self, window):
        # _NET_ACTIVE_WINDOW, which also de-iconifies.
        self.wmctrl("-ia", hex(window))

    def request_close(self, window):
        # _NET_CLOSE_WINDOW: openbox then sends WM_DELETE_WINDOW, as for a click on a close button.
        self.wmctrl("-ic", hex(window))


def take_program_argument(argv):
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

    program_path = None
    clock = "2026-12-05 14:07:09"

    @classmethod
    def setUpClass(cls):
        require_tools()
        if not cls.program_path or not os.access(cls.program_path, os.X_OK):
            raise AssertionError(f"no program to test: {cls.program_path!r}")

    def launch(self, session, clock=None):
        """Starts the program; returns it and its window."""
        program = session.launch(self.program_path, clock or self.clock)
        try:
            return program, session.find_window(program.pid)
        except TimeoutError as error:
            raise AssertionError(f"{error}; exit code {program.process.poll()}, output:\n"
                                 + program.log()) from None

    def start(self, session, clock=None):
        """launch, then wait until the window covers the screen."""
        program, window = self.launch(session, clock)
        wait_until(lambda: session.geometry(window) == (0, 0, session.width, session.height),
                   STARTUP_TIMEOUT, "the window to cover the screen")
        return program, window


def skip(reason):
    """Reports the calling test file skipped, with its reason, to CTest (SKIP_RETURN_CODE 77)."""
    print(f"skipped: {reason}")
    sys.exit(77)


def main():
    xsession.run_in_session_bus()
    path = take_program_argument(sys.argv)
    ProgramTest.program_path = os.path.abspath(path) if path else None
    unittest.main(module="__main__")
