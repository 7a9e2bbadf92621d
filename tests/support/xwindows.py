"""The X tools that read a desktop's windows: which are a program's, which is active, each one's
properties, state and geometry, and where the panel lies.

    class XSession(Session, WindowReader): ...
"""

import re
import subprocess
from collections.abc import Callable

from .desktops import Desktop
from .processes import STARTUP_TIMEOUT, TOOL_TIMEOUT, LineReader, Process, wait_until
from .xserver import Rect


class WindowReader:
    """What xprop, xwininfo, xdotool and wmctrl tell of the windows, for a session class that has
    these:"""

    desktop: Desktop  # whether the window manager keeps _NET_CLIENT_LIST, its panel's class
    width: int  # the screen's
    height: int
    primary: Rect  # the primary monitor
    run: Callable[..., str]  # a tool's output on the session's display, '' when it fails
    start: Callable[..., Process]  # a tool started on the session's display

    def windows_of(self, pid: int) -> list[int]:
        """The managed top-level windows whose _NET_WM_PID is pid."""
        if not self.desktop.client_list:
            # Shown ones only: Qt's hidden helper windows carry the PID too.
            return [int(w) for w in self.run("xdotool", "search", "--onlyvisible", "--pid",
                                             str(pid)).split()]
        lines = (line.split(None, 3) for line in self.run("wmctrl", "-lp").splitlines())
        return [int(f[0], 16) for f in lines if len(f) >= 3 and f[2] == str(pid)]

    def find_window(self, pid: int, timeout: float = STARTUP_TIMEOUT) -> int:
        """The managed top-level window whose _NET_WM_PID is pid, waiting on _NET_CLIENT_LIST
        changes as the window manager announces them (where it keeps no list, looking again
        until one shows)."""
        if not self.desktop.client_list:
            return wait_until(lambda: self.windows_of(pid), timeout, f"a window of PID {pid}")[0]
        checked: dict[str, bool] = {}

        def owned(line: str) -> int | None:
            for window in re.findall(r"0x[0-9a-f]+", line):
                if window not in checked:
                    text = self.run("xprop", "-id", window, "_NET_WM_PID")
                    checked[window] = text.strip().endswith(f"= {pid}")
                if checked[window]:
                    return int(window, 16)
            return None

        spy = self.start(["xprop", "-root", "-spy", "_NET_CLIENT_LIST"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        lines: list[str] = []
        reader = LineReader(spy, lambda now, line: lines.append(line))
        try:
            return reader.wait_for(lambda: lines and owned(lines[-1]), timeout,
                                   f"a window of PID {pid}")
        finally:
            spy.stop()
            reader.thread.join(TOOL_TIMEOUT)
            spy.popen.stdout.close()

    def active_window(self) -> int | None:
        match = re.search(r"window id # (0x[0-9a-f]+)",
                          self.run("xprop", "-root", "_NET_ACTIVE_WINDOW"))
        return int(match.group(1), 16) if match else None

    def property(self, window: int, name: str) -> str:
        """xprop's text for one property, '' when the window or the property is missing."""
        text = self.run("xprop", "-notype", "-id", str(window), name)
        return "" if re.match(r"\S+:\s+(not found|no such atom)", text) else text

    def title(self, window: int) -> str | None:
        match = re.search(r'= "(.*)"', self.property(window, "_NET_WM_NAME"))
        return match.group(1) if match else None

    def cardinals(self, window: int, name: str) -> tuple[int, ...]:
        """A numeric property as a tuple, e.g. _NET_FRAME_EXTENTS or _MOTIF_WM_HINTS."""
        _, _, values = self.property(window, name).partition("=")
        return tuple(int(v, 0) for v in values.split(",")) if values.strip() else ()

    def net_wm_state(self, window: int) -> set[str]:
        _, _, atoms = self.property(window, "_NET_WM_STATE").partition("=")
        return {atom.strip() for atom in atoms.split(",") if atom.strip()}

    def wm_state(self, window: int) -> str | None:
        """'Normal', 'Iconic' or 'Withdrawn' from the ICCCM WM_STATE."""
        match = re.search(r"window state: (\w+)", self.property(window, "WM_STATE"))
        return match.group(1) if match else None

    def window_info(self, window: int) -> dict[str, str]:
        """xwininfo's fields, e.g. info['Absolute upper-left X'] or info['Map State']."""
        lines = self.run("xwininfo", "-id", str(window)).splitlines()
        return dict(line.strip().split(": ", 1) for line in lines if ": " in line)

    def geometry(self, window: int) -> Rect | None:
        """(x, y, width, height) on the screen."""
        info = self.window_info(window)
        keys = ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")
        return tuple(int(info[key]) for key in keys) if all(k in info for k in keys) else None

    def work_area(self) -> Rect | None:
        """(x, y, width, height) that the window manager leaves to windows beside its panels."""
        _, _, values = self.run("xprop", "-root", "_NET_WORKAREA").partition("=")
        numbers = [int(v) for v in values.split(",")[:4] if v.strip()]
        return tuple(numbers) if len(numbers) == 4 else None

    def taskbar_strip(self) -> Rect | None:
        """(left, top, right, bottom), inclusive, of the screen outside the work area: the
        panel; where the window manager keeps no work area, its own panel window's. None
        without one."""
        area = self.work_area()
        if not area and self.desktop.panel_class:
            return self._panel_window()
        if not area or area == (0, 0, self.width, self.height):
            return None
        x, y, width, height = area
        if y > 0:
            return 0, 0, self.width - 1, y - 1
        if y + height < self.height:
            return 0, y + height, self.width - 1, self.height - 1
        if x > 0:
            return 0, 0, x - 1, self.height - 1
        return x + width, 0, self.width - 1, self.height - 1

    def _panel_window(self) -> Rect | None:
        """The strip of the widest window of the panel's class across the primary monitor."""
        left, top, width, _ = self.primary
        for window in self.run("xdotool", "search", "--onlyvisible", "--class",
                               self.desktop.panel_class).split():
            geometry = self.geometry(int(window))
            if geometry and geometry[2] == width and geometry[3] < 100:
                x, y, w, h = geometry
                return x, y, x + w - 1, y + h - 1
        return None
