"""The session bus that a test or script and everything it starts share: one of its own, which
ends with it."""

import os
import shutil
import signal
import sys

from . import processes

# Set in a script that runs inside its own dbus-run-session.
IN_SESSION_BUS = "TIKAROL_IN_SESSION_BUS"


def run_in_session_bus():
    """Runs this script again inside dbus-run-session, unless it already runs there: the
    desktops and programs it starts then share a session bus of their own (without one, each Qt
    program autolaunches a dbus-launch that outlives it), which ends with the script."""
    if os.environ.get(IN_SESSION_BUS) == "1":
        # Should dbus-run-session be ended (e.g. by a ctest timeout), this ends with it.
        processes.end_with_parent(signal.SIGTERM)
        return
    if shutil.which("dbus-run-session") is None:
        sys.exit("missing: dbus-run-session\ninstall with: apt-get install dbus")
    os.environ[IN_SESSION_BUS] = "1"
    os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable, *sys.argv])
