"""The X window managers and their panels, one recipe each: the files it reads, the programs it
starts in order, what shows each of them ready, and how its window manager takes over from a
running one.

    xdesktops.start(session)   # the desktop that session.desktop names, on its display
    xdesktops.replace_window_manager(session)
"""

import dataclasses
import os
import re
import select
import shlex
import subprocess
from collections.abc import Callable, Mapping, Sequence
from typing import Protocol

from . import multiarch
from .desktops import Desktop
from .processes import STARTUP_TIMEOUT, Process, wait_until
from .xserver import Rect

XFCONFD = multiarch.library("xfce4/xfconf/xfconfd")
# In a recipe's arguments, file names, variables and texts: the session's folder; in its
# arguments, the command that a program runs once it is ready.
SESSION, STARTUP_COMMAND = "{session}", "{startup}"

# What shows a program ready:
DESKTOP = "desktop"  # the window manager's EWMH check window and, with a taskbar, its panel's strip
WINDOW_MANAGER = "window manager"  # the check window alone
STARTUP = "startup"  # the command it runs once it manages windows: STARTUP_COMMAND
BUS_NAME = "bus name:"  # followed by the name it takes on the session bus


@dataclasses.dataclass(frozen=True)
class Step:
    """One program of a desktop, started with no input or output."""

    argv: tuple[str, ...]
    ready: str  # DESKTOP, WINDOW_MANAGER, STARTUP or BUS_NAME + the name
    what: str  # what is waited for, for the message of a start that fails
    env: Mapping[str, str] = dataclasses.field(default_factory=dict)  # over the session's


@dataclasses.dataclass(frozen=True)
class Recipe:
    steps: tuple[Step, ...]
    files: Mapping[str, str] = dataclasses.field(default_factory=dict)  # path in the folder: text
    # The window manager started anew, to take over from the running one; None where it cannot.
    replacement: Step | None = None


# The configurations leave out clocks and meters: a panel then changes only where a window's
# entry does.
_FLUXBOX_INIT = """session.screen0.toolbar.tools: iconbar
session.screen0.toolbar.visible: true
session.screen0.toolbar.placement: BottomCenter
session.screen0.toolbar.widthPercent: 100
session.screen0.iconbar.mode: {static groups} (workspace)
session.screen0.workspaces: 1
"""
_ICEWM_PREFERENCES = """TaskBarShowClock=0
TaskBarShowAPMStatus=0
TaskBarShowCPUStatus=0
TaskBarShowMEMStatus=0
TaskBarShowNetStatus=0
TaskBarShowMailboxStatus=0
TaskBarShowWorkspaces=0
ShowHelp=0
"""
_TINT2RC = """panel_items = T
panel_position = bottom center horizontal
panel_size = 100% 30
panel_background_id = 0
taskbar_mode = single_desktop
task_text = 1
task_icon = 1
task_maximum_size = 250 30
task_font = sans 10
task_font_color = #ffffff 100
task_iconified_font_color = #ffffff 100
mouse_left = toggle_iconify
"""
# No bar (i3bar would need i3status); Alt+F4 closes as elsewhere.
_I3_CONFIG = """font pango:monospace 8
focus_follows_mouse no
bindsym Mod1+F4 kill
"""
# LXQt's panel with only its task bar.
_LXQT_PANEL = """[General]
__userfile__=true

[panel1]
plugins=taskbar
position=Bottom
desktop=0

[taskbar]
type=taskbar
buttonWidth=220
groupingEnabled=false
"""

_OPENBOX = Step(("openbox", "--sm-disable", "--startup", STARTUP_COMMAND), STARTUP, "openbox")
_OPENBOX_AGAIN = Step(("openbox", "--replace", "--sm-disable"), WINDOW_MANAGER, "openbox")
_XFWM4 = ("xfwm4", "--compositor=off", "--sm-client-disable")
_MUTTER = ("mutter", "--x11", "--replace", "--sm-disable")
# A file of its own: kwin writes its settings as it starts.
_KWIN = Step(("kwin_x11", "--replace"), WINDOW_MANAGER, "kwin",
             env={"QT_QPA_PLATFORM": "xcb", "KDE_FULL_SESSION": "false"})
_TINT2 = Step(("tint2", "-c", f"{SESSION}/tint2rc"), DESKTOP, "tint2")
_I3 = ("i3", "-c", f"{SESSION}/i3.conf")
_MARCO = ("marco", "--replace", "--sm-disable")
_MUFFIN = ("muffin", "--replace", "--sm-disable")

RECIPES = {
    "openbox": Recipe((_OPENBOX,), replacement=_OPENBOX_AGAIN),
    # Without a wallpaper: fluxbox's fbsetbg fails on Xvfb and says so in an xmessage, which
    # takes the focus at some moment during the test.
    "fluxbox": Recipe(
        (Step(("fluxbox", "-rc", f"{SESSION}/home/.fluxbox/init"), DESKTOP,
              "fluxbox and its toolbar"),),
        {"home/.fluxbox/overlay": "background: none\n",
         "home/.fluxbox/init": _FLUXBOX_INIT
         + f"session.styleOverlay: {SESSION}/home/.fluxbox/overlay\n"}),
    "icewm": Recipe(
        (Step(("icewm",), DESKTOP, "icewm and its taskbar",
              env={"ICEWM_PRIVCFG": f"{SESSION}/icewm"}),),
        {"icewm/preferences": _ICEWM_PREFERENCES},
        Step(("icewm", "--replace"), WINDOW_MANAGER, "icewm",
             env={"ICEWM_PRIVCFG": f"{SESSION}/icewm"})),
    # xfwm4 and its panel keep their settings in xfconfd. Started by the session bus it would
    # outlive the session and write them into its folder once that is gone; started here, it
    # ends with the session. No compositing: Xvfb has no acceleration, and screenshots show the
    # windows at once.
    "xfwm4": Recipe((Step((XFCONFD,), BUS_NAME + "org.xfce.Xfconf", "xfconfd"),
                     Step(_XFWM4, WINDOW_MANAGER, "xfwm4"),
                     Step(("xfce4-panel", "--disable-wm-check"), DESKTOP, "the xfce panel")),
                    replacement=Step((*_XFWM4, "--replace"), WINDOW_MANAGER, "xfwm4")),
    "metacity": Recipe((Step(("metacity", "--sm-disable"), WINDOW_MANAGER, "metacity"), _TINT2),
                       {"tint2rc": _TINT2RC},
                       Step(("metacity", "--replace", "--sm-disable"), WINDOW_MANAGER,
                            "metacity")),
    "openbox-tint2": Recipe((_OPENBOX, _TINT2), {"tint2rc": _TINT2RC}, _OPENBOX_AGAIN),
    # GNOME's window manager on X11, without the shell: the shell adds no rule of its own for a
    # full-screen window.
    "mutter": Recipe((Step(_MUTTER, DESKTOP, "mutter"),),
                     replacement=Step(_MUTTER, WINDOW_MANAGER, "mutter")),
    "kwin": Recipe((_KWIN,), replacement=_KWIN),
    # kwin with a taskbar: tint2 stands in for Plasma's panel.
    "kwin-tint2": Recipe((_KWIN, _TINT2), {"tint2rc": _TINT2RC}, _KWIN),
    "i3": Recipe((Step(_I3, DESKTOP, "i3"),), {"i3.conf": _I3_CONFIG},
                 Step((*_I3, "--replace"), WINDOW_MANAGER, "i3")),
    # Its own default configuration, with the bar at the top that lists the windows.
    "awesome": Recipe((Step(("awesome",), DESKTOP, "awesome and its bar"),),
                      replacement=Step(("awesome", "--replace"), DESKTOP, "awesome and its bar")),
    "lxqt": Recipe((_OPENBOX, Step(("lxqt-panel",), DESKTOP, "the LXQt panel")),
                   {"home/.config/lxqt/panel.conf": _LXQT_PANEL}, _OPENBOX_AGAIN),
    "marco": Recipe((Step(_MARCO, DESKTOP, "marco"),),
                    replacement=Step(_MARCO, WINDOW_MANAGER, "marco")),
    "muffin": Recipe((Step(_MUFFIN, DESKTOP, "muffin"),),
                     replacement=Step(_MUFFIN, WINDOW_MANAGER, "muffin")),
}


class Host(Protocol):
    """What a session gives the desktop that it starts."""

    env: dict[str, str]
    workdir: str
    desktop: Desktop

    def start(self, argv: Sequence[str], env: Mapping[str, str] | None = None,
              **kwargs: object) -> Process: ...

    def run(self, *command: str) -> str: ...

    def folder(self, *names: str) -> str: ...

    def taskbar_strip(self) -> Rect | None: ...


def start(session: Host) -> None:
    """Starts the desktop that session.desktop names, step by step, each once it is ready."""
    recipe = RECIPES[session.desktop.name]
    for path, text in recipe.files.items():
        folder = os.path.dirname(path)
        with open(os.path.join(session.folder(*folder.split("/")) if folder else session.workdir,
                               os.path.basename(path)), "w") as f:
            f.write(text.replace(SESSION, session.workdir))
    for step in recipe.steps:
        _start_step(session, step)


def can_replace(name: str) -> bool:
    """Whether the desktop's window manager can take over from a running one."""
    return RECIPES[name].replacement is not None


def replace_window_manager(session: Host) -> None:
    """Starts the desktop's window manager anew, to take over from the running one (as
    `xfwm4 --replace` does), and waits until the running one has given way: its check window is
    gone (mutter's successor may find the property deleted by it as it goes)."""
    before = _check_window(session)
    _start_step(session, RECIPES[session.desktop.name].replacement)
    wait_until(lambda: not session.run("xwininfo", "-id", before), STARTUP_TIMEOUT,
               f"another {session.desktop.name} to take over")


def _check_window(session: Host) -> str:
    """The window manager's EWMH check window, '' without one."""
    match = re.search(r"window id # (0x[0-9a-f]+)",
                      session.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"))
    return match.group(1) if match else ""


def _start_step(session: Host, step: Step) -> None:
    argv = [arg.replace(SESSION, session.workdir) for arg in step.argv]
    env = (dict(session.env, **{k: v.replace(SESSION, session.workdir)
                                for k, v in step.env.items()}) if step.env else None)

    def launch(argv: Sequence[str]) -> Process:
        return session.start(argv, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    if step.ready == STARTUP:
        _start_with_startup_command(session, argv, launch, step.what)
        return
    launch(argv)
    if step.ready.startswith(BUS_NAME):
        wait_until(lambda: _bus_has(session, step.ready[len(BUS_NAME):]), STARTUP_TIMEOUT,
                   step.what)
    else:
        _wait_desktop(session, step.what, taskbar=step.ready == DESKTOP)


def _bus_has(session: Host, name: str) -> bool:
    return name in session.run("dbus-send", "--session", "--print-reply",
                               "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus.ListNames")


def _start_with_startup_command(session: Host, argv: Sequence[str],
                                launch: Callable[[Sequence[str]], Process], what: str) -> None:
    # The command writes into a FIFO that we wait on (openbox runs its startup command only once
    # it manages new windows).
    fifo = os.path.join(session.workdir, f"{os.path.basename(argv[0])}-ready")
    os.mkfifo(fifo)
    fd = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    try:
        command = "sh -c " + shlex.quote(f"echo ready > {shlex.quote(fifo)}")
        launch([command if arg == STARTUP_COMMAND else arg for arg in argv])
        readable, _, _ = select.select([fd], [], [], STARTUP_TIMEOUT)
        if not readable or not os.read(fd, 16):
            raise RuntimeError(f"{what} did not come up")
    finally:
        os.close(fd)


def _wait_desktop(session: Host, what: str, taskbar: bool) -> None:
    """Waits for the window manager's EWMH check window and, with taskbar where the desktop has
    one, until its panel has taken its strip of the screen from the work area."""
    taskbar = taskbar and session.desktop.taskbar

    def ready() -> bool:
        if "window id #" not in session.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"):
            return False
        return not taskbar or bool(session.taskbar_strip())
    wait_until(ready, STARTUP_TIMEOUT, what)
