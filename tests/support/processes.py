"""Starting, reading and stopping the tools and programs of a test: nothing started here outlives
the process that started it."""

import atexit
import ctypes
import os
import resource
import select
import shutil
import signal
import subprocess
import sys
import threading
import time

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
STARTUP_TIMEOUT = 20
TOOL_TIMEOUT = 20
PR_SET_PDEATHSIG = 1
PR_SET_CHILD_SUBREAPER = 36
_libc = ctypes.CDLL(None, use_errno=True)


def end_with_parent(signum=signal.SIGKILL):
    """Makes the calling process receive signum when its parent ends."""
    _libc.prctl(PR_SET_PDEATHSIG, signum)


_cleanups = []


def at_exit(cleanup):
    """Calls cleanup when this script ends, however it ends but by SIGKILL: the latest first,
    so that a session goes before the bus it used."""
    _cleanups.append(cleanup)
    return cleanup


def forget_at_exit(cleanup):
    if cleanup in _cleanups:
        _cleanups.remove(cleanup)


@atexit.register
def _clean_up():
    while _cleanups:
        _cleanups.pop()()


_END_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


def _interrupted(signum, _frame):
    # Once: a second signal must not cut short the clean-up that the first one starts.
    for s in _END_SIGNALS:
        signal.signal(s, signal.SIG_IGN)
    raise KeyboardInterrupt(f"ended by {signal.Signals(signum).name}")


def end_cleanly_on_signals():
    """Makes SIGINT, SIGTERM and SIGHUP end this script as Ctrl+C does, so that its `with`
    blocks and exit handlers stop what it started and remove its folders; a second signal is
    ignored while they do."""
    for s in _END_SIGNALS:
        signal.signal(s, _interrupted)


def pids_with_environment(entry):
    """The processes (other than this one) whose environment holds entry, "NAME=value"."""
    wanted = entry.encode()
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == os.getpid():
            continue
        try:
            with open(f"/proc/{name}/environ", "rb") as f:
                if wanted in f.read().split(b"\0"):
                    found.append(int(name))
        except OSError:  # gone, or not ours to read
            pass
    return found


def alive(pid):
    """Whether pid runs: not ended, and not an ended process that its parent has not reaped."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rpartition(")")[2].split()[0] != "Z"
    except OSError:
        return False


def stop_pids(pids, timeout=5):
    """Ends processes that are not this one's children: SIGTERM, then SIGKILL."""
    for signum in (signal.SIGTERM, signal.SIGKILL):
        for pid in pids:
            try:
                os.kill(pid, signum)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + timeout
        while any(alive(pid) for pid in pids) and time.monotonic() < deadline:
            time.sleep(0.02)
        if not any(alive(pid) for pid in pids):
            return


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def build(directory, *options, source=TOP, target="Tikarol"):
    """Configures and builds a target of Tikarol's tree, or of another source tree, into
    directory (incremental); returns the binary."""
    build_dir = os.path.join(TOP, directory)
    subprocess.run(["cmake", "-S", source, "-B", build_dir, *options], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "--parallel", str(len(os.sched_getaffinity(0))),
                    "--target", target], check=True, stdout=subprocess.DEVNULL)
    return os.path.join(build_dir, target)


def adopt_orphans():
    """Makes this process the parent of every orphan among its descendants, such as the daemons a
    program started, so that children() finds what a program left running."""
    _libc.prctl(PR_SET_CHILD_SUBREAPER, 1)


def children_of(pid):
    """The PIDs of the children that pid's main thread started."""
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(child) for child in f.read().split()]
    except OSError:
        return []


def children():
    """The PIDs of this process's children that still run (not the ended ones, not reaped yet)."""
    found = set()
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat") as f:
                # pid (comm) state ppid ...: comm may hold spaces and parentheses.
                state, ppid = f.read().rsplit(")", 1)[1].split()[:2]
        except (OSError, ValueError, IndexError):
            continue
        if int(ppid) == os.getpid() and state != "Z":
            found.add(int(entry))
    return found


def _child_setup(core_dumps, limits):
    # Should this script die, nothing it started stays behind.
    end_with_parent(signal.SIGKILL)
    if core_dumps:
        # As large as allowed, so that a crash would leave a core that the caller can find.
        hard = resource.getrlimit(resource.RLIMIT_CORE)[1]
        resource.setrlimit(resource.RLIMIT_CORE, (hard, hard))
    for which, (soft, hard) in limits.items():
        resource.setrlimit(which, (soft, hard))


def start(command, **kwargs):
    """A Popen that ends when this process does (e.g. killed by a ctest timeout)."""
    return subprocess.Popen(command, preexec_fn=lambda: end_with_parent(signal.SIGTERM), **kwargs)


class Process:
    """A started process whose raw wait status (signal, core dump) stays readable; limits maps
    resource.RLIMIT_* to the (soft, hard) limits it starts with."""

    def __init__(self, argv, core_dumps=False, limits=None, **kwargs):
        self.argv = argv
        self.popen = subprocess.Popen(
            argv, preexec_fn=lambda: _child_setup(core_dumps, limits or {}), **kwargs)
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


def require(tools, packages, files=()):
    """Fails with the Debian packages to install when a tool or file is missing; installs
    nothing."""
    missing = [t for t in tools if shutil.which(t) is None]
    missing += [f for f in files if not os.path.exists(f)]
    if missing:
        sys.exit("missing: " + ", ".join(missing) +
                 "\ninstall with: apt-get install --no-install-recommends " + " ".join(packages))
