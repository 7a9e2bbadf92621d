"""Xvfb with an X window manager and its panel, each on a display of its own, and the X tools
that read what is on it: window properties, the title as it changes, map events, the pointer's
cursor and the screen's pixels.

    with x11.XSession(1280, 1024, "icewm") as session: ...
"""

import ctypes
import os
import re
import select
import shlex
import subprocess
import time

from . import multiarch
from .processes import STARTUP_TIMEOUT, TOOL_TIMEOUT, LineReader, log, wait_until
from .session import MARK, Session


def start_xvfb(session, width, height):
    """Xvfb on a free display, started by session: (its process, the display's name)."""
    # -displayfd: Xvfb picks a free display and writes its number once it accepts clients.
    # -noreset: the monitors declared before the desktop comes stay when the last client goes.
    read_end, write_end = os.pipe()
    xvfb = session.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                          f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"],
                         env=os.environ, pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        readable, _, _ = select.select([pipe], [], [], STARTUP_TIMEOUT)
        number = pipe.readline().strip() if readable else ""
    if not number:
        raise RuntimeError(f"Xvfb gave no display number ({xvfb.describe_exit()})")
    return xvfb, ":" + number


class TitleWatch(LineReader):
    """Every _NET_WM_NAME a window gets, with its arrival time, from `xprop -spy`."""

    def __init__(self, session, window, keep=True, on_title=None):
        self.titles = []  # (arrival time, title), when keep
        self.count = 0
        self.last = None
        self.keep = keep
        self.on_title = on_title
        process = session.start(["xprop", "-spy", "-notype", "-id", str(window), "_NET_WM_NAME"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        super().__init__(process, self._line)

    def _line(self, now, line):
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

    def wait_titles(self, count, timeout, what="titles"):
        """Waits until count titles (the first one included) have arrived."""
        return self.wait_for(lambda: self.count >= count, timeout, f"{count} {what}")


class RootEvents(LineReader):
    """Map and destroy events of the screen's top-level windows, from `xev -root`, as they
    arrive; xev flushes each event, so the arrival time is the event's."""

    def __init__(self, session):
        self.events = []  # [arrival time, name, text]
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

    def _line(self, now, line):
        head = re.match(r"(\w+) event, serial", line)
        if head:
            self.events.append([now, head.group(1), ""])
        elif self.events and line.strip():
            self.events[-1][2] += " " + line.strip()

    def find(self, name, text="", after=0.0):
        for event in self.events:
            if event[0] >= after and event[1] == name and text in event[2]:
                return event
        return None

    def wait_map(self, after, timeout):
        """The first top-level window mapped after the given time: (arrival time, window)."""
        def mapped():
            for t, name, text in self.events:
                # The second window in the text is the one mapped (the first is the root).
                windows = re.findall(r"window (0x[0-9a-f]+)", text)
                if t >= after and name == "MapNotify" and "override NO" in text and windows:
                    return t, windows[-1]
            return None
        return self.wait_for(mapped, timeout, "a window to be mapped")

    def wait_destroyed(self, window, after, timeout):
        self.wait_for(lambda: self.find("DestroyNotify", f"window {window}", after), timeout,
                      f"window {window} to go away")


XFCONFD = multiarch.library("xfce4/xfconf/xfconfd")

# The desktops' configurations leave out clocks and meters: a panel then changes only where a
# window's entry does.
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


class XSession(Session):
    """Xvfb with an X desktop (openbox unless told otherwise).

    monitors, [(x, y, width, height)] with the primary first, declares monitors on one Xvfb screen
    that spans them all (`xrandr --setmonitor`), as two monitors side by side or one above the
    other are to X clients; without it the screen is one monitor of width x height. "none" starts
    the desktop with every monitor switched off (monitors_on() brings one back)."""

    platform = "xcb"

    def __init__(self, width=1920, height=1080, desktop="openbox", font_cache=True,
                 monitors=None):
        if monitors and monitors != "none":
            width = max(x + w for x, _, w, _ in monitors)
            height = max(y + h for _, y, _, h in monitors)
        super().__init__(width, height, desktop)
        os.chmod(self.workdir, 0o700)  # also the programs' XDG_RUNTIME_DIR
        self.font_cache = font_cache
        self.monitors = monitors
        self.primary = (0, 0, width, height) if not monitors or monitors == "none" else monitors[0]
        self.xvfb = None

    def open(self):
        self._start_xvfb()
        if self.monitors == "none":
            self.monitors_off()
        elif self.monitors:
            self._declare_monitors()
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
        getattr(self, "_start_" + self.desktop.name)()

    def _start_xvfb(self):
        self.xvfb, display = start_xvfb(self, self.width, self.height)
        self.env = self.session_env(DISPLAY=display, XDG_RUNTIME_DIR=self.workdir)

    def _xrandr(self, *args):
        subprocess.run(["xrandr", *args], env=self.env, check=True, stdout=subprocess.DEVNULL,
                       timeout=TOOL_TIMEOUT)

    def _declare_monitors(self):
        # The first takes Xvfb's one output, so that it replaces the monitor that RandR makes of
        # it; the others have none, as monitors split off one output have.
        for number, (x, y, width, height) in enumerate(self.monitors):
            name = f"{'*' if number == 0 else ''}MONITOR-{number}"
            millimetres = f"{width}/{width * 254 // 960}x{height}/{height * 254 // 960}"
            self._xrandr("--setmonitor", name, f"{millimetres}+{x}+{y}",
                         "screen" if number == 0 else "none")
        wait_until(lambda: self.run("xrandr", "--listmonitors").startswith(
            f"Monitors: {len(self.monitors)}"), STARTUP_TIMEOUT, "the declared monitors")

    def monitors_off(self):
        """Switches Xvfb's one output off: no monitor is left, as with a lid closed."""
        subprocess.run(["xrandr", "--output", "screen", "--off"], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=TOOL_TIMEOUT)
        wait_until(lambda: self.run("xrandr", "--listmonitors").startswith("Monitors: 0"),
                   STARTUP_TIMEOUT, "no monitor")

    def monitors_on(self):
        """Switches the output on again at the screen's size, as a monitor plugged in."""
        self._xrandr("--output", "screen", "--mode", f"{self.width}x{self.height}")

    def _private_font_cache(self):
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

    def _start_quietly(self, argv, **kwargs):
        return self.start(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, **kwargs)

    def _start_openbox(self):
        # openbox runs its startup command only once it manages new windows; the command
        # writes into a FIFO that we wait on.
        fifo = os.path.join(self.workdir, "openbox-ready")
        os.mkfifo(fifo)
        fd = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        try:
            command = "sh -c " + shlex.quote(f"echo ready > {shlex.quote(fifo)}")
            self._start_quietly(["openbox", "--sm-disable", "--startup", command])
            readable, _, _ = select.select([fd], [], [], STARTUP_TIMEOUT)
            if not readable or not os.read(fd, 16):
                raise RuntimeError("openbox did not come up")
        finally:
            os.close(fd)

    def _start_fluxbox(self):
        folder = self.folder("home", ".fluxbox")
        init, overlay = os.path.join(folder, "init"), os.path.join(folder, "overlay")
        # Without a wallpaper: fluxbox's fbsetbg fails on Xvfb and says so in an xmessage, which
        # takes the focus at some moment during the test.
        with open(overlay, "w") as f:
            f.write("background: none\n")
        with open(init, "w") as f:
            f.write(_FLUXBOX_INIT + f"session.styleOverlay: {overlay}\n")
        self._start_quietly(["fluxbox", "-rc", init])
        self._wait_desktop("fluxbox and its toolbar")

    def _start_icewm(self):
        config = self.folder("icewm")
        with open(os.path.join(config, "preferences"), "w") as f:
            f.write(_ICEWM_PREFERENCES)
        self._start_quietly(["icewm"], env=dict(self.env, ICEWM_PRIVCFG=config))
        self._wait_desktop("icewm and its taskbar")

    def _start_xfwm4(self):
        # xfwm4 and its panel keep their settings in xfconfd. Started by the session bus it would
        # outlive the session and write them into its folder once that is gone; started here, it
        # ends with the session.
        self._start_quietly([XFCONFD])
        wait_until(lambda: "org.xfce.Xfconf" in self.run(
            "dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
            "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"), STARTUP_TIMEOUT,
                   "xfconfd")
        # No compositing: Xvfb has no acceleration, and screenshots show the windows at once.
        self._start_quietly(["xfwm4", "--compositor=off", "--sm-client-disable"])
        self._wait_desktop("xfwm4", taskbar=False)
        self._start_quietly(["xfce4-panel", "--disable-wm-check"])
        self._wait_desktop("the xfce panel")

    def _start_metacity(self):
        self._start_quietly(["metacity", "--sm-disable"])
        self._wait_desktop("metacity", taskbar=False)
        self._start_quietly(["tint2", "-c", self.file("tint2rc", _TINT2RC)])
        self._wait_desktop("tint2")

    def _start_mutter(self):
        # GNOME's window manager on X11, without the shell: the shell adds no rule of its own for
        # a full-screen window.
        self._start_quietly(["mutter", "--x11", "--replace", "--sm-disable"])
        self._wait_desktop("mutter")

    def _start_kwin(self):
        # A file of its own: kwin writes its settings as it starts.
        self._start_quietly(["kwin_x11", "--replace"], env=dict(self.env, QT_QPA_PLATFORM="xcb",
                                                                KDE_FULL_SESSION="false"))
        self._wait_desktop("kwin")

    def _start_i3(self):
        self._start_quietly(["i3", "-c", self.file("i3.conf", _I3_CONFIG)])
        self._wait_desktop("i3")

    def _start_awesome(self):
        # Its own default configuration, with the bar at the top that lists the windows.
        self._start_quietly(["awesome"])
        self._wait_desktop("awesome and its bar")

    def _start_lxqt(self):
        self._start_openbox()
        folder = self.folder("home", ".config", "lxqt")
        with open(os.path.join(folder, "panel.conf"), "w") as f:
            f.write(_LXQT_PANEL)
        self._start_quietly(["lxqt-panel"])
        self._wait_desktop("the LXQt panel")

    def _start_marco(self):
        self._start_quietly(["marco", "--replace", "--sm-disable"])
        self._wait_desktop("marco")

    def _start_muffin(self):
        self._start_quietly(["muffin", "--replace", "--sm-disable"])
        self._wait_desktop("muffin")

    def _wait_desktop(self, what, taskbar=None):
        """Waits for the window manager's EWMH check window and, with a taskbar, until its
        panel has taken its strip of the screen from the work area."""
        taskbar = self.desktop.taskbar if taskbar is None else taskbar

        def ready():
            if "window id #" not in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"):
                return False
            return not taskbar or self.taskbar_strip()
        wait_until(ready, STARTUP_TIMEOUT, what)

    def work_area(self):
        """(x, y, width, height) that the window manager leaves to windows beside its panels."""
        _, _, values = self.run("xprop", "-root", "_NET_WORKAREA").partition("=")
        numbers = [int(v) for v in values.split(",")[:4] if v.strip()]
        return tuple(numbers) if len(numbers) == 4 else None

    def taskbar_strip(self):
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

    def _panel_window(self):
        """The strip of the widest window of the panel's class across the primary monitor."""
        left, top, width, _ = self.primary
        for window in self.run("xdotool", "search", "--onlyvisible", "--class",
                               self.desktop.panel_class).split():
            geometry = self.geometry(int(window))
            if geometry and geometry[2] == width and geometry[3] < 100:
                x, y, w, h = geometry
                return x, y, x + w - 1, y + h - 1
        return None

    def find_window(self, pid, timeout=STARTUP_TIMEOUT):
        """The managed top-level window whose _NET_WM_PID is pid, waiting on _NET_CLIENT_LIST
        changes as the window manager announces them (where it keeps no list, looking again
        until one shows)."""
        if not self.desktop.client_list:
            return wait_until(lambda: self.windows_of(pid), timeout, f"a window of PID {pid}")[0]
        checked = {}

        def owned(line):
            for window in re.findall(r"0x[0-9a-f]+", line):
                if window not in checked:
                    text = self.run("xprop", "-id", window, "_NET_WM_PID")
                    checked[window] = text.strip().endswith(f"= {pid}")
                if checked[window]:
                    return int(window, 16)
            return None

        spy = self.start(["xprop", "-root", "-spy", "_NET_CLIENT_LIST"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        lines = []
        reader = LineReader(spy, lambda now, line: lines.append(line))
        try:
            return reader.wait_for(lambda: lines and owned(lines[-1]), timeout,
                                   f"a window of PID {pid}")
        finally:
            spy.stop()
            reader.thread.join(TOOL_TIMEOUT)
            spy.popen.stdout.close()

    # X tools

    def windows_of(self, pid):
        """The managed top-level windows whose _NET_WM_PID is pid, as ints."""
        if not self.desktop.client_list:
            # Shown ones only: Qt's hidden helper windows carry the PID too.
            return [int(w) for w in self.run("xdotool", "search", "--onlyvisible", "--pid",
                                             str(pid)).split()]
        lines = (line.split(None, 3) for line in self.run("wmctrl", "-lp").splitlines())
        return [int(f[0], 16) for f in lines if len(f) >= 3 and f[2] == str(pid)]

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

    def crop(self, left, top, width, height):
        """The part of width x height at left, top, as a screenshot of its own."""
        rows = b"".join(self.data[((top + y) * self.width + left) * 3:][:width * 3]
                        for y in range(height))
        return Screenshot(b"P6\n%d %d\n255\n" % (width, height) + rows)

    def colours(self, left, top, right, bottom):
        """The set of colours in the rectangle, both corners inclusive."""
        return {self.pixel(x, y) for y in range(top, bottom + 1) for x in range(left, right + 1)}
