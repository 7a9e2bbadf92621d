"""End-to-end tests of an error box before the main loop runs: a real Tikarol on Xvfb with
openbox, with FormShow made to raise by a preloaded library.

    TIKAROL_FORMSHOW_RAISES=/path/to/libtikarol_formshow_raises.so \
        python3 test_error_box.py --program /path/to/Tikarol
"""

import os
import shutil
import signal
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support import harness  # noqa: E402


TIMEOUT = 10
RAISING_LIBRARY = None


class ErrorBoxTest(harness.ProgramTest):
    def launch_raising(self, session, name, clock):
        """Starts a copy of the program named name whose FormShow raises."""
        folder = tempfile.mkdtemp(dir=session.workdir)
        copy = os.path.join(folder, name)
        shutil.copy(self.program_path, copy)
        wrapper = os.path.join(folder, "raising")
        with open(wrapper, "w") as f:
            # exec keeps the PID, which the window carries.
            f.write(f'#!/bin/sh\nLD_PRELOAD="$LD_PRELOAD:{RAISING_LIBRARY}" exec "{copy}"\n')
        os.chmod(wrapper, 0o755)
        return session.launch(wrapper, clock)

    def test_end_requests_in_formshow_error_box_end_the_program(self):
        # Once the box's own loop has taken the quit request, the main loop must take one too,
        # or the program could no longer end.
        session = self.enterContext(harness.XSession(1280, 1024))
        for how, clock in (("SIGTERM", "2026-12-05 14:07:09"),
                           ("the first tick in November", "2026-11-15 10:00:00")):
            with self.subTest(how):
                program = self.launch_raising(session, "Tik[*]arol", clock)
                if how == "SIGTERM":
                    # The box is the program's only window until it is closed; its caption is
                    # the title before the first tick, as it stands.
                    box = session.find_window(program.pid)
                    self.assertEqual(session.title(box), "Tik[*]arol")
                    program.send_signal(signal.SIGTERM)
                self.assertEqual(program.wait_exit(TIMEOUT), 0, program.log())


if __name__ == "__main__":
    RAISING_LIBRARY = os.environ.get("TIKAROL_FORMSHOW_RAISES")
    if not RAISING_LIBRARY or not os.path.exists(RAISING_LIBRARY):
        raise SystemExit(f"no library to preload in TIKAROL_FORMSHOW_RAISES: {RAISING_LIBRARY!r}")
    harness.main()
