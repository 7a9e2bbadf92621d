"""A screen reader's view of the program: the AT-SPI tree through pyatspi, the client that Orca
uses, on a private session bus with its own accessibility bus."""

import os
import shutil
import subprocess
import sys
import tempfile

from . import bus, harness, processes

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
_IN_OWN_BUS = "TIKAROL_TEST_OWN_SESSION_BUS"


def _python_with_pyatspi():
    """An interpreter that has pyatspi: this one, or Debian's, whose package python3-pyatspi
    is, when another Python runs the tests."""
    for python in (sys.executable, "/usr/bin/python3"):
        found = subprocess.run([python, "-c", "import pyatspi"], capture_output=True)
        if found.returncode == 0:
            return python
    return None


def missing_tools():
    """What this machine lacks for a real AT-SPI client, as text; '' when nothing is missing."""
    missing = [tool for tool in ("dbus-daemon", BUS_LAUNCHER) if shutil.which(tool) is None]
    if _python_with_pyatspi() is None:
        missing.append("python3-pyatspi")
    return ", ".join(missing)


def run_on_own_session_bus():
    """Runs this script again with an interpreter that has pyatspi and a runtime folder of its
    own, and exits with its exit code: the program and the client then share a session bus (the
    harness gives the script one) and an accessibility bus that nothing else uses, even under
    ctest --parallel."""
    if os.environ.get(_IN_OWN_BUS) == "1":
        return
    if missing_tools():
        return
    # The accessibility bus's socket goes into the runtime folder: one of its own.
    runtime = tempfile.mkdtemp(prefix="tikarol-a11y-")
    # pyatspi's own deprecations are not ours to hear about; the variable outlives re-runs.
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime,
               PYTHONWARNINGS="ignore::DeprecationWarning,ignore::ImportWarning",
               **{_IN_OWN_BUS: "1"})
    # The client must not find an accessibility bus through the X root window of a desktop, nor
    # take a session bus that is not the script's own.
    for name in ("DISPLAY", "AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS", bus.IN_SESSION_BUS):
        env.pop(name, None)
    command = [_python_with_pyatspi(), os.path.abspath(sys.argv[0]), *sys.argv[1:]]
    processes.end_cleanly_on_signals()
    child = harness.start(command, env=env)
    try:
        code = child.wait()
    except KeyboardInterrupt:
        child.terminate()  # it stops what it started, then ends
        code = child.wait()
    finally:
        shutil.rmtree(runtime, ignore_errors=True)
    sys.exit(code)


class AccessibilityBus:
    """The accessibility bus, started at once rather than on the first request; a context
    manager. Programs launched afterwards expose their widgets there (Qt's bridge forced on)."""

    def __enter__(self):
        self.launcher = harness.start([BUS_LAUNCHER, "--launch-immediately"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.environ["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        import pyatspi
        self.pyatspi = pyatspi
        harness.wait_until(self._desktop, harness.STARTUP_TIMEOUT, "the accessibility registry")
        return self

    def __exit__(self, *exc):
        harness.stop_process(self.launcher)

    def _desktop(self):
        try:
            return self.pyatspi.Registry.getDesktop(0)
        except Exception:  # the bus or the registry not there yet
            return None

    def application(self, pid, timeout=harness.STARTUP_TIMEOUT):
        """The application object of the process pid, once its window is in its tree."""
        def found():
            for app in self._desktop() or ():
                try:
                    if app is not None and app.get_process_id() == pid and app.childCount > 0:
                        return app
                except Exception:  # an application going away while listed
                    pass
            return None
        return harness.wait_until(found, timeout, f"PID {pid} on the accessibility bus")

    def events(self, seconds):
        """Every event the bus delivers in the next seconds, as (type, source role, name)."""
        from gi.repository import GLib
        seen = []

        def heard(event):
            try:
                seen.append((event.type, event.source.getRoleName(), event.source.name))
            except Exception:
                seen.append((event.type, None, None))

        kinds = ("object:", "window:", "focus:", "document:")
        self.pyatspi.Registry.registerEventListener(heard, *kinds)
        try:
            loop = GLib.MainLoop()
            GLib.timeout_add(int(seconds * 1000), loop.quit)
            loop.run()
        finally:
            self.pyatspi.Registry.deregisterEventListener(heard, *kinds)
        return seen


def fresh(accessible):
    """accessible with what the client had cached of it forgotten."""
    accessible.clear_cache()
    return accessible


def children(accessible):
    return [accessible.getChildAtIndex(i) for i in range(fresh(accessible).childCount)]


def actions(accessible):
    """The names of its actions; [] without the Action interface."""
    try:
        action = accessible.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def do_action(accessible, name):
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if name not in names:
        raise AssertionError(f"{accessible.name!r} has no action {name!r}, only {names}")
    return action.doAction(names.index(name))


def states(accessible):
    """Its states by AT-SPI's names: 'showing', 'read-only', 'multi-line' and so on."""
    return {state.value_nick for state in fresh(accessible).getState().getStates()}


def showing(accessible):
    return "showing" in states(accessible)


def outline(accessible, depth=0):
    """The tree below accessible, one object a line: role, name, description, actions."""
    line = f"{'  ' * depth}{accessible.getRoleName()} {accessible.name!r}"
    if accessible.description:
        line += f" ({accessible.description!r})"
    if actions(accessible):
        line += f" {actions(accessible)}"
    return "\n".join([line] + [outline(c, depth + 1) for c in children(accessible)])


def find(accessible, role, name):
    """The first object below accessible (itself included) with this role name and name."""
    if accessible.getRoleName() == role and accessible.name == name:
        return accessible
    for child in children(accessible):
        found = find(child, role, name)
        if found is not None:
            return found
    return None

