"""What the window's quieted property echo relies on in Qt's X11 platform, checked on a real X
server with a window manager: runs the property echo test program (tst_propertyecho.cpp) on Qt's
xcb platform under Xvfb with openbox.

    python3 test_property_echo.py --program /path/to/property_echo_test
"""

import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support import harness  # noqa: E402

TIMEOUT = 120


class PropertyEchoTest(harness.ProgramTest):
    def test_qt_keeps_what_the_echo_relies_on(self):
        session = self.enterContext(harness.XSession(1024, 768))
        log_path = os.path.join(session.workdir, "property-echo.log")
        with open(log_path, "w") as out:
            process = session.start([self.program_path], stdout=out, stderr=out,
                                    env=dict(session.env, QT_QPA_PLATFORM="xcb"))
        process.wait(TIMEOUT)
        with open(log_path, errors="replace") as f:
            output = f.read()
        print(output, end="")
        self.assertEqual(process.returncode(), 0, f"{process.describe_exit()}:\n{output}")


if __name__ == "__main__":
    harness.main()
