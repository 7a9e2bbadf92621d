"""Orca, the screen reader, listening on an X session: what it says is read from its debug output,
as its speech goes to a speech-dispatcher whose one module only runs `true`.

    with harness.XSession(1280, 1024) as session, orca.Orca(session) as reader:
        program = session.launch(...)
        reader.wait_said(lambda text: "панель" in text, 10, "the panel")

Orca runs as a copy of itself under a name of its own, on an accessibility bus of its own that
sees the session's keyboard, with its settings, speech and logs in the session's folder. Use it
on a session bus of the caller's own (bus.run_in_session_bus). Everything it starts ends with it.
"""

import itertools
import os
import re
import shlex
import shutil
import signal
import subprocess
import time
from collections.abc import Callable

from .processes import STARTUP_TIMEOUT, LineReader, alive, children_of, wait_until
from .session import Session

ORCA = "/usr/bin/orca"
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
GENERIC_MODULE = "/usr/lib/speech-dispatcher-modules/sd_generic"
# Orca names its process "orca" and will not start while the user runs another process of that
# name, such as the user's own screen reader; each copy takes and looks for a name of its own
# instead, so that neither another run's Orca nor this run's last one counts: an ended Orca stays a
# zombie where nothing reaps orphans, as under a container's bare init (15 characters at most, as
# the kernel keeps them).
_copies = itertools.count()


def _name():
    name = f"orca-{os.getpid():x}-{next(_copies)}"
    assert len(name) <= 15, name
    return name


STARTED = "Screen reader on."

# One utterance of Orca's debug output: SPEECH OUTPUT: 'text', then the voice it is spoken in.
_SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)'(?: voice=\S+)? ?[\[{]")
_TERMINAL = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]|\r")


def missing() -> str:
    """Why Orca cannot run here, as text; '' when it can."""
    absent = [path for path in (ORCA, BUS_LAUNCHER, GENERIC_MODULE) if not os.path.exists(path)]
    absent += [tool for tool in ("speech-dispatcher", "script") if shutil.which(tool) is None]
    if not absent:
        return ""
    return f"{', '.join(absent)} missing (apt-get install orca speech-dispatcher)"


def _write(path, text):
    with open(path, "w") as f:
        f.write(text)


def _speech_configuration(folder, socket):
    """A speech-dispatcher whose only module speaks by running `true`: nothing waits for a sound
    card, and what Orca says still goes all the way to a synthesizer."""
    os.makedirs(os.path.join(folder, "modules"), exist_ok=True)
    _write(os.path.join(folder, "speechd.conf"),
           f'CommunicationMethod "unix_socket"\nSocketPath "{socket}"\n'
           'AddModule "silent" "sd_generic" "silent.conf"\nDefaultModule "silent"\n'
           'DefaultLanguage "ru"\nLogLevel 1\n'
           # The module opens a sound device all the same: ALSA's null device, always there.
           'AudioOutputMethod "alsa"\nAudioALSADevice "null"\n')
    _write(os.path.join(folder, "modules", "silent.conf"),
           'GenericExecuteSynth "true"\nAddVoice "ru" "MALE1" "ru"\nAddVoice "en" "MALE1" "en"\n')


def _renamed_copy(path, name):
    """Orca's script with the name it gives itself and the one it looks for changed to name."""
    with open(ORCA) as f:
        text = f.read()
    for old, new in (("setProcessName('orca')", f"setProcessName('{name}')"),
                     ("-x orca'", f"-x {name}'")):
        if old not in text:
            raise RuntimeError(f"{ORCA} names itself otherwise than this copy expects ({old})")
        text = text.replace(old, new)
    _write(path, text)
    os.chmod(path, 0o755)


class CannotStart(Exception):
    """Orca ended before it was ready; the message says what it said last."""


def cannot_start(session: Session) -> str:
    """Why Orca cannot start on session, as text; '' when it can. Orca ends again."""
    try:
        with Orca(session):
            return ""
    except CannotStart as error:
        return str(error)


class Orca:
    """Orca on a session's display; a context manager. Start the session's first Orca before the
    program that it is to read: a Qt program looks for the accessibility bus as it starts. Later
    ones, each after the last has ended, find the program on the same bus."""

    LOG_LINES = 400  # of Orca's debug output, kept for the message of a failure

    def __init__(self, session: Session):
        self.session = session
        self.utterances: list[tuple[float, str]] = []  # (arrival time, text), in order
        self.log: list[str] = []
        self._script = None
        self._reader = None

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        # Orca first, which otherwise may wait for its speech or its bus; the session ends the
        # rest. Orca runs under script, which a hang-up ends with it.
        if self._script is None:
            return
        orcas = children_of(self._script.pid)
        self._script.stop()
        for pid in orcas:
            try:
                wait_until(lambda: not alive(pid), 5, "Orca to end")
            except TimeoutError:
                os.kill(pid, signal.SIGKILL)
        self._reader.thread.join(5)
        self._script.popen.stdout.close()

    def _start(self):
        s = self.session
        speech = s.folder("orca", "speech")
        socket = os.path.join(speech, "speechd.sock")
        # The accessibility bus and the speech are the session's, started for its first Orca: one
        # started later, as a user turns Orca on, finds the programs where they are.
        if not os.path.exists(socket):
            _speech_configuration(speech, socket)
            # Programs started from now on expose their widgets on this accessibility bus, which
            # they find through the session bus.
            s.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
            s.env.pop("AT_SPI_BUS_ADDRESS", None)
            quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
            # With the session's display: its registry hears the keys that Orca listens for.
            s.start([BUS_LAUNCHER, "--launch-immediately"], **quiet)
            s.start(["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir",
                     speech, "--communication-method", "unix_socket", "--socket-path", socket,
                     "--log-dir", speech, "--pid-file", os.path.join(speech, "pid")], **quiet)
            wait_until(lambda: os.path.exists(socket), STARTUP_TIMEOUT, "speech-dispatcher")
            s.env["SPEECHD_ADDRESS"] = f"unix_socket:{socket}"

        copy = os.path.join(s.folder("orca"), _name())
        _renamed_copy(copy, os.path.basename(copy))
        prefs = s.folder("orca", "prefs")
        # Orca block-buffers its debug file; written to a terminal, each line comes at once.
        command = shlex.join([copy, "-u", prefs, "--debug-file", "/dev/tty"])
        self._script = s.start(["script", "-qfec", command, "/dev/null"],
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, errors="replace")
        self._reader = LineReader(self._script, self._line)
        try:
            self.wait_said(lambda text: STARTED in text, STARTUP_TIMEOUT, "Orca to start", 0)
        except AssertionError:
            if self._reader.closed:
                raise CannotStart(f"Orca ended ({self._script.describe_exit()}), saying last:\n"
                                  + "\n".join(self.log[-10:])) from None
            raise

    def _line(self, now, line):
        line = _TERMINAL.sub("", line)
        self.log.append(line)
        del self.log[:-self.LOG_LINES]
        match = _SPEECH.search(line)
        if match and match.group(1).strip():
            self.utterances.append((now, match.group(1)))

    def mark(self) -> int:
        """A point in what Orca has said, for said() and wait_said()."""
        with self._reader.cond:
            return len(self.utterances)

    def said(self, since: int = 0) -> list[str]:
        """What Orca said since the mark, one utterance an item."""
        with self._reader.cond:
            return [text for _, text in self.utterances[since:]]

    def wait_said(self, predicate: Callable[[str], bool], timeout: float, what: str,
                  since: int | None = None) -> list[str]:
        """Waits until predicate holds for all that Orca said since the mark (by default: from
        now on), joined by spaces; returns those utterances."""
        since = self.mark() if since is None else since

        def heard():
            said = [text for _, text in self.utterances[since:]]
            return said if predicate(" ".join(said)) else None
        try:
            return self._reader.wait_for(heard, timeout, what)
        except TimeoutError as error:
            raise AssertionError(f"{error}; Orca said {self.said(since)}") from None

    def settle(self, quiet: float = 1.5, timeout: float = STARTUP_TIMEOUT) -> None:
        """Waits until Orca has said nothing for quiet seconds."""
        deadline = time.monotonic() + timeout
        with self._reader.cond:
            while True:
                last = self.utterances[-1][0] if self.utterances else 0
                left = last + quiet - time.monotonic()
                if left <= 0:
                    return
                if time.monotonic() + left > deadline:
                    raise AssertionError(f"Orca still talking after {timeout} s: "
                                         f"{self.said()[-5:]}")
                self._reader.cond.wait(left)

    def listen(self, seconds: float) -> list[str]:
        """All that Orca says in the next seconds."""
        since = self.mark()
        time.sleep(seconds)
        return self.said(since)
