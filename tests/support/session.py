"""What every desktop session has: a private folder, a session bus and the processes it started,
which all go away with it."""

import os
import select
import shutil
import subprocess
import tempfile
from collections.abc import Sequence
from typing import Any

from . import clock
from .desktops import DESKTOPS
from .processes import (STARTUP_TIMEOUT, Process, at_exit, forget_at_exit, output,
                        pids_with_environment, stop_pids, stop_popen)

# Carried in the environment of everything a session starts, also of what a session bus or a
# program starts for it in turn, so that close() finds those too.
MARK = "TIKAROL_SESSION"


def clean_environment() -> dict[str, str]:
    """This process's environment without what would lead a program to another display, clock
    or compositor."""
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "LD_PRELOAD", "FAKETIME", "XAUTHORITY",
                 "SWAYSOCK", "XDG_SESSION_TYPE"):
        env.pop(name, None)
    return env


class Session:
    """A desktop session; a context manager. Subclasses start the desktop in open()."""

    platform: str | None = None  # QT_QPA_PLATFORM of the programs started in it

    def __init__(self, width: int, height: int, desktop: str):
        self.width, self.height = width, height
        self.desktop = DESKTOPS[desktop]
        self.processes: list[Process | subprocess.Popen] = []
        self.workdir = tempfile.mkdtemp(prefix=f"tikarol-{desktop}-")
        self.env: dict[str, str] | None = None  # the programs' environment, made by open()
        self._started: set[int] = set()  # every PID started, for what libfaketime leaves of them
        # Also when the script ends by an exception or a signal outside the `with` block.
        at_exit(self.close)

    def __enter__(self) -> "Session":
        try:
            self.open()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def open(self) -> None:
        raise NotImplementedError

    def session_env(self, **values: str) -> dict[str, str]:
        """The environment of the session's programs: this process's, cleaned, with values, the
        session's mark and a TMPDIR in its folder (wineserver's and valgrind's sockets, Qt's
        fallback runtime folder)."""
        tmp = self.folder("tmp")
        os.chmod(tmp, 0o1777)  # also for a desktop that runs as another user
        return dict(clean_environment(), TMPDIR=tmp, **{MARK: self.workdir}, **values)

    def start(self, argv: Sequence[str], env: dict[str, str] | None = None,
              **kwargs: Any) -> Process:
        process = Process(argv, env=env or self.env, **kwargs)
        self.adopt(process)
        return process

    def adopt(self, process: Process | subprocess.Popen) -> Process | subprocess.Popen:
        """Makes close() stop a process (a Process or a Popen) that the caller started."""
        self.processes.append(process)
        self._started.add(process.pid)
        return process

    def close(self) -> None:
        """Stops everything the session started, newest first (the programs and tools, the
        desktop, the bus, the server), then whatever else carries its mark, then removes its
        folder; safe to call again."""
        while self.processes:
            process = self.processes.pop()
            if isinstance(process, subprocess.Popen):
                stop_popen(process)
            else:
                process.stop()
        # Services that a bus started for the desktop, daemons that left their parent: they may
        # still write into the folder.
        left = pids_with_environment(f"{MARK}={self.workdir}")
        stop_pids(left)
        clock.remove_shared_memory(self._started | set(left))
        shutil.rmtree(self.workdir, ignore_errors=True)
        forget_at_exit(self.close)

    def folder(self, *names: str, mode: int = 0o700) -> str:
        path = os.path.join(self.workdir, *names)
        os.makedirs(path, mode=mode, exist_ok=True)
        return path

    def file(self, name: str, text: str) -> str:
        """A file of the session's folder holding text; returns its path."""
        path = os.path.join(self.workdir, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def start_own_session_bus(self, **kwargs: Any) -> None:
        """A session bus for this session alone, for a desktop whose user cannot reach the one
        that bus.run_in_session_bus gave this process."""
        read_end, write_end = os.pipe()
        # Its socket in the session's folder, which goes with it even if the daemon is killed.
        self.start(["dbus-daemon", "--session", "--nofork", "--nosyslog",
                    f"--address=unix:tmpdir={self.env['TMPDIR']}",
                    f"--print-address={write_end}"], pass_fds=(write_end,),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            readable, _, _ = select.select([pipe], [], [], STARTUP_TIMEOUT)
            address = pipe.readline().strip() if readable else ""
        if not address:
            raise RuntimeError("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def start_program(self, argv: Sequence[str], clock_env: dict[str, str], log_path: str,
                      core_dumps: bool = False, cwd: str | None = None) -> Process:
        """Starts a program with the faked clock's variables and its output into log_path."""
        env = dict(self.env, TZ="UTC", QT_QPA_PLATFORM=self.platform)
        env.update(clock_env)
        with open(log_path, "w") as out:
            return self.start(argv, env=env, stdin=subprocess.DEVNULL, stdout=out,
                              stderr=subprocess.STDOUT, core_dumps=core_dumps,
                              cwd=cwd or self.workdir, **self.program_user())

    def program_user(self) -> dict[str, Any]:
        return {}

    def run(self, *command: str) -> str:
        """Output of a client tool; empty when it fails (e.g. the window is gone)."""
        return output(self.env, *command, **self.program_user())
