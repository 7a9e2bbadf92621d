"""What changes on an X display, read as it arrives: every title a window gets and every value of
another of its properties (`xprop -spy`), and the top-level windows mapped and destroyed
(`xev -root`).

    watch = xevents.TitleWatch(session, window)
    watch.wait_titles(3, 10)
"""

import re
import subprocess
import time
from collections.abc import Callable

from .processes import STARTUP_TIMEOUT, LineReader
from .session import Session

Event = list  # [arrival time, name, text]


class TitleWatch(LineReader):
    """Every _NET_WM_NAME a window gets, with its arrival time, from `xprop -spy`."""

    def __init__(self, session: Session, window: int, keep: bool = True,
                 on_title: Callable[[float, str], None] | None = None):
        self.titles: list[tuple[float, str]] = []  # (arrival time, title), when keep
        self.count = 0
        self.last: str | None = None
        self.keep = keep
        self.on_title = on_title
        process = session.start(["xprop", "-spy", "-notype", "-id", str(window), "_NET_WM_NAME"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        super().__init__(process, self._line)

    def _line(self, now: float, line: str) -> None:
        match = re.search(r'= "(.*)"', line)
        if not match:
            return
        title = match.group(1)
        if title == self.last:
            return
        self.count += 1
        self.last = title
        if self.keep:
            self.titles.append((now, title))
        if self.on_title:
            self.on_title(now, title)

    def wait_titles(self, count: int, timeout: float, what: str = "titles") -> bool:
        """Waits until count titles (the first one included) have arrived."""
        return self.wait_for(lambda: self.count >= count, timeout, f"{count} {what}")


class PropertyWatch(LineReader):
    """Every value that one property of a window takes, as xprop shows it, from `xprop -spy`: the
    value it has first, then each change."""

    def __init__(self, session: Session, window: int, name: str):
        self.values: list[str] = []
        process = session.start(["xprop", "-spy", "-notype", "-id", str(window), name],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        super().__init__(process, lambda now, line: self.values.append(line.strip()))
        self.wait_for(lambda: self.values, STARTUP_TIMEOUT, f"the window's {name}")


class RootEvents(LineReader):
    """Map and destroy events of the screen's top-level windows, from `xev -root`, as they
    arrive; xev flushes each event, so the arrival time is the event's."""

    def __init__(self, session: Session):
        self.events: list[Event] = []
        process = session.start(["xev", "-root", "-event", "substructure", "-event", "property"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        super().__init__(process, self._line)
        # xev listens once a property change of our own comes back; until then it is made again.
        deadline = time.monotonic() + STARTUP_TIMEOUT
        for attempt in range(1000):
            session.run("xprop", "-root", "-f", "_TIKAROL_PROBE", "8s", "-set", "_TIKAROL_PROBE",
                        str(attempt))
            try:
                self.wait_for(lambda: self.find("PropertyNotify", "_TIKAROL_PROBE"),
                              max(0.0, min(0.2, deadline - time.monotonic())), "xev to listen")
                break
            except TimeoutError:
                if time.monotonic() >= deadline:
                    raise

    def _line(self, now: float, line: str) -> None:
        head = re.match(r"(\w+) event, serial", line)
        if head:
            self.events.append([now, head.group(1), ""])
        elif self.events and line.strip():
            self.events[-1][2] += " " + line.strip()

    def find(self, name: str, text: str = "", after: float = 0.0) -> Event | None:
        for event in self.events:
            if event[0] >= after and event[1] == name and text in event[2]:
                return event
        return None

    def wait_map(self, after: float, timeout: float) -> tuple[float, str]:
        """The first top-level window mapped after the given time: (arrival time, window)."""
        def mapped() -> tuple[float, str] | None:
            for t, name, text in self.events:
                # The second window in the text is the one mapped (the first is the root).
                windows = re.findall(r"window (0x[0-9a-f]+)", text)
                if t >= after and name == "MapNotify" and "override NO" in text and windows:
                    return t, windows[-1]
            return None
        return self.wait_for(mapped, timeout, "a window to be mapped")

    def wait_destroyed(self, window: str, after: float, timeout: float) -> None:
        self.wait_for(lambda: self.find("DestroyNotify", f"window {window}", after), timeout,
                      f"window {window} to go away")
