"""Starting, reading and stopping the tools and programs of a test: nothing started here outlives
the process that started it."""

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
_libc = ctypes.CDLL(None, use_errno=True)


def end_with_parent(signum=signal.SIGKILL):
    """Makes the calling process receive signum when its parent ends."""
    _libc.prctl(PR_SET_PDEATHSIG, signum)


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def build(directory, *options, source=TOP, target="Tikarol"):
    """Configures and builds a target of Tikarol's tree, or of another source tree, into
    directory (incremental); returns the binary."""
    build_dir = os.path.join(TOP, directory)
    subprocess.run(["cmake", "-S", source, "-B", build_dir, *options], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j8", "--target", target], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(build_dir, target)


def _child_setup(core_dumps):
    # Should this script die, nothing it started stays behind.
    end_with_parent(signal.SIGKILL)
    if core_dumps:
        # As large as allowed, so that a crash would leave a core that the caller can find.
        hard = resource.getrlimit(resource.RLIMIT_CORE)[1]
        resource.setrlimit(resource.RLIMIT_CORE, (hard, hard))


def start(command, **kwargs):
    """A Popen that ends when this process does (e.g. killed by a ctest timeout)."""
    return subprocess.Popen(command, preexec_fn=lambda: end_with_parent(signal.SIGTERM), **kwargs)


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
