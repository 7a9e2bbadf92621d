"""What scripts/measure and scripts/december share: a private X server with openbox, programs
started under a faked clock, X events read as they arrive, and the figures of /proc."""

import ctypes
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
            _, self.status = os.waitpid(self.pid, 0)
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


class XSession:
    """Xvfb plus openbox; a context manager, so that everything started goes away."""

    def __init__(self, width=1920, height=1080):
        self.width, self.height = width, height
        self.processes = []
        self.workdir = tempfile.mkdtemp(prefix="tikarol-x-")
        os.chmod(self.workdir, 0o700)  # also the programs' XDG_RUNTIME_DIR
        self.env = None
        self.xvfb = None

    def __enter__(self):
        try:
            self._start_xvfb()
            self._private_font_cache()
            self._start_openbox()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def start(self, argv, env=None, **kwargs):
        process = Process(argv, env=env or self.env, **kwargs)
        self.processes.append(process)
        return process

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
        self.env = dict(os.environ, DISPLAY=":" + number, XDG_RUNTIME_DIR=self.workdir)
        for name in ("WAYLAND_DISPLAY", "LD_PRELOAD", "FAKETIME", "XAUTHORITY"):
            self.env.pop(name, None)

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
        subprocess.run(["fc-cache", "--force"], env=self.env, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120)

    def _start_openbox(self):
        # openbox runs its startup command only once it manages new windows; the command
        # writes into a FIFO that we wait on.
        fifo = os.path.join(self.workdir, "openbox-ready")
        os.mkfifo(fifo)
        fd = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        try:
            command = "sh -c " + shlex.quote(f"echo ready > {shlex.quote(fifo)}")
            self.start(["openbox", "--sm-disable", "--startup", command],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            readable, _, _ = select.select([fd], [], [], STARTUP_TIMEOUT)
            if not readable or not os.read(fd, 16):
                raise RuntimeError("openbox did not come up")
        finally:
            os.close(fd)

    def close(self):
        # Newest first: the programs and tools, then openbox, then the server.
        for process in reversed(self.processes):
            process.stop()
        self.processes.clear()
        shutil.rmtree(self.workdir, ignore_errors=True)

    def run(self, *command):
        """Output of an X client tool; empty when it fails (e.g. the window is gone)."""
        result = subprocess.run(command, env=self.env, capture_output=True, text=True,
                                timeout=TOOL_TIMEOUT)
        return result.stdout if result.returncode == 0 else ""

    def launch(self, argv, clock_env, log_path, core_dumps=False, cwd=None):
        """Starts a program with the faked clock's variables and its output into log_path."""
        env = dict(self.env, TZ="UTC", QT_QPA_PLATFORM="xcb", **clock_env)
        with open(log_path, "w") as out:
            return self.start(argv, env=env, stdin=subprocess.DEVNULL, stdout=out,
                              stderr=subprocess.STDOUT, core_dumps=core_dumps,
                              cwd=cwd or self.workdir)

    def window_of(self, pid, timeout=STARTUP_TIMEOUT):
        """The managed top-level window whose _NET_WM_PID is pid, waiting on _NET_CLIENT_LIST
        changes as openbox announces them."""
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
