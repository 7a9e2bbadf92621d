"""The one module that starts a desktop for Tikarol's end-to-end tests and for scripts/measure,
scripts/december and scripts/memcheck: a private X server (Xvfb) with a window manager and its
panel, or a headless Wayland compositor, each with a session bus of its own; programs started
under a faked clock; X events read as they arrive; and the figures of /proc.

    with xsession.desktop("icewm", 1280, 1024) as session: ...
"""

import ctypes
import glob
import json
import os
import re
import resource
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

FAKETIME_LIBRARY = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STARTUP_TIMEOUT = 20
TOOL_TIMEOUT = 20
PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


# Set in a script that runs inside its own dbus-run-session.
IN_SESSION_BUS = "TIKAROL_IN_SESSION_BUS"


def run_in_session_bus():
    """Runs this script again inside dbus-run-session, unless it already runs there: the
    desktops and programs it starts then share a session bus of their own (without one, each Qt
    program autolaunches a dbus-launch that outlives it), which ends with the script."""
    if os.environ.get(IN_SESSION_BUS) == "1":
        # Should dbus-run-session be ended (e.g. by a ctest timeout), this ends with it.
        _libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
        return
    if shutil.which("dbus-run-session") is None:
        sys.exit("missing: dbus-run-session\ninstall with: apt-get install dbus")
    os.environ[IN_SESSION_BUS] = "1"
    os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable, *sys.argv])


def faked_clock(setting):
    """The variables that start a program with its clock faked by libfaketime."""
    # NO_FAKE_STAT: with faked file times, fontconfig takes its caches for stale, rescans every
    # font on each start (0.4 s of CPU) and rewrites the caches, for every other program too.
    return {"LD_PRELOAD": FAKETIME_LIBRARY, "FAKETIME": setting, "NO_FAKE_STAT": "1"}


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def require(tools, packages):
    """Fails with the Debian packages to install when a tool is missing; installs nothing."""
    missing = [t for t in tools if shutil.which(t) is None]
    if not os.path.exists(FAKETIME_LIBRARY):
        missing.append(FAKETIME_LIBRARY)
    if missing:
        sys.exit("missing: " + ", ".join(missing) +
                 "\ninstall with: apt-get install --no-install-recommends " + " ".join(packages))


def build(directory, *options):
    """Configures and builds Tikarol into directory (incremental); returns the binary."""
    build_dir = os.path.join(TOP, directory)
    subprocess.run(["cmake", "-S", TOP, "-B", build_dir, *options], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j8", "--target", "Tikarol"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(build_dir, "Tikarol")


def _child_setup(core_dumps):
    # Should this script die, nothing it started stays behind.
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
    if core_dumps:
        # As large as allowed, so that a crash would leave a core that the caller can find.
        hard = resource.getrlimit(resource.RLIMIT_CORE)[1]
        resource.setrlimit(resource.RLIMIT_CORE, (hard, hard))


class Process:
    """A started process whose raw wait status (signal, core dump) stays readable."""

    def __init__(self, argv, core_dumps=False, **kwargs):
        self.argv = argv
        self.popen = subprocess.Popen(argv, preexec_fn=lambda: _child_setup(core_dumps), **kwargs)
        # Popen returns once the exec has happened (its error pipe closes on exec).
        self.exec_time = time.monotonic()
        self.pid = self.popen.pid
        self._pidfd = os.pidfd_open(self.pid)
        self.status = None
        self.exit_time = None

    def running(self):
        return self.wait(0) is None

    def wait(self, timeout):
        """The raw wait status, or None when still running after timeout seconds."""
        if self.status is None:
            readable, _, _ = select.select([self._pidfd], [], [], timeout)
            if not readable:
                return None
            try:
                _, self.status = os.waitpid(self.pid, 0)
            except ChildProcessError:  # already reaped through the Popen object
                code = self.popen.returncode
                self.status = code << 8 if code >= 0 else -code
            self.exit_time = time.monotonic()
            self.popen.returncode = os.waitstatus_to_exitcode(self.status)
            os.close(self._pidfd)
        return self.status

    def returncode(self):
        return None if self.status is None else os.waitstatus_to_exitcode(self.status)

    def describe_exit(self):
        if self.status is None:
            return "still running"
        if os.WIFSIGNALED(self.status):
            sig = signal.Signals(os.WTERMSIG(self.status)).name
            return f"killed by {sig}" + (" (core dumped)" if os.WCOREDUMP(self.status) else "")
        return f"exit code {os.WEXITSTATUS(self.status)}"

    def signal(self, signum):
        if self.status is None:
            os.kill(self.pid, signum)

    def stop(self, timeout=5):
        if self.wait(0) is None:
            self.signal(signal.SIGTERM)
            if self.wait(timeout) is None:
                self.signal(signal.SIGKILL)
                self.wait(None)


def stop_popen(process, timeout=5):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class LineReader:
    """Reads a tool's output line by line on a thread; waiters are woken on each line."""

    def __init__(self, process, handle, stream=None):
        self.process = process
        self.stream = stream or process.popen.stdout
        self.handle = handle  # called with (arrival time, line) under the lock
        self.cond = threading.Condition()
        self.closed = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        for line in self.stream:
            now = time.monotonic()
            with self.cond:
                self.handle(now, line.rstrip("\n"))
                self.cond.notify_all()
        with self.cond:
            self.closed = True
            self.cond.notify_all()

    def wait_for(self, predicate, timeout, what):
        """Waits until predicate() (called under the lock) is truthy; returns its value."""
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                result = predicate()
                if result:
                    return result
                left = deadline - time.monotonic()
                if left <= 0 or self.closed:
                    raise TimeoutError(f"gave up waiting for {what}" +
                                       (" (the tool ended)" if self.closed else
                                        f" after {timeout} s"))
                self.cond.wait(left)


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


class Desktop:
    """A desktop that a session can start: what it needs and what it offers a test."""

    def __init__(self, name, packages, tools, wayland=False, taskbar=False, close="alt+F4",
                 above_state=True):
        self.name = name
        self.packages = packages  # Debian packages, as scripts/setup --tests installs them
        self.tools = tools
        self.wayland = wayland
        self.taskbar = taskbar  # a panel with an entry for each window
        self.close = close  # the key that closes the focused window, or None
        # Whether a full-screen window shows _NET_WM_STATE_ABOVE: xfwm4 lists only the full
        # screen, though it keeps the window above (the tests see that in the pixels).
        self.above_state = above_state

    def missing(self):
        """Why this desktop cannot start here, or '' when it can."""
        absent = [t for t in self.tools if shutil.which(t) is None]
        if self.wayland and not os.path.exists(QT_WAYLAND_PLUGIN):
            absent.append(QT_WAYLAND_PLUGIN)
        if not absent:
            return ""
        return (f"{self.name} needs {', '.join(absent)} "
                f"(apt-get install {' '.join(self.packages)})")


QT_WAYLAND_PLUGIN = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so"
DESKTOPS = {d.name: d for d in (
    Desktop("openbox", ["openbox"], ["openbox"]),
    Desktop("fluxbox", ["fluxbox"], ["fluxbox"], taskbar=True),
    Desktop("icewm", ["icewm"], ["icewm"], taskbar=True),
    Desktop("xfwm4", ["xfwm4", "xfce4-panel"], ["xfwm4", "xfce4-panel"], taskbar=True,
            above_state=False),
    Desktop("metacity", ["metacity", "tint2"], ["metacity", "tint2"], taskbar=True),
    Desktop("sway", ["sway", "grim", "qt6-wayland"], ["sway", "swaymsg", "grim"], wayland=True,
            close=None),
    Desktop("weston", ["weston", "qt6-wayland"], ["weston", "weston-screenshooter"],
            wayland=True, close=None),
)}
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


class Session:
    """What every desktop session has: a private folder, a session bus and the processes it
    started, which all go away with it; a context manager."""

    def __init__(self, width, height, desktop):
        self.width, self.height = width, height
        self.desktop = DESKTOPS[desktop]
        self.processes = []
        self.workdir = tempfile.mkdtemp(prefix=f"tikarol-{desktop}-")
        self.env = None

    def __enter__(self):
        try:
            self.open()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def open(self):
        raise NotImplementedError

    def start(self, argv, env=None, **kwargs):
        process = Process(argv, env=env or self.env, **kwargs)
        self.processes.append(process)
        return process

    def close(self):
        # Newest first: the programs and tools, the desktop, the bus, then the server.
        for process in reversed(self.processes):
            if isinstance(process, subprocess.Popen):  # added by a caller that started it itself
                stop_popen(process)
            else:
                process.stop()
        self.processes.clear()
        shutil.rmtree(self.workdir, ignore_errors=True)

    def folder(self, *names, mode=0o700):
        path = os.path.join(self.workdir, *names)
        os.makedirs(path, mode=mode, exist_ok=True)
        return path

    def start_own_session_bus(self, **kwargs):
        """A session bus for this session alone, for a desktop whose user cannot reach the one
        that run_in_session_bus gave this process."""
        read_end, write_end = os.pipe()
        self.start(["dbus-daemon", "--session", "--nofork", "--nosyslog",
                    f"--print-address={write_end}"], pass_fds=(write_end,),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            readable, _, _ = select.select([pipe], [], [], STARTUP_TIMEOUT)
            address = pipe.readline().strip() if readable else ""
        if not address:
            raise RuntimeError("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def start_program(self, argv, clock_env, log_path, core_dumps=False, cwd=None):
        """Starts a program with the faked clock's variables and its output into log_path."""
        env = dict(self.env, TZ="UTC", QT_QPA_PLATFORM=self.platform)
        env.update(clock_env)
        with open(log_path, "w") as out:
            return self.start(argv, env=env, stdin=subprocess.DEVNULL, stdout=out,
                              stderr=subprocess.STDOUT, core_dumps=core_dumps,
                              cwd=cwd or self.workdir, **self.program_user())

    def program_user(self):
        return {}

    def run(self, *command):
        """Output of a client tool; empty when it fails (e.g. the window is gone)."""
        result = subprocess.run(command, env=self.env, capture_output=True, text=True,
                                timeout=TOOL_TIMEOUT, **self.program_user())
        return result.stdout if result.returncode == 0 else ""


def _clean_environment():
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "LD_PRELOAD", "FAKETIME", "XAUTHORITY",
                 "SWAYSOCK", "XDG_SESSION_TYPE"):
        env.pop(name, None)
    return env


class XSession(Session):
    """Xvfb with an X desktop (openbox unless told otherwise)."""

    platform = "xcb"

    def __init__(self, width=1920, height=1080, desktop="openbox", font_cache=True):
        super().__init__(width, height, desktop)
        os.chmod(self.workdir, 0o700)  # also the programs' XDG_RUNTIME_DIR
        self.font_cache = font_cache
        self.xvfb = None

    def open(self):
        self._start_xvfb()
        home = self.folder("home")
        self.env.update(HOME=home, XDG_CONFIG_HOME=self.folder("home", ".config"),
                        XDG_CACHE_HOME=self.folder("home", ".cache"))
        if self.font_cache:
            self._private_font_cache()
        # Services that the bus starts for the desktop (xfconfd for the xfce panel) take this
        # session's display and folders, not those of the process.
        subprocess.run(["dbus-update-activation-environment", *(
            f"{name}={self.env[name]}" for name in ("DISPLAY", "HOME", "XDG_CONFIG_HOME",
                                                    "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"))],
                       env=self.env, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=TOOL_TIMEOUT)
        getattr(self, "_start_" + self.desktop.name)()

    def _start_xvfb(self):
        # -displayfd: Xvfb picks a free display and writes its number once it accepts clients.
        read_end, write_end = os.pipe()
        self.xvfb = self.start(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{self.width}x{self.height}x24", "-nolisten", "tcp"],
            env=os.environ, pass_fds=(write_end,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            readable, _, _ = select.select([pipe], [], [], STARTUP_TIMEOUT)
            number = pipe.readline().strip() if readable else ""
        if not number:
            raise RuntimeError(f"Xvfb gave no display number ({self.xvfb.describe_exit()})")
        self.env = dict(_clean_environment(), DISPLAY=":" + number, XDG_RUNTIME_DIR=self.workdir)

    def _private_font_cache(self):
        # Any program on the machine that runs with faked file times makes the shared font
        # caches look stale; every start would then rescan the fonts (0.4 s). A cache of our own,
        # listed first, is filled once here and read by every program in the session.
        cache = os.path.join(self.workdir, "fontconfig")
        conf = os.path.join(self.workdir, "fonts.conf")
        with open(conf, "w") as f:
            f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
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
        # No compositing: Xvfb has no acceleration, and screenshots show the windows at once.
        self._start_quietly(["xfwm4", "--compositor=off", "--sm-client-disable"])
        self._wait_desktop("xfwm4", taskbar=False)
        self._start_quietly(["xfce4-panel", "--disable-wm-check"])
        self._wait_desktop("the xfce panel")

    def _start_metacity(self):
        self._start_quietly(["metacity", "--sm-disable"])
        self._wait_desktop("metacity", taskbar=False)
        rc = os.path.join(self.workdir, "tint2rc")
        with open(rc, "w") as f:
            f.write(_TINT2RC)
        self._start_quietly(["tint2", "-c", rc])
        self._wait_desktop("tint2")

    def _wait_desktop(self, what, taskbar=None):
        """Waits for the window manager's EWMH check window and, with a taskbar, until its
        panel has taken its strip of the screen from the work area."""
        taskbar = self.desktop.taskbar if taskbar is None else taskbar

        def ready():
            if "window id #" not in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"):
                return False
            area = self.work_area()
            return not taskbar or (area and area != (0, 0, self.width, self.height))
        wait_until(ready, STARTUP_TIMEOUT, what)

    def work_area(self):
        """(x, y, width, height) that the window manager leaves to windows beside its panels."""
        _, _, values = self.run("xprop", "-root", "_NET_WORKAREA").partition("=")
        numbers = [int(v) for v in values.split(",")[:4] if v.strip()]
        return tuple(numbers) if len(numbers) == 4 else None

    def taskbar_strip(self):
        """(left, top, right, bottom), inclusive, of the screen outside the work area: the
        panel. None without one."""
        area = self.work_area()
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

    def window_of(self, pid, timeout=STARTUP_TIMEOUT):
        """The managed top-level window whose _NET_WM_PID is pid, waiting on _NET_CLIENT_LIST
        changes as the window manager announces them."""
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


class WaylandSession(Session):
    """A headless Wayland compositor: sway or weston, drawing with pixman into memory."""

    platform = "wayland"
    NOBODY = 65534

    def __init__(self, width=1280, height=1024, desktop="sway"):
        super().__init__(width, height, desktop)
        # sway refuses to run as root: then it, the program and the tools run as nobody, who
        # must be able to reach this folder (the program is copied into it).
        self.user = self.NOBODY if desktop == "sway" and os.geteuid() == 0 else None
        os.chmod(self.workdir, 0o755 if self.user else 0o700)
        self.socket = None

    def program_user(self):
        return {"user": self.user, "group": self.user, "extra_groups": []} if self.user else {}

    @classmethod
    def unreachable(cls, desktop):
        """Why the user that desktop runs as cannot reach a session's folder, or ''."""
        if desktop != "sway" or os.geteuid() != 0:
            return ""
        folder = os.path.realpath(tempfile.gettempdir())
        while True:
            if not os.stat(folder).st_mode & 0o001:
                return f"sway runs as nobody, who cannot enter {folder} (set TMPDIR elsewhere)"
            if folder == "/":
                return ""
            folder = os.path.dirname(folder)

    def _own_folder(self, *names):
        path = self.folder(*names)
        if self.user:
            os.chown(path, self.user, self.user)
        return path

    def open(self):
        runtime = self._own_folder("runtime")
        home = self._own_folder("home")
        self.env = dict(_clean_environment(), XDG_RUNTIME_DIR=runtime, HOME=home,
                        XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_CACHE_HOME=os.path.join(home, ".cache"))
        if self.user:
            self.start_own_session_bus(**self.program_user())
        getattr(self, "_start_" + self.desktop.name)(runtime)
        self.env["WAYLAND_DISPLAY"] = self.socket

    def program_copy(self, program):
        """A copy of program that the session's user can run, wherever the build lies."""
        if not self.user:
            return program
        copy = os.path.join(self.folder("bin", mode=0o755), os.path.basename(program))
        shutil.copy2(program, copy)
        os.chmod(copy, 0o755)
        return copy

    def _start_sway(self, runtime):
        config = os.path.join(self.workdir, "sway.conf")
        with open(config, "w") as f:
            f.write("xwayland disable\n"
                    f"output HEADLESS-1 mode {self.width}x{self.height}\n")
        os.chmod(config, 0o644)
        env = dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                   WLR_RENDERER="pixman")
        log = open(os.path.join(runtime, "sway.log"), "w")
        self.start(["sway", "-c", config], env=env, stdin=subprocess.DEVNULL, stdout=log,
                   stderr=subprocess.STDOUT, **self.program_user())
        log.close()

        def ipc():
            sockets = glob.glob(os.path.join(runtime, "sway-ipc.*.sock"))
            return sockets and glob.glob(os.path.join(runtime, "wayland-*[0-9]")) and sockets[0]
        self.env["SWAYSOCK"] = wait_until(ipc, STARTUP_TIMEOUT, "sway's IPC socket")
        wait_until(lambda: self.output_size() == (self.width, self.height), STARTUP_TIMEOUT,
              "sway's headless output")
        self.socket = os.path.basename(glob.glob(os.path.join(runtime, "wayland-*[0-9]"))[0])

    def output_size(self):
        try:
            outputs = json.loads(self.run("swaymsg", "-t", "get_outputs", "--raw") or "[]")
        except ValueError:
            return None
        return next(((o["rect"]["width"], o["rect"]["height"]) for o in outputs), None)

    def _start_weston(self, runtime):
        # --debug lets weston-screenshooter take the screen.
        self.socket = "wayland-tikarol"
        log = os.path.join(runtime, "weston.log")
        self.start(["weston", "--backend=headless-backend.so", "--use-pixman",
                    f"--width={self.width}", f"--height={self.height}",
                    f"--socket={self.socket}", "--idle-time=0", "--debug", f"--log={log}"],
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)

        def shell_up():
            with open(log, errors="replace") as f:
                return "weston-desktop-shell" in f.read()
        wait_until(lambda: os.path.exists(os.path.join(runtime, self.socket))
                   and os.path.exists(log) and shell_up(), STARTUP_TIMEOUT, "weston and its shell")

    def tree_windows(self):
        """sway's windows: [{'pid', 'name', 'fullscreen_mode', 'rect', ...}]."""
        try:
            tree = json.loads(self.run("swaymsg", "-t", "get_tree", "--raw") or "{}")
        except ValueError:
            return []
        found, nodes = [], [tree]
        while nodes:
            node = nodes.pop()
            if node.get("pid"):
                found.append(node)
            nodes += node.get("nodes", []) + node.get("floating_nodes", [])
        return found

    def screenshot_ppm(self):
        if self.desktop.name == "sway":
            result = subprocess.run(["grim", "-t", "ppm", "-"], env=self.env,
                                    capture_output=True, check=True, timeout=TOOL_TIMEOUT,
                                    **self.program_user())
            return result.stdout
        # weston-screenshooter writes a PNG into its working folder.
        folder = tempfile.mkdtemp(dir=self.workdir)
        subprocess.run(["weston-screenshooter"], env=self.env, cwd=folder, check=True,
                       capture_output=True, timeout=TOOL_TIMEOUT)
        png = wait_until(lambda: glob.glob(os.path.join(folder, "*.png")), TOOL_TIMEOUT,
                    "weston's screenshot")[0]
        ppm = subprocess.run(["convert", png, "-depth", "8", "ppm:-"], capture_output=True,
                             check=True, timeout=TOOL_TIMEOUT).stdout
        shutil.rmtree(folder, ignore_errors=True)
        return ppm


def desktop(name, width, height, **options):
    """The session of one desktop by its name in DESKTOPS; start it with `with`."""
    kind = WaylandSession if DESKTOPS[name].wayland else XSession
    return kind(width, height, name, **options)


def wait_until(predicate, timeout, what="condition", interval=0.05):
    """Polls predicate until it returns something truthy, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


# /proc


def _tasks(pid):
    try:
        return os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return []


def _read(path):
    try:
        with open(path) as f:
            return f.read()
    except (FileNotFoundError, ProcessLookupError):
        return ""  # a thread that ended between the listing and the read


def cpu_ns(pid):
    """CPU time of all threads in nanoseconds (schedstat's first field, not 10 ms ticks)."""
    return sum(int(text.split()[0]) for tid in _tasks(pid)
               if (text := _read(f"/proc/{pid}/task/{tid}/schedstat")))


def context_switches(pid):
    total = 0
    for tid in _tasks(pid):
        for match in re.finditer(r"(?:non)?voluntary_ctxt_switches:\s+(\d+)",
                                 _read(f"/proc/{pid}/task/{tid}/status")):
            total += int(match.group(1))
    return total


def threads(pid):
    """{tid: name} of the process's threads."""
    return {tid: _read(f"/proc/{pid}/task/{tid}/comm").strip() for tid in _tasks(pid)}


def memory_kb(pid):
    """smaps_rollup's fields in kB, e.g. ['Rss'], ['Pss']."""
    return {m.group(1): int(m.group(2))
            for m in re.finditer(r"^(\w+):\s+(\d+) kB", _read(f"/proc/{pid}/smaps_rollup"), re.M)}


def pss_by_mapping(pid):
    """[(kB, mapping)] of the PSS, largest first, e.g. a library's file or [heap]."""
    totals, name = {}, None
    for line in _read(f"/proc/{pid}/smaps").splitlines():
        head = re.match(r"[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$", line)
        if head:
            name = head.group(1) or "[anonymous]"
        elif line.startswith("Pss:") and name:
            totals[name] = totals.get(name, 0) + int(line.split()[1])
    return sorted(((kb, name) for name, kb in totals.items()), reverse=True)


def rss_kb(pid):
    match = re.search(r"VmRSS:\s+(\d+)", _read(f"/proc/{pid}/status"))
    return int(match.group(1)) if match else None


def per_thread(pid):
    """{thread name: (CPU ns, context switches)}."""
    result = {}
    for tid in _tasks(pid):
        name = _read(f"/proc/{pid}/task/{tid}/comm").strip()
        text = _read(f"/proc/{pid}/task/{tid}/schedstat")
        switches = sum(int(m) for m in re.findall(r"(?:non)?voluntary_ctxt_switches:\s+(\d+)",
                                                  _read(f"/proc/{pid}/task/{tid}/status")))
        if text:
            cpu, count = result.get(name, (0, 0))
            result[name] = (cpu + int(text.split()[0]), count + switches)
    return result


class Sample:
    """What /proc says about a process at one moment."""

    def __init__(self, pid):
        self.time = time.monotonic()
        self.cpu_ns = cpu_ns(pid)
        self.switches = context_switches(pid)
        self.threads = threads(pid)
        self.per_thread = per_thread(pid)
        self.memory = memory_kb(pid)


def seconds_left(title):
    """The countdown in a title such as 26d:09h:52m:51s, in seconds; None for anything else."""
    match = re.fullmatch(r"(\d+)d:(\d\d)h:(\d\d)m:(\d\d)s", title or "")
    if not match:
        return None
    days, hours, minutes, seconds = map(int, match.groups())
    return ((days * 24 + hours) * 60 + minutes) * 60 + seconds
