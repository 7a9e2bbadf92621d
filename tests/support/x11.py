"""An X desktop session: Xvfb with a window manager and its panel, on a display of its own, and the
tools that read it and act on it.

    with x11.XSession(1280, 1024, "icewm") as session: ...
"""

import os
import subprocess

from . import screenshots, xdesktops, xserver
from .cursor import Pixels, cursor_image
from .processes import TOOL_TIMEOUT, Process, log
from .session import MARK, Session
from .xactions import UserActions
from .xserver import Rect
from .xwindows import WindowReader


class XSession(Session, WindowReader, UserActions):
    """Xvfb with an X desktop (openbox unless told otherwise).

    monitors, [(x, y, width, height)] with the primary first, declares monitors on one Xvfb screen
    that spans them all and at least width x height (`xrandr --setmonitor`), as two monitors side
    by side or one above the other are to X clients; without it the screen is one monitor of width
    x height. "none" starts the desktop with every monitor switched off (monitors_on() brings one
    back). declare_monitors() and set_output_mode() change them while programs run. depth is the
    screen's bits a pixel; with authority, the server lets in only clients with the key that the
    session's XAUTHORITY holds."""

    platform = "xcb"

    def __init__(self, width: int = 1920, height: int = 1080, desktop: str = "openbox",
                 font_cache: bool = True, monitors: list[Rect] | str | None = None,
                 depth: int = 24, authority: bool = False):
        if monitors and monitors != "none":
            width = max(width, max(x + w for x, _, w, _ in monitors))
            height = max(height, max(y + h for _, y, _, h in monitors))
        super().__init__(width, height, desktop)
        os.chmod(self.workdir, 0o700)  # also the programs' XDG_RUNTIME_DIR
        self.font_cache = font_cache
        self.monitors = monitors
        self.primary = (0, 0, width, height) if not monitors or monitors == "none" else monitors[0]
        self.depth = depth
        self.authority = os.path.join(self.workdir, "Xauthority") if authority else None
        self.xvfb: Process | None = None

    def open(self) -> None:
        if self.authority:
            xserver.write_authority(self.authority)
        self.xvfb, display = xserver.start_xvfb(self.start, self.width, self.height, self.depth,
                                                self.authority)
        self.env = self.session_env(DISPLAY=display, XDG_RUNTIME_DIR=self.workdir)
        if self.authority:
            self.env["XAUTHORITY"] = self.authority
        if self.monitors == "none":
            self.monitors_off()
        elif self.monitors:
            xserver.declare_monitors(self.env, self.monitors)
        home = self.folder("home")
        self.env.update(HOME=home, XDG_CONFIG_HOME=self.folder("home", ".config"),
                        XDG_CACHE_HOME=self.folder("home", ".cache"))
        if self.font_cache:
            self._private_font_cache()
        # Services that the bus starts for the desktop (xfconfd for the xfce panel) take this
        # session's display and folders, not those of the process.
        subprocess.run(["dbus-update-activation-environment", *(
            f"{name}={self.env[name]}" for name in ("DISPLAY", "HOME", "XDG_CONFIG_HOME",
                                                    "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", MARK))],
                       env=self.env, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=TOOL_TIMEOUT)
        xdesktops.start(self)

    def monitors_off(self) -> None:
        """Switches Xvfb's one output off: no monitor is left, as with a lid closed."""
        xserver.monitors_off(self.env)

    def monitors_on(self, width: int | None = None, height: int | None = None) -> None:
        """Switches the output on again, at width x height or the screen's size, as a monitor
        plugged in."""
        width, height = width or self.width, height or self.height
        xserver.monitors_on(self.env, width, height)
        self.primary = (0, 0, width, height)

    def declare_monitors(self, monitors: list[Rect]) -> None:
        """Declares these monitors, the primary first, in place of those before."""
        xserver.declare_monitors(self.env, monitors)
        self.primary = monitors[0]

    def set_output_mode(self, width: int, height: int) -> None:
        """Gives the one output, and so the one monitor, another resolution."""
        xserver.set_output_mode(self.env, width, height)
        self.primary = (0, 0, width, height)

    def _private_font_cache(self) -> None:
        # Any program on the machine that runs with faked file times makes the shared font
        # caches look stale; every start would then rescan the fonts (0.4 s). A cache of our own,
        # listed first, is filled once here and read by every program in the session.
        cache = os.path.join(self.workdir, "fontconfig")
        conf = self.file("fonts.conf", '<?xml version="1.0"?>\n'
                         '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                         f"<fontconfig>\n  <cachedir>{cache}</cachedir>\n"
                         "  <include>/etc/fonts/fonts.conf</include>\n</fontconfig>\n")
        self.env["FONTCONFIG_FILE"] = conf
        # fc-cache now and then reports a folder it could not cache while other sessions scan the
        # same fonts; the cache only saves time, so a session goes on without it after a retry.
        for _ in range(3):
            done = subprocess.run(["fc-cache", "--force"], env=self.env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, text=True, timeout=120)
            if done.returncode == 0:
                return
        log(f"fc-cache failed ({done.stderr.strip() or done.returncode}); no private font cache")
        del self.env["FONTCONFIG_FILE"]

    def screenshot(self) -> screenshots.Screenshot:
        return screenshots.screenshot(self.env)

    def cursor(self) -> tuple[str, Pixels]:
        """The pointer's cursor: its name and its pixels."""
        return cursor_image(self.env["DISPLAY"])
