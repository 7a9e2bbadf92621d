"""Xvfb on a free display, and the monitors declared on its one screen with xrandr."""

import os
import re
import select
import struct
import subprocess
from collections.abc import Callable, Mapping, Sequence

from .processes import STARTUP_TIMEOUT, TOOL_TIMEOUT, Process, output, wait_until

Rect = tuple[int, int, int, int]  # (x, y, width, height), or (left, top, right, bottom)


def start_xvfb(start: Callable[..., Process], width: int, height: int, depth: int = 24,
               authority: str | None = None) -> tuple[Process, str]:
    """Xvfb on a free display, started by start (a session's): its process and the display's
    name. With an authority file (write_authority), it lets in only the clients that have its
    key."""
    # -displayfd: Xvfb picks a free display and writes its number once it accepts clients.
    # -noreset: the monitors declared before the desktop comes stay when the last client goes.
    read_end, write_end = os.pipe()
    access = ["-auth", authority] if authority else []
    xvfb = start(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                  f"{width}x{height}x{depth}", "-nolisten", "tcp", "-noreset", *access],
                 env=os.environ, pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                 stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        readable, _, _ = select.select([pipe], [], [], STARTUP_TIMEOUT)
        number = pipe.readline().strip() if readable else ""
    if not number:
        raise RuntimeError(f"Xvfb gave no display number ({xvfb.describe_exit()})")
    return xvfb, ":" + number


def write_authority(path: str) -> None:
    """An X authority file with one key that opens every display of this machine (an entry of
    the family "wild" with neither address nor display number), as X clients and Xvfb read it."""
    def counted(data: bytes) -> bytes:
        return struct.pack(">H", len(data)) + data

    family_wild = 0xffff
    entry = (struct.pack(">H", family_wild) + counted(b"") + counted(b"")
             + counted(b"MIT-MAGIC-COOKIE-1") + counted(os.urandom(16)))
    with open(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "wb") as f:
        f.write(entry)


def _xrandr(env: Mapping[str, str], *args: str) -> None:
    subprocess.run(["xrandr", *args], env=env, check=True, stdout=subprocess.DEVNULL,
                   timeout=TOOL_TIMEOUT)


def _wait_monitors(env: Mapping[str, str], count: int, what: str) -> None:
    wait_until(lambda: output(env, "xrandr", "--listmonitors").startswith(f"Monitors: {count}"),
               STARTUP_TIMEOUT, what)


def declare_monitors(env: Mapping[str, str], monitors: Sequence[Rect]) -> None:
    """Declares monitors on the screen, the primary first, as monitors split off one output, in
    place of those declared before (as when a laptop is docked or undocked while programs run)."""
    # Those that stay as they are are left alone: a change of another monitor leaves the primary.
    declared = _declared(env)
    wanted = {f"MONITOR-{number}": tuple(rect) for number, rect in enumerate(monitors)}
    for name, rect in declared.items():
        if wanted.get(name) != rect:
            _xrandr(env, "--delmonitor", name)
    # The first takes Xvfb's one output, so that it replaces the monitor that RandR makes of it;
    # the others have none, as monitors split off one output have.
    for number, (x, y, width, height) in enumerate(monitors):
        if declared.get(f"MONITOR-{number}") == (x, y, width, height):
            continue
        name = f"{'*' if number == 0 else ''}MONITOR-{number}"
        millimetres = f"{width}/{width * 254 // 960}x{height}/{height * 254 // 960}"
        _xrandr(env, "--setmonitor", name, f"{millimetres}+{x}+{y}",
                "screen" if number == 0 else "none")
    _wait_monitors(env, len(monitors), "the declared monitors")


def monitors_off(env: Mapping[str, str]) -> None:
    """Switches Xvfb's one output off and forgets the monitors declared on it: no monitor is
    left, as with a lid closed."""
    subprocess.run(["xrandr", "--output", "screen", "--off"], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=TOOL_TIMEOUT)
    for name in _declared(env):
        _xrandr(env, "--delmonitor", name)
    _wait_monitors(env, 0, "no monitor")


def _declared(env: Mapping[str, str]) -> dict[str, Rect]:
    """The monitors declared with --setmonitor, by name: (x, y, width, height)."""
    return {name: (int(x), int(y), int(w), int(h)) for name, w, h, x, y in re.findall(
        r"^\s*\d+: [+*]*(MONITOR-\d+) (\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+)",
        output(env, "xrandr", "--listmonitors"), re.MULTILINE)}


def monitors_on(env: Mapping[str, str], width: int, height: int) -> None:
    """Switches the output on again at width x height, as a monitor plugged in."""
    set_output_mode(env, width, height)


def add_output_mode(env: Mapping[str, str], width: int, height: int) -> str:
    """Offers Xvfb's one output a mode of width x height besides its own; returns its name."""
    mode = f"{width}x{height}"
    if not re.search(rf"^\s+{mode}\s", output(env, "xrandr"), re.MULTILINE):
        # Xvfb knows only the mode of its screen's size; any timings serve it.
        _xrandr(env, "--newmode", mode, "60", str(width), str(width + 1), str(width + 2),
                str(width + 3), str(height), str(height + 1), str(height + 2), str(height + 3))
        _xrandr(env, "--addmode", "screen", mode)
    return mode


def set_output_mode(env: Mapping[str, str], width: int, height: int) -> None:
    """Gives Xvfb's one output a mode of width x height (at most the screen's size), as a monitor
    of another resolution; the monitor that RandR makes of the output follows."""
    mode = add_output_mode(env, width, height)
    _xrandr(env, "--output", "screen", "--mode", mode)
    wait_until(lambda: re.search(rf"screen {width}/\d+x{height}/\d+\+0\+0",
                                 output(env, "xrandr", "--listmonitors")),
               STARTUP_TIMEOUT, f"the output at {mode}")
