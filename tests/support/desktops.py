"""Every desktop a test can start, by name: what it needs on this machine and what it offers a
test. x11.py starts the X desktops (xdesktops.py holds their recipes), wayland.py the
compositors.

    with desktops.desktop("icewm", 1280, 1024) as session: ...
"""

import os
import shutil
from typing import Any

from . import multiarch

QT_WAYLAND_PLUGIN = multiarch.library("qt6/plugins/platforms/libqwayland-generic.so")


class Desktop:
    """A desktop that a session can start: what it needs and what it offers a test."""

    def __init__(self, name: str, packages: list[str], tools: list[str], wayland: bool = False,
                 taskbar: bool = False, close: str | None = "alt+F4", above_state: bool = True,
                 keeps_above: bool = True, minimise: bool = True, client_list: bool = True,
                 panel_class: str | None = None, declared_monitors: bool = True,
                 follows_declared_monitors: bool = True, panel_below_when_replaced: bool = True):
        self.name = name
        self.packages = packages  # Debian packages, as scripts/setup --tests installs them
        self.tools = tools
        self.wayland = wayland
        self.taskbar = taskbar  # a panel with an entry for each window
        self.close = close  # the key that closes the focused window, or None
        # Whether a full-screen window shows _NET_WM_STATE_ABOVE: xfwm4 lists only the full
        # screen, though it keeps the window above (the tests see that in the pixels).
        self.above_state = above_state
        # Whether it keeps a window above one that the user activates later: i3 knows no above
        # layer, and awesome keeps a full-screen window above only while it has the focus.
        self.keeps_above = keeps_above
        # Whether it takes the monitors declared with `xrandr --setmonitor` for monitors; mutter,
        # kwin and muffin go by the outputs alone
        self.declared_monitors = declared_monitors
        # Whether it follows them when they are declared anew while it runs: fluxbox and xfwm4
        # keep those they found at their start (they follow a change of the outputs).
        self.follows_declared_monitors = declared_monitors and follows_declared_monitors
        # Whether, started anew to take over from itself, it keeps its panel below a full-screen
        # window: icewm raises its new taskbar above it.
        self.panel_below_when_replaced = panel_below_when_replaced
        self.minimise = minimise  # whether it has a minimised state at all (i3 has none)
        self.client_list = client_list  # whether it lists its windows in _NET_CLIENT_LIST
        # The class of its panel's window, where it keeps no _NET_WORKAREA for a panel
        self.panel_class = panel_class

    def missing(self) -> str:
        """Why this desktop cannot start here, or '' when it can."""
        absent = [t for t in self.tools if shutil.which(t) is None]
        if self.wayland and not os.path.exists(QT_WAYLAND_PLUGIN):
            absent.append(QT_WAYLAND_PLUGIN)
        if not absent:
            return ""
        return (f"{self.name} needs {', '.join(absent)} "
                f"(apt-get install {' '.join(self.packages)})")


DESKTOPS = {d.name: d for d in (
    Desktop("openbox", ["openbox"], ["openbox"]),
    Desktop("fluxbox", ["fluxbox"], ["fluxbox"], taskbar=True, follows_declared_monitors=False),
    Desktop("icewm", ["icewm"], ["icewm"], taskbar=True, panel_below_when_replaced=False),
    Desktop("xfwm4", ["xfwm4", "xfce4-panel"], ["xfwm4", "xfce4-panel"], taskbar=True,
            above_state=False, follows_declared_monitors=False),
    Desktop("metacity", ["metacity", "tint2"], ["metacity", "tint2"], taskbar=True),
    Desktop("openbox-tint2", ["openbox", "tint2"], ["openbox", "tint2"], taskbar=True),
    Desktop("mutter", ["mutter"], ["mutter"], declared_monitors=False),
    Desktop("kwin", ["kwin-x11"], ["kwin_x11"], declared_monitors=False),
    Desktop("kwin-tint2", ["kwin-x11", "tint2"], ["kwin_x11", "tint2"], taskbar=True,
            declared_monitors=False),
    Desktop("i3", ["i3"], ["i3"], keeps_above=False, minimise=False, client_list=False),
    # awesome takes above and full screen for exclusive: full screen wins.
    Desktop("awesome", ["awesome"], ["awesome"], taskbar=True, close="super+shift+c",
            above_state=False, keeps_above=False, panel_class="awesome"),
    Desktop("lxqt", ["openbox", "lxqt-panel"], ["openbox", "lxqt-panel"], taskbar=True),
    Desktop("marco", ["marco", "mate-settings-daemon-common"], ["marco"]),
    Desktop("muffin", ["muffin", "cinnamon-settings-daemon"], ["muffin"],
            declared_monitors=False),
    Desktop("sway", ["sway", "grim", "qt6-wayland"], ["sway", "swaymsg", "grim"], wayland=True,
            close=None),
    Desktop("weston", ["weston", "qt6-wayland"], ["weston", "weston-screenshooter"],
            wayland=True, close=None),
    Desktop("mutter-wayland", ["mutter", "xvfb", "qt6-wayland"], ["mutter", "Xvfb"],
            wayland=True, close=None),
    Desktop("kwin-wayland", ["kwin-wayland", "xvfb", "qt6-wayland"], ["kwin_wayland", "Xvfb"],
            wayland=True, close=None),
)}


def desktop(name: str, width: int, height: int, **options: Any):
    """The session of one desktop by its name in DESKTOPS; start it with `with`."""
    from . import wayland, x11
    kind = wayland.WaylandSession if DESKTOPS[name].wayland else x11.XSession
    return kind(width, height, name, **options)
