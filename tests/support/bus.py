"""The session bus that a test or script and everything it starts share: a bus of its own, which
ends with it."""

import os
import select
import shutil
import signal
import subprocess
import sys

from . import processes

# Set in a script's environment once it has its own bus.
IN_SESSION_BUS = "TIKAROL_IN_SESSION_BUS"


def run_in_session_bus() -> None:
    """Gives this script a session bus of its own, as dbus-run-session would (without one, each
    Qt program autolaunches a dbus-launch that outlives it), and makes its end, by Ctrl+C, a
    signal or its launcher's end (a ctest timeout), stop what it started before the bus goes."""
    processes.end_cleanly_on_signals()
    launcher = os.getppid()
    processes.end_with_parent(signal.SIGTERM)
    if os.getppid() != launcher:  # gone before it could be watched
        sys.exit("ended by its launcher")
    if os.environ.get(IN_SESSION_BUS) == "1":
        return
    if shutil.which("dbus-daemon") is None:
        sys.exit("missing: dbus-daemon\ninstall with: apt-get install dbus-daemon")
    read_end, write_end = os.pipe()
    # An abstract socket: nothing is left in /tmp even if the daemon is killed.
    socket = f"tikarol-bus-{os.getpid()}-{os.urandom(6).hex()}"
    daemon = processes.Process(["dbus-daemon", "--session", "--nofork", "--nosyslog",
                                f"--address=unix:abstract={socket}",
                                f"--print-address={write_end}"], pass_fds=(write_end,),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        readable, _, _ = select.select([pipe], [], [], processes.STARTUP_TIMEOUT)
        address = pipe.readline().strip() if readable else ""
    if not address:
        daemon.stop()
        sys.exit(f"the session bus did not start ({daemon.describe_exit()})")
    processes.at_exit(daemon.stop)
    os.environ.update(DBUS_SESSION_BUS_ADDRESS=address, **{IN_SESSION_BUS: "1"})
