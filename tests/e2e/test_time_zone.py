"""End-to-end test of a time zone changed while the program runs: a real Tikarol on Xvfb with
openbox, with no TZ set and its own /etc/localtime in a private mount namespace, switched as a
desktop's time settings would replace it. Exits with 77 (skipped) where no mount namespace can be
had.

    python3 test_time_zone.py --program /path/to/Tikarol   (or TIKAROL_PROGRAM=...)
"""

import os
import re
import signal
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support import harness  # noqa: E402


ZONES = "/usr/share/zoneinfo"
TIMEOUT = 10
# 2026-12-05 14:07:09 UTC is 6 December 00:07:09 in Vladivostok.
IN_UTC = re.compile(r"^26d:09h:5[12]m:\d\ds$")
IN_VLADIVOSTOK = re.compile(r"^25d:23h:5[12]m:\d\ds$")
# Run in a mount namespace of its own: /etc/localtime is UTC until a line comes down the pipe,
# then Vladivostok; exec keeps the PID, which the window carries.
WRAPPER = """#!/bin/sh
unset TZ
exec unshare --mount --map-root-user --propagation private sh -c '
    mount --bind "$1/UTC" /etc/localtime || exit 1
    (read line < "$2" && mount --bind "$1/Asia/Vladivostok" /etc/localtime) &
    exec "$3"' sh "{zones}" "{pipe}" "{program}"
"""


def mount_namespaces_work():
    try:
        result = subprocess.run(["unshare", "--mount", "--map-root-user", "--propagation",
                                 "private", "mount", "--bind", f"{ZONES}/UTC", "/etc/localtime"],
                                capture_output=True)
    except OSError:
        return False
    return result.returncode == 0


class TimeZoneTest(harness.ProgramTest):
    def test_count_follows_a_zone_changed_while_running(self):
        session = self.enterContext(harness.XSession(1280, 1024))
        pipe = os.path.join(session.workdir, "switch")
        os.mkfifo(pipe)
        wrapper = os.path.join(session.workdir, "in-own-zone")
        with open(wrapper, "w") as f:
            f.write(WRAPPER.format(zones=ZONES, pipe=pipe, program=self.program_path))
        os.chmod(wrapper, 0o755)
        program = session.launch(wrapper, "2026-12-05 14:07:09")
        window = session.find_window(program.pid)
        harness.wait_until(lambda: IN_UTC.match(session.title(window) or ""), TIMEOUT, "UTC")
        with open(pipe, "w") as f:
            f.write("now\n")
        # The next tick counts in the new zone, without a restart.
        harness.wait_until(lambda: IN_VLADIVOSTOK.match(session.title(window) or ""), TIMEOUT,
                           "the count in Vladivostok")
        program.send_signal(signal.SIGTERM)
        self.assertEqual(program.wait_exit(TIMEOUT), 0, program.log())


if __name__ == "__main__":
    if not mount_namespaces_work():
        harness.skip("no private mount namespace to give the program a zone of its own")
    harness.main()
