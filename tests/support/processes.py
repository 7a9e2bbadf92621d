"""Starting, reading and stopping the tools and programs of a test: nothing started here outlives
the process that started it."""

import atexit
import ctypes
import errno
import os
import resource
import select
import shutil
import signal
import subprocess
import sys
import threading
import time
import weakref
from collections.abc import Callable, Collection, Iterable, Mapping, Sequence
from typing import IO, Any, NamedTuple, TypeVar

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
STARTUP_TIMEOUT = 20
TOOL_TIMEOUT = 20
PR_SET_PDEATHSIG = 1
PR_SET_CHILD_SUBREAPER = 36
_libc = ctypes.CDLL(None, use_errno=True)
T = TypeVar("T")


def end_with_parent(signum: int = signal.SIGKILL) -> None:
    """Makes the calling process receive signum when its parent ends."""
    _libc.prctl(PR_SET_PDEATHSIG, signum)


_cleanups: list[Callable[[], object]] = []


def at_exit(cleanup: Callable[[], object]) -> Callable[[], object]:
    """Calls cleanup when this script ends, however it ends but by SIGKILL: the latest first,
    so that a session goes before the bus it used."""
    _cleanups.append(cleanup)
    return cleanup


def forget_at_exit(cleanup: Callable[[], object]) -> None:
    if cleanup in _cleanups:
        _cleanups.remove(cleanup)


@atexit.register
def _clean_up() -> None:
    while _cleanups:
        _cleanups.pop()()


_END_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


def _interrupted(signum: int, _frame: object) -> None:
    # Once: a second signal must not cut short the clean-up that the first one starts.
    for s in _END_SIGNALS:
        signal.signal(s, signal.SIG_IGN)
    raise KeyboardInterrupt(f"ended by {signal.Signals(signum).name}")


def end_cleanly_on_signals() -> None:
    """Makes SIGINT, SIGTERM and SIGHUP end this script as Ctrl+C does, so that its `with`
    blocks and exit handlers stop what it started and remove its folders; a second signal is
    ignored while they do."""
    for s in _END_SIGNALS:
        signal.signal(s, _interrupted)


def pids_with_environment(entry: str) -> list[int]:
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


def alive(pid: int) -> bool:
    """Whether pid runs: not ended, and not an ended process that its parent has not reaped."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rpartition(")")[2].split()[0] != "Z"
    except OSError:
        return False


def stop_pids(pids: Collection[int], timeout: float = 5) -> None:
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


def log(*args: object) -> None:
    print(*args, file=sys.stderr, flush=True)


def build(directory: str, *options: str, source: str = TOP, target: str = "Tikarol") -> str:
    """Configures and builds a target of Tikarol's tree, or of another source tree, into
    directory (incremental); returns the binary."""
    build_dir = os.path.join(TOP, directory)
    subprocess.run(["cmake", "-S", source, "-B", build_dir, *options], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "--parallel", str(len(os.sched_getaffinity(0))),
                    "--target", target], check=True, stdout=subprocess.DEVNULL)
    return os.path.join(build_dir, target)


def adopt_orphans() -> None:
    """Makes this process the parent of every orphan among its descendants, such as the daemons a
    program started, so that children() finds what a program left running."""
    _libc.prctl(PR_SET_CHILD_SUBREAPER, 1)


def children_of(pid: int) -> list[int]:
    """The PIDs of the children that pid's main thread started."""
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(child) for child in f.read().split()]
    except OSError:
        return []


def children() -> set[int]:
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


# Every process is started through util-linux's setpriv, which sets the parent-death signal that
# ends it with this script, and, where limits are given, its prlimit, which sets them: the child
# then runs no Python between fork and exec, which is unsafe while the readers' threads run.

# prlimit's options are the limits' names: --nofile for RLIMIT_NOFILE (also called RLIMIT_OFILE).
_LIMIT_OPTIONS = {value: name[len("RLIMIT_"):].lower() for name, value in vars(resource).items()
                  if name.startswith("RLIMIT_") and name != "RLIMIT_OFILE"}
Limits = Mapping[int, tuple[int, int]]  # resource.RLIMIT_* to (soft, hard)


def _limit(value: int) -> str:
    return "unlimited" if value == resource.RLIM_INFINITY else str(value)


class _Wrapped(NamedTuple):
    command: list[str]  # argv behind the wrappers, each of which execs the next in its process
    env: Mapping[str, str] | None
    wrappers: set[str]  # their names


def _wrapped(argv: Sequence[str], death_signal: signal.Signals, limits: Limits,
             env: Mapping[str, str] | None) -> _Wrapped:
    """What starts argv with the parent-death signal and the limits set, as a preexec_fn would
    have set them."""
    command = ["setpriv", f"--pdeathsig={death_signal.name}", "--"]
    wrappers = {"setpriv"}
    if limits:
        command += ["prlimit", *(f"--{_LIMIT_OPTIONS[which]}={_limit(soft)}:{_limit(hard)}"
                                 for which, (soft, hard) in limits.items()), "--"]
        wrappers.add("prlimit")
    # A preloaded library (libfaketime) goes into the program alone, as before: preloaded into
    # the wrappers too, libfaketime would start the faked clock at the wrapper's start, not the
    # program's, and leave the wrapper's shared memory behind.
    preload = (os.environ if env is None else env).get("LD_PRELOAD")
    if preload is not None:
        if "=" in argv[0] or argv[0].startswith("-"):
            raise ValueError(f"env would not take {argv[0]!r} for a program")
        env = {k: v for k, v in (os.environ if env is None else env).items() if k != "LD_PRELOAD"}
        command += ["env", f"LD_PRELOAD={preload}"]
        wrappers.add("env")
    return _Wrapped(command + list(argv), env, wrappers)


def _require_program(program: str, env: Mapping[str, str] | None, cwd: str | None) -> None:
    """Raises FileNotFoundError where Popen would for program, which the wrapper runs."""
    if os.sep in program:
        path = os.path.join(cwd or os.getcwd(), program)
        found = os.path.isfile(path) and os.access(path, os.X_OK)
    else:
        found = shutil.which(program, path=os.pathsep.join(os.get_exec_path(env))) is not None
    if not found:
        raise FileNotFoundError(errno.ENOENT, os.strerror(errno.ENOENT), program)


def _wait_past_wrappers(pid: int, wrappers: set[str]) -> None:
    """Waits until the process has gone through the wrappers, whose names it bears in turn, to the
    program: Popen returns at the first wrapper's exec, before setpriv has set the parent-death
    signal, and until then the end of this script would go unnoticed; the program's exec is
    also the start that a caller times (exec_time)."""
    deadline = time.monotonic() + STARTUP_TIMEOUT
    while time.monotonic() < deadline:
        try:
            with open(f"/proc/{pid}/stat") as f:
                name, _, rest = f.read().partition("(")[2].rpartition(")")
        except OSError:
            return
        if name not in wrappers or rest.split()[0] == "Z":
            return
        time.sleep(0.0001)


def _popen(argv: Sequence[str], death_signal: signal.Signals, limits: Limits | None = None,
           **kwargs: Any) -> subprocess.Popen:
    _require_program(argv[0], kwargs.get("env"), kwargs.get("cwd"))
    wrapped = _wrapped(argv, death_signal, limits or {}, kwargs.get("env"))
    kwargs["env"] = wrapped.env
    popen = subprocess.Popen(wrapped.command, **kwargs)
    # A program named as a wrapper would look like one: then only setpriv is waited for.
    _wait_past_wrappers(popen.pid, wrapped.wrappers - {os.path.basename(argv[0])[:15]}
                        or {"setpriv"})
    return popen


def start(command: Sequence[str], **kwargs: Any) -> subprocess.Popen:
    """A Popen that ends when this process does (e.g. killed by a ctest timeout)."""
    return _popen(command, signal.SIGTERM, **kwargs)


class Process:
    """A started process whose raw wait status (signal, core dump) stays readable; limits maps
    resource.RLIMIT_* to the (soft, hard) limits it starts with. It is killed should this script
    die; core_dumps lets a crash leave a core as large as the hard limit allows."""

    def __init__(self, argv: Sequence[str], core_dumps: bool = False,
                 limits: Limits | None = None, **kwargs: Any):
        self.argv = argv
        all_limits = dict(limits or {})
        if core_dumps:
            hard = resource.getrlimit(resource.RLIMIT_CORE)[1]  # the child's too
            all_limits = {resource.RLIMIT_CORE: (hard, hard), **all_limits}
        self.popen = _popen(argv, signal.SIGKILL, all_limits, **kwargs)
        # Once the program's exec has happened.
        self.exec_time = time.monotonic()
        self.pid = self.popen.pid
        # Closed once the process is reaped, or when this object goes without a wait; not at
        # exit, where the handlers of at_exit may still wait on it.
        pidfd = os.pidfd_open(self.pid)
        self._pidfd = pidfd
        self._close_pidfd = weakref.finalize(self, os.close, pidfd)
        self._close_pidfd.atexit = False
        self.status: int | None = None
        self.exit_time: float | None = None

    def __enter__(self) -> "Process":
        return self

    def __exit__(self, *exc: object) -> None:
        self.stop()

    def running(self) -> bool:
        return self.wait(0) is None

    def wait(self, timeout: float | None) -> int | None:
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
            self._close_pidfd()
        return self.status

    def returncode(self) -> int | None:
        return None if self.status is None else os.waitstatus_to_exitcode(self.status)

    def describe_exit(self) -> str:
        if self.status is None:
            return "still running"
        if os.WIFSIGNALED(self.status):
            sig = signal.Signals(os.WTERMSIG(self.status)).name
            return f"killed by {sig}" + (" (core dumped)" if os.WCOREDUMP(self.status) else "")
        return f"exit code {os.WEXITSTATUS(self.status)}"

    def signal(self, signum: int) -> None:
        if self.status is None:
            os.kill(self.pid, signum)

    def stop(self, timeout: float = 5) -> None:
        """SIGTERM, then SIGKILL after timeout seconds; reaps the process."""
        if self.wait(0) is None:
            self.signal(signal.SIGTERM)
            if self.wait(timeout) is None:
                self.signal(signal.SIGKILL)
                self.wait(None)


def stop_popen(process: subprocess.Popen, timeout: float = 5) -> None:
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class LineReader:
    """Reads a tool's output line by line on a thread; waiters are woken on each line."""

    def __init__(self, process: "Process", handle: Callable[[float, str], None],
                 stream: IO[str] | None = None):
        self.process = process
        self.stream = stream or process.popen.stdout
        self.handle = handle  # called with (arrival time, line) under the lock
        self.cond = threading.Condition()
        self.closed = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self) -> None:
        for line in self.stream:
            now = time.monotonic()
            with self.cond:
                self.handle(now, line.rstrip("\n"))
                self.cond.notify_all()
        with self.cond:
            self.closed = True
            self.cond.notify_all()

    def stop(self) -> None:
        """Stops the tool and waits until every line it wrote has been read."""
        self.process.stop()
        self.thread.join(TOOL_TIMEOUT)
        self.stream.close()

    def wait_for(self, predicate: Callable[[], T], timeout: float, what: str) -> T:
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


def output(env: Mapping[str, str] | None, *command: str, **kwargs: Any) -> str:
    """The output of a client tool run to its end; empty when it fails (e.g. the window is
    gone)."""
    result = subprocess.run(command, env=env, capture_output=True, text=True,
                            timeout=TOOL_TIMEOUT, **kwargs)
    return result.stdout if result.returncode == 0 else ""


def wait_until(predicate: Callable[[], T], timeout: float, what: str = "condition",
               interval: float = 0.05) -> T:
    """Polls predicate until it returns something truthy, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def require(tools: Iterable[str], packages: Iterable[str], files: Iterable[str] = ()) -> None:
    """Fails with the Debian packages to install when a tool or file is missing; installs
    nothing."""
    missing = [t for t in tools if shutil.which(t) is None]
    missing += [f for f in files if not os.path.exists(f)]
    if missing:
        sys.exit("missing: " + ", ".join(missing) +
                 "\ninstall with: apt-get install --no-install-recommends " + " ".join(packages))
