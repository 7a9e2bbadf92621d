"""End-to-end tests of the real program in the surroundings that a user may start it in, good and
bad: no display, one that is gone, refuses the program or has 8-bit colour, an unknown Qt
platform, session and accessibility buses that never answer, stall after the greeting or answer
with errors, none at all, tight limits, descriptors left open by the parent, no fonts; standard
streams closed, full, without a reader or on /dev/full; Qt's own command-line options; requests to
end in the first milliseconds; the X server killed at moments of the start. Each run on Xvfb with
openbox gives its exit code and its line on stderr, leaves no core file and nothing running, and
shows the window wherever one can be shown.

    TIKAROL_PARENT_DESCRIPTORS=/path/to/libtikarol_parent_descriptors.so \
        python3 test_environments.py --program /path/to/Tikarol   (or TIKAROL_PROGRAM=...)
"""

import contextlib
import dataclasses
import os
import resource
import signal
import socket
import subprocess
import sys
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support import fakebus, harness, processes, procfs  # noqa: E402
from support.checks import STYLESHEET, steady_headline  # noqa: E402
from support.clock import FAKETIME_LIBRARY, faked_clock, seconds_left  # noqa: E402
from support.layout import board_problems, headline  # noqa: E402

WIDTH, HEIGHT = 1280, 1024
# A few seconds for the program, whatever it is blocked on, and more for a loaded machine.
EXIT_TIMEOUT = 10
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# The library that leaves the program the descriptors of a careless parent (closed standard
# streams, leaked files); CTest names it.
PARENT_DESCRIPTORS = os.environ.get("TIKAROL_PARENT_DESCRIPTORS", "")
MIB = 1 << 20
UNLIMITED = resource.RLIM_INFINITY
EMPTY_FONTCONFIG = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig><cachedir>{cache}</cachedir></fontconfig>
"""
REACH_A_DESKTOP = "; запустите программу в работающем сеансе рабочего стола$"
CANNOT_SHOW = "^не может показать своё окно: "
NO_DISPLAY = (CANNOT_SHOW + r"нет дисплея \(не задан ни DISPLAY, ни WAYLAND_DISPLAY\); "
              r"запустите программу в сеансе рабочего стола$")
UNREACHABLE = CANNOT_SHOW + r'X-дисплей ":\d+" недоступен' + REACH_A_DESKTOP
SERVER_ENDED = (r'^X-сервер дисплея ":\d+" завершил работу; запустите программу снова в '
                r"работающем сеансе рабочего стола$")
CLOSED = (r'^X-дисплей ":\d+" закрыл соединение программы \(так делает, например, xkill\), и её '
          r"окна не стало$")
REFUSED = (CANNOT_SHOW + r'X-дисплей ":\d+" отказал программе в соединении; проверьте, {keys} '
           r"\(после su или sudo нужен файл пользователя, чей это сеанс\), и что сервер пускает "
           r"этого пользователя \(xhost\)$")
NO_AUTHORITY = "/nonexistent/Xauthority"


@dataclasses.dataclass
class Surroundings:
    name: str
    code: int = 0  # 0: the window shows where it can, and SIGTERM ends the program with 0
    message: str = ""  # what the one line of the program's own on stderr matches; none if empty
    env: dict = dataclasses.field(default_factory=dict)  # None unsets a variable
    limits: dict = dataclasses.field(default_factory=dict)
    prepare: str = ""  # the name of a method that sets up a server and returns variables
    # What comes before SIGTERM: "shown", the window with its board; "counting", that and the
    # title counting from one second to the next.
    before_end: str = "shown"
    server: dict = dataclasses.field(default_factory=dict)  # the X server's depth, authority
    descriptors: int = 0  # left open by the parent, beyond the standard streams


SURROUNDINGS = [
    Surroundings("a desktop session"),
    Surroundings("no display, as in a text console", 1, NO_DISPLAY, env={"DISPLAY": None}),
    Surroundings("a display whose server is gone", 1, UNREACHABLE, prepare="gone_display"),
    Surroundings("a Wayland display whose compositor is gone", 1,
                 CANNOT_SHOW + r'Wayland-дисплей "wayland-gone" недоступен' + REACH_A_DESKTOP,
                 env={"DISPLAY": None, "WAYLAND_DISPLAY": "wayland-gone"}),
    # As after su or sudo: the user's key is not where the program looks.
    Surroundings("an X server that refuses the program, XAUTHORITY naming no file", 1,
                 REFUSED.format(keys=f'что XAUTHORITY \\("{NO_AUTHORITY}"\\) называет файл с '
                                     "ключом этого дисплея"),
                 env={"XAUTHORITY": NO_AUTHORITY}, server={"authority": True}),
    Surroundings("the same without XAUTHORITY and no key in the home folder", 1,
                 REFUSED.format(keys=r"что в ~/\.Xauthority есть ключ этого дисплея"),
                 env={"XAUTHORITY": None}, server={"authority": True}),
    Surroundings("an X server with 8-bit colour", 1,
                 CANNOT_SHOW + r'X-дисплей ":\d+" работает в 8-битном цвете, в котором Qt не '
                 r"рисует \(окно осталось бы чёрным\); запустите X-сервер с глубиной цвета 16 "
                 r"или 24 бита$", server={"depth": 8}),
    Surroundings("an unknown Qt platform", 1,
                 CANNOT_SHOW + r'QT_QPA_PLATFORM называет "nosuch", а такой платформы у Qt нет '
                 r"\(есть: [^)]*\bxcb\b[^)]*\); уберите переменную или назовите одну из них$",
                 env={"QT_QPA_PLATFORM": "nosuch"}),
    Surroundings("a hard limit of 9 open files", 1,
                 r"^разрешено слишком мало открытых файлов: нужно (\d+), а жёсткий предел 9 "
                 r"\(ulimit -Hn\); поднимите его до \1$",
                 limits={resource.RLIMIT_NOFILE: (9, 9)}),
    # Qt's shared-memory drawing hung at 9, GLib ended the start at 8.
    Surroundings("a soft limit of 9 open files", limits={resource.RLIMIT_NOFILE: (9, 4096)}),
    Surroundings("a soft limit of 8 open files", limits={resource.RLIMIT_NOFILE: (8, 4096)}),
    # Counted whatever the limit: GLib ended the start with SIGTRAP, or it was taken for a
    # display that is gone.
    Surroundings("1018 descriptors left open by the parent under a soft limit of 1024",
                 descriptors=1018, limits={resource.RLIMIT_NOFILE: (1024, 4096)}),
    Surroundings("the same under a hard limit of 1024", 1,
                 r"^разрешено слишком мало открытых файлов: (\d+) из 1024 по жёсткому пределу "
                 r"\(ulimit -Hn\) уже заняты файлами, открытыми до запуска программы, а ей нужно "
                 r"ещё (\d+); закройте их в запустившей программе или поднимите предел до (\d+)$",
                 descriptors=1018, limits={resource.RLIMIT_NOFILE: (1024, 1024)}),
    # Every thread's stack is as large as the stack limit: none fits into the address space.
    Surroundings("no room for a thread", 1,
                 r"^не удалось запустить поток: его стеку нужно 1024 МБ \(столько задаёт "
                 r"ulimit -s\), а столько места в адресном пространстве \(ulimit -v\) нет; "
                 r"уменьшите первый предел или поднимите второй$",
                 limits={resource.RLIMIT_STACK: (1024 * MIB, UNLIMITED),
                         resource.RLIMIT_AS: (768 * MIB, UNLIMITED)}),
    Surroundings("a session bus that takes connections and never answers",
                 prepare="silent_bus_at_a_path"),
    Surroundings("the same at an abstract address", prepare="silent_bus_at_an_abstract_address"),
    Surroundings("a stopped session bus", prepare="stopped_bus"),
    # It took 25 s, libdbus's time for an answer.
    Surroundings("a session bus that says nothing after the greeting",
                 prepare="session_bus_silent_after_the_greeting"),
    # Qt's bus thread was kept busy with the signals and its loop with the errors: the board
    # stayed at "00".
    Surroundings("a session bus that answers every call with an error and floods signals",
                 prepare="hostile_session_bus", before_end="counting"),
    # Qt's bridge connects to the bus named on the root window as the window is first shown.
    Surroundings("a stopped accessibility bus named on the root window",
                 prepare="stopped_accessibility_bus_on_the_root_window"),
    # Named by the session bus, it was connected to once the loop ran, which then blocked.
    Surroundings("a stopped accessibility bus named by the session bus",
                 prepare="stopped_accessibility_bus_on_the_session_bus"),
    # Qt connected as the window was first shown, which never came; after 25 s libdbus aborted.
    Surroundings("an accessibility bus in AT_SPI_BUS_ADDRESS that says nothing after the greeting",
                 prepare="accessibility_bus_silent_after_the_greeting"),
    Surroundings("the same with QT_LINUX_ACCESSIBILITY_ALWAYS_ON",
                 env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"},
                 prepare="accessibility_bus_silent_after_the_greeting"),
    Surroundings("the same named on the root window",
                 prepare="accessibility_bus_silent_after_the_greeting_on_the_root_window"),
    Surroundings("the same named by the session bus",
                 prepare="accessibility_bus_silent_after_the_greeting_on_the_session_bus"),
    # D-Bus would start a bus of its own for the display, which would outlive the program.
    Surroundings("no session bus", env={"DBUS_SESSION_BUS_ADDRESS": None}),
    Surroundings("no fonts",
                 message=r"^шрифты не найдены: все надписи видны как пустые квадраты; установите "
                         r"шрифт, например Liberation Sans \(в Debian: fonts-liberation\)$",
                 prepare="no_fonts"),
]


@dataclasses.dataclass
class Streams:
    name: str
    closed: str = ""  # the standard streams that the parent left closed, as "0", "12", ...
    stderr: str = "file"  # or "full pipe", "full socket", "pipe without a reader", "/dev/full"


STREAM_NAMES = ("stdin", "stdout", "stderr")
STREAMS = [
    *(Streams(" and ".join(STREAM_NAMES[int(n)] for n in closed) + " closed", closed=closed)
      for closed in ("0", "1", "2", "01", "02", "12", "012")),
    Streams("stderr a full pipe that no one reads", stderr="full pipe"),
    Streams("stderr a full socket that no one reads", stderr="full socket"),
    Streams("stderr a pipe whose reader has gone", stderr="pipe without a reader"),
    Streams("stderr /dev/full", stderr="/dev/full"),
]
# Each arrangement of streams with a start that shows the window, one that fails, and one in
# which Qt writes to stderr while it starts (it says where it puts the runtime folder instead).
STARTS = (("a good start", {}, 0),
          ("a failed start", {"DISPLAY": None}, 1),
          ("Qt writing during the start", {"XDG_RUNTIME_DIR": None}, 0))

# Qt's own options, each of which would show: another look, another display or none.
TOOLKIT_OPTIONS = [
    ("-reverse",),
    ("--reverse",),
    ("-platform", "offscreen"),
    ("-display", ":9999"),
    ("-stylesheet", "{stylesheet}"),
    ("-style", "fusion", "-name", "another", "-widgetcount"),
]

# Moments of the start: as soon as the process handles the signal, which is as soon as the system's
# loader has given it control; as the toolkit opens its connection to the display, and a few ms on
# while it starts and the window is built; once the window is shown.
MOMENTS = (("handled", 0), ("connecting", 0), ("connecting", 5), ("connecting", 15),
           ("shown", 0))

# Milliseconds after the program's exec at which its X server is killed: before Qt connects,
# while it reads the screens and builds the window (a core in Qt's reading of the screens at 13 to
# 16 ms here, Qt's English lines at 18 to 30 ms), and after.
SERVER_KILLED_AT_MS = (0, 5, 10, 12, 13, 14, 15, 16, 17, 18, 20, 22, 25, 30, 40, 60)


@contextlib.contextmanager
def stderr_of(streams):
    """The descriptor that the program gets as stderr while the block runs, as streams asks for
    it; None for a file of the run's own. A full pipe is held, never read, until the block ends."""
    if streams.stderr == "file":
        yield None
        return
    reader = None
    if streams.stderr == "/dev/full":
        writer = os.open("/dev/full", os.O_WRONLY)
    else:
        if streams.stderr == "full socket":
            reader, writer = (end.detach() for end in socket.socketpair())
        else:
            reader, writer = os.pipe()
        if streams.stderr.startswith("full"):
            os.set_blocking(writer, False)
            with contextlib.suppress(BlockingIOError):
                while True:
                    os.write(writer, b"x" * 4096)
            os.set_blocking(writer, True)
        else:
            os.close(reader)
            reader = None
    try:
        yield writer
    finally:
        os.close(writer)
        if reader is not None:
            os.close(reader)


def sanitized(program):
    """Whether the program is built with AddressSanitizer, which takes the whole address space."""
    linked = subprocess.run(["ldd", program], capture_output=True, text=True).stdout
    return "libasan" in linked


class Run:
    """One start of the program: its process, its stderr and the folder it ran in."""

    def __init__(self, process, errors_path, cwd):
        self.process, self.errors_path, self.cwd = process, errors_path, cwd

    def lines(self):
        if not self.errors_path:
            return []
        with open(self.errors_path, errors="replace") as f:
            return f.read().splitlines()


class EnvironmentsTest(harness.ProgramTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        processes.adopt_orphans()

    # Starting and checking

    def run_program(self, session, env=None, limits=None, args=(), stderr=None, closed="",
                    descriptors=0):
        """Starts the program as a user's shell would: no QT_QPA_PLATFORM, the clock faked;
        stderr into a file of the run's folder unless given; the standard streams in closed left
        closed, and that many more descriptors left open, as by a careless parent."""
        run_env = dict(session.env, TZ="UTC", **faked_clock("@" + self.clock),
                       FAKETIME_DONT_FAKE_MONOTONIC="1")
        run_env.pop("QT_QPA_PLATFORM", None)
        if closed or descriptors:
            run_env["LD_PRELOAD"] = f"{PARENT_DESCRIPTORS} {FAKETIME_LIBRARY}"
            run_env.update(TIKAROL_CLOSED_STREAMS=closed,
                           TIKAROL_OPEN_DESCRIPTORS=str(descriptors))
        for name, value in (env or {}).items():
            if value is None:
                run_env.pop(name, None)
            else:
                run_env[name] = value
        cwd = session.folder(f"run-{len(session.processes)}")
        errors = os.path.join(cwd, "stderr") if stderr is None else None
        with open(errors or os.devnull, "w") as err:
            process = session.start([self.program_path, *args], env=run_env, core_dumps=True,
                                    limits=limits, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL,
                                    stderr=err if stderr is None else stderr, cwd=cwd)
        return Run(process, errors, cwd)

    def wait_shown(self, session, run):
        """Waits until the window covers the screen with the board drawn; returns the window."""
        window = session.find_window(run.process.pid)
        harness.wait_until(lambda: session.geometry(window) == (0, 0, WIDTH, HEIGHT),
                           harness.STARTUP_TIMEOUT, "the window to cover the screen")
        harness.wait_until(
            lambda: not board_problems(session.screenshot(), WIDTH, HEIGHT),
            harness.STARTUP_TIMEOUT, "the board in place")
        return window

    def wait_counting(self, session, window):
        """Waits until the title has counted from one second to the next."""
        first = harness.wait_until(lambda: seconds_left(session.title(window)),
                                   harness.STARTUP_TIMEOUT, "a countdown in the title")
        harness.wait_until(lambda: seconds_left(session.title(window)) not in (None, first),
                           harness.STARTUP_TIMEOUT, "the title to count on")

    def assertEnded(self, session, run, code, before):
        """The run ended with code, left no core file and nothing running."""
        status = run.process.wait(EXIT_TIMEOUT)
        self.assertIsNotNone(status, f"still running {EXIT_TIMEOUT} s after the request to end")
        self.assertEqual(run.process.describe_exit(), f"exit code {code}", run.lines())
        self.assertEqual([name for name in os.listdir(run.cwd) if name.startswith("core")], [])
        own = {p.pid for p in session.processes}
        left = processes.children() - before - own
        self.assertEqual({pid: command_line(pid) for pid in left}, {}, "left running")

    def own_lines(self, run):
        name = os.path.basename(self.program_path)
        return [line[len(name) + 2:] for line in run.lines() if line.startswith(name + ": ")]

    def assertOneLine(self, run, message):
        """The program said one line, matching message, and nothing else was said."""
        self.assertEqual(len(run.lines()), 1, run.lines())
        self.assertEqual(len(self.own_lines(run)), 1, run.lines())
        self.assertRegex(self.own_lines(run)[0], message)

    # The surroundings

    def test_surroundings(self):
        for case in SURROUNDINGS:
            with self.subTest(case.name):
                if case.limits.get(resource.RLIMIT_AS) and sanitized(self.program_path):
                    self.skipTest("AddressSanitizer needs the whole address space")
                with harness.XSession(WIDTH, HEIGHT, **case.server) as session:
                    self.check_surroundings(session, case)

    def check_surroundings(self, session, case):
        # What a case sets up beyond the session goes before the session does.
        self.undo = []
        try:
            self.check_run(session, case)
        finally:
            for undo in reversed(self.undo):
                undo()

    def check_run(self, session, case):
        env = dict(case.env)
        if case.prepare:
            env.update(getattr(self, case.prepare)(session))
        before = processes.children()
        run = self.run_program(session, env, case.limits, descriptors=case.descriptors)
        if case.code == 0:
            window = self.wait_shown(session, run)
            if case.before_end == "counting":
                self.wait_counting(session, window)
            run.process.signal(signal.SIGTERM)
        self.assertEnded(session, run, case.code, before)
        if case.code:
            # The one line alone: nothing of Qt's or its libraries'.
            self.assertOneLine(run, case.message)
        elif case.message:
            self.assertEqual(len(self.own_lines(run)), 1, run.lines())
            self.assertRegex(self.own_lines(run)[0], case.message)
        else:
            self.assertEqual(self.own_lines(run), [])

    def gone_display(self, session):
        # A display number that no server has; a real one gone leaves the same behind.
        for number in range(900, 1000):
            if not os.path.exists(f"/tmp/.X11-unix/X{number}") and \
                    not os.path.exists(f"/tmp/.X{number}-lock"):
                return {"DISPLAY": f":{number}"}
        self.fail("no free display number")

    def listening_socket(self, address):
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.undo.append(listener.close)
        listener.bind(address)
        listener.listen(64)

    def silent_bus_at_a_path(self, session):
        path = os.path.join(session.workdir, "silent-bus")
        self.listening_socket(path)
        return {"DBUS_SESSION_BUS_ADDRESS": f"unix:path={path},guid=0123456789abcdef"}

    def silent_bus_at_an_abstract_address(self, session):
        name = f"tikarol-silent-bus-{os.getpid()}"
        self.listening_socket("\0" + name)
        # An escaped byte, as addresses may have them.
        return {"DBUS_SESSION_BUS_ADDRESS": "unix:abstract=" + name.replace("-", "%2d", 1)}

    def stopped_bus(self, session):
        session.start_own_session_bus()
        daemon = session.processes[-1]
        daemon.signal(signal.SIGSTOP)
        self.undo.append(lambda: daemon.signal(signal.SIGCONT))
        return {"DBUS_SESSION_BUS_ADDRESS": session.env["DBUS_SESSION_BUS_ADDRESS"]}

    def fake_bus(self, session, behaviour, **kwargs):
        bus = fakebus.FakeBus(os.path.join(session.workdir, f"{behaviour}-bus"), behaviour,
                              **kwargs)
        self.undo.append(bus.close)
        return bus

    def session_bus_silent_after_the_greeting(self, session):
        return {"DBUS_SESSION_BUS_ADDRESS": self.fake_bus(session, "silent").address}

    def hostile_session_bus(self, session):
        return {"DBUS_SESSION_BUS_ADDRESS": self.fake_bus(session, "hostile").address}

    def accessibility_bus_silent_after_the_greeting(self, session):
        return {"AT_SPI_BUS_ADDRESS": self.fake_bus(session, "silent").address}

    def accessibility_bus_silent_after_the_greeting_on_the_root_window(self, session):
        address = self.fake_bus(session, "silent").address
        session.run("xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", address)
        harness.wait_until(lambda: address in session.run("xprop", "-root", "AT_SPI_BUS"),
                           harness.STARTUP_TIMEOUT, "the accessibility bus on the root window")
        return {}

    def accessibility_bus_silent_after_the_greeting_on_the_session_bus(self, session):
        silent = self.fake_bus(session, "silent")
        naming = self.fake_bus(session, "naming", accessibility=silent.address)
        return {"DBUS_SESSION_BUS_ADDRESS": naming.address}

    def stopped_accessibility_bus_on_the_root_window(self, session):
        return self.stopped_accessibility_bus(session, on_the_root_window=True)

    def stopped_accessibility_bus_on_the_session_bus(self, session):
        return self.stopped_accessibility_bus(session, on_the_root_window=False)

    def stopped_accessibility_bus(self, session, on_the_root_window):
        if not os.path.exists(BUS_LAUNCHER):
            self.skipTest(f"missing: {BUS_LAUNCHER} (apt-get install at-spi2-core)")
        # With a display the launcher names its bus on the root window; it always does on the
        # session bus.
        env = dict(session.env)
        if not on_the_root_window:
            env.pop("DISPLAY")
        launcher = session.start([BUS_LAUNCHER, "--launch-immediately"], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if on_the_root_window:
            harness.wait_until(lambda: "unix:" in session.run("xprop", "-root", "AT_SPI_BUS"),
                               harness.STARTUP_TIMEOUT, "the accessibility bus")
        else:
            # Asked without starting it: a call to the name would have the bus start a launcher
            # of its own while this one is not there yet.
            harness.wait_until(lambda: "boolean true" in session.run(
                "dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                "string:org.a11y.Bus"), harness.STARTUP_TIMEOUT, "the accessibility bus")
        daemons = harness.wait_until(lambda: processes.children_of(launcher.pid),
                                     harness.STARTUP_TIMEOUT, "the accessibility bus's daemon")
        for pid in daemons:
            os.kill(pid, signal.SIGSTOP)
            self.undo.append(lambda pid=pid: os.kill(pid, signal.SIGCONT))
        return {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}

    def no_fonts(self, session):
        conf = os.path.join(session.workdir, "no-fonts.conf")
        with open(conf, "w") as f:
            f.write(EMPTY_FONTCONFIG.format(cache=session.folder("no-fonts-cache")))
        return {"FONTCONFIG_FILE": conf}

    # The standard streams

    def test_standard_streams(self):
        session = self.enterContext(harness.XSession(WIDTH, HEIGHT))
        for streams in STREAMS:
            for start, env, code in STARTS:
                with self.subTest(streams.name, start=start):
                    self.check_streams(session, streams, env, code)

    def check_streams(self, session, streams, env, code):
        before = processes.children()
        with stderr_of(streams) as stderr:
            run = self.run_program(session, env, stderr=stderr, closed=streams.closed)
            if code == 0:
                self.wait_shown(session, run)
                # Nothing of the program's own took the numbers of the streams left closed.
                for fd in streams.closed:
                    self.assertEqual(os.readlink(f"/proc/{run.process.pid}/fd/{fd}"),
                                     os.devnull)
                run.process.signal(signal.SIGTERM)
            self.assertEnded(session, run, code, before)
        if not run.errors_path or "2" in streams.closed:
            return
        if code:
            self.assertOneLine(run, NO_DISPLAY)
        else:
            self.assertEqual(self.own_lines(run), [], run.lines())

    # The X server

    def test_server_killed_at_moments_of_the_start(self):
        for at_ms in (*SERVER_KILLED_AT_MS, "shown"):
            with self.subTest(at_ms=at_ms), harness.XSession(WIDTH, HEIGHT) as session:
                before = processes.children()
                run = self.run_program(session)
                if at_ms == "shown":
                    self.wait_shown(session, run)
                else:
                    # The moment itself is what is tested.
                    time.sleep(max(0, run.process.exec_time + at_ms / 1000 - time.monotonic()))
                kill_server(session)
                self.assertEnded(session, run, 1, before)
                # Gone before Qt reached it, it is the display that cannot be reached.
                self.assertOneLine(run, SERVER_ENDED if at_ms == "shown"
                                   else f"{UNREACHABLE}|{SERVER_ENDED}")

    def test_connection_closed_by_the_server(self):
        # As xkill has the server do to a program that the user takes for hung.
        session = self.enterContext(harness.XSession(WIDTH, HEIGHT))
        before = processes.children()
        run = self.run_program(session)
        window = self.wait_shown(session, run)
        session.run("xkill", "-id", str(window))
        self.assertEnded(session, run, 1, before)
        self.assertOneLine(run, CLOSED)

    def test_crash_while_the_server_is_gone(self):
        # A crash that the X server's end brings about, as in Qt's reading of the screens, is
        # told as that end; one while the server runs is the program's own, and dumps core.
        for server_gone in (True, False):
            with self.subTest(server_gone=server_gone), \
                    harness.XSession(WIDTH, HEIGHT) as session:
                before = processes.children()
                run = self.run_program(session)
                self.wait_shown(session, run)
                if server_gone:
                    # Stopped, it notices nothing before the fault.
                    run.process.signal(signal.SIGSTOP)
                    kill_server(session)
                run.process.signal(signal.SIGSEGV)
                run.process.signal(signal.SIGCONT)
                if server_gone:
                    self.assertEnded(session, run, 1, before)
                    self.assertOneLine(run, SERVER_ENDED)
                else:
                    self.assertIsNotNone(run.process.wait(EXIT_TIMEOUT))
                    self.assertTrue(run.process.describe_exit().startswith("killed by SIGSEGV"),
                                    run.process.describe_exit())

    # The command line

    def test_toolkit_takes_no_options_from_the_command_line(self):
        session = self.enterContext(harness.XSession(WIDTH, HEIGHT))
        stylesheet = os.path.join(session.workdir, "red.qss")
        with open(stylesheet, "w") as f:
            f.write(STYLESHEET)

        def shown(args=()):
            before = processes.children()
            run = self.run_program(session, args=args)
            window = self.wait_shown(session, run)
            return run, window, before

        run, window, before = shown()
        reference = steady_headline(session)
        wm_class = session.property(window, "WM_CLASS")
        run.process.signal(signal.SIGTERM)
        self.assertEnded(session, run, 0, before)

        for options in TOOLKIT_OPTIONS:
            args = [a.format(stylesheet=stylesheet) for a in options]
            with self.subTest(" ".join(options)):
                run, window, before = shown(args)
                harness.wait_until(lambda: headline(session.screenshot()) == reference,
                                   harness.STARTUP_TIMEOUT, "the headline as without options")
                self.assertEqual(session.property(window, "WM_CLASS"), wm_class)
                run.process.signal(signal.SIGTERM)
                self.assertEnded(session, run, 0, before)
                self.assertEqual(run.lines(), [])

    # Requests to end

    def test_requests_to_end_from_the_first_moment(self):
        session = self.enterContext(harness.XSession(WIDTH, HEIGHT))
        for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            for moment, later_ms in MOMENTS:
                with self.subTest(signal=signum.name, moment=moment, later_ms=later_ms):
                    before = processes.children()
                    run = self.run_program(session)
                    pid = run.process.pid
                    if moment == "handled":
                        # Before this only the system's loader runs, which no program acts in.
                        reached = lambda: procfs.catches(pid, signum)  # noqa: E731
                    elif moment == "connecting":
                        reached = lambda: procfs.sockets(pid)  # noqa: E731
                    else:
                        reached = lambda: self.wait_shown(session, run)  # noqa: E731
                    harness.wait_until(reached, harness.STARTUP_TIMEOUT, moment,
                                       interval=0.0002)
                    time.sleep(later_ms / 1000)  # the moment itself is what is tested
                    run.process.signal(signum)
                    self.assertEnded(session, run, 0, before)
                    self.assertEqual(run.lines(), [])

    def test_a_stray_alarm_is_no_request_to_end(self):
        # SIGALRM ends the program with 0 only as the end of the grace after a request to end;
        # before that, it is what it is to any program.
        session = self.enterContext(harness.XSession(WIDTH, HEIGHT))
        run = self.run_program(session)
        self.wait_shown(session, run)
        run.process.signal(signal.SIGALRM)
        self.assertIsNotNone(run.process.wait(EXIT_TIMEOUT))
        self.assertEqual(run.process.describe_exit(), "killed by SIGALRM")


def kill_server(session):
    """Kills the session's X server as a crash would, and removes what it leaves in /tmp: its lock
    file and its socket's file."""
    display = session.env["DISPLAY"].lstrip(":")
    session.xvfb.signal(signal.SIGKILL)
    session.xvfb.wait(EXIT_TIMEOUT)
    lock = f"/tmp/.X{display}-lock"
    with contextlib.suppress(OSError):
        with open(lock) as f:
            if int(f.read().strip()) != session.xvfb.pid:
                return  # another server's by now
        for path in (lock, f"/tmp/.X11-unix/X{display}"):
            os.unlink(path)


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline") as f:
            return f.read().replace("\0", " ").strip()
    except FileNotFoundError:
        return "(ended)"


if __name__ == "__main__":
    if not os.path.exists(PARENT_DESCRIPTORS):
        raise SystemExit("no library to preload in TIKAROL_PARENT_DESCRIPTORS: "
                         f"{PARENT_DESCRIPTORS!r}")
    harness.main()
