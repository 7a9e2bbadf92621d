"""A Wayland compositor, and the tools that read what it shows: sway or weston headless, drawing
with pixman into memory, or mutter or kwin nested in a window on an Xvfb of their own.

    with wayland.WaylandSession(1280, 1024, "sway") as session: ...
"""

import glob
import json
import os
import shutil
import subprocess
import tempfile
from typing import Any

from . import xserver
from .processes import STARTUP_TIMEOUT, TOOL_TIMEOUT, wait_until
from .session import Session
from .xserver import Rect


class WaylandSession(Session):
    """A Wayland compositor: sway or weston headless, drawing with pixman into memory, or
    mutter or kwin nested in a window on an Xvfb of their own.

    outputs, for sway: [(x, y, width, height)], the first the one that clients learn of first,
    their primary screen; without it one output of width x height at 0, 0."""

    platform = "wayland"
    NOBODY = 65534

    def __init__(self, width: int = 1280, height: int = 1024, desktop: str = "sway",
                 outputs: list[Rect] | None = None):
        if outputs:
            width = max(x + w for x, _, w, _ in outputs)
            height = max(y + h for _, y, _, h in outputs)
        super().__init__(width, height, desktop)
        self.outputs = list(outputs or [(0, 0, width, height)])
        self.primary = self.outputs[0]
        self.host_display = None  # the Xvfb that a nested compositor shows in
        # sway refuses to run as root: then it, the program and the tools run as nobody, who
        # must be able to reach this folder (the program is copied into it).
        self.user = self.NOBODY if desktop == "sway" and os.geteuid() == 0 else None
        os.chmod(self.workdir, 0o755 if self.user else 0o700)
        self.socket = None

    def program_user(self) -> dict[str, Any]:
        return {"user": self.user, "group": self.user, "extra_groups": []} if self.user else {}

    @classmethod
    def unreachable(cls, desktop: str) -> str:
        """Why the user that desktop runs as cannot reach a session's folder, or ''."""
        if desktop != "sway" or os.geteuid() != 0:
            return ""
        folder = os.path.realpath(tempfile.gettempdir())
        while True:
            if not os.stat(folder).st_mode & 0o001:
                return f"sway runs as nobody, who cannot enter {folder} (set TMPDIR elsewhere)"
            if folder == "/":
                return ""
            folder = os.path.dirname(folder)

    def _own_folder(self, *names: str) -> str:
        path = self.folder(*names)
        if self.user:
            os.chown(path, self.user, self.user)
        return path

    def open(self) -> None:
        runtime = self._own_folder("runtime")
        home = self._own_folder("home")
        self.env = self.session_env(XDG_RUNTIME_DIR=runtime, HOME=home,
                                    XDG_CONFIG_HOME=os.path.join(home, ".config"),
                                    XDG_CACHE_HOME=os.path.join(home, ".cache"))
        if self.user:
            self.start_own_session_bus(**self.program_user())
        getattr(self, "_start_" + self.desktop.name.replace("-", "_"))(runtime)
        self.env["WAYLAND_DISPLAY"] = self.socket

    def program_copy(self, program: str) -> str:
        """A copy of program that the session's user can run, wherever the build lies."""
        if not self.user:
            return program
        copy = os.path.join(self.folder("bin", mode=0o755), os.path.basename(program))
        shutil.copy2(program, copy)
        os.chmod(copy, 0o755)
        return copy

    def _start_sway(self, runtime):
        config = os.path.join(self.workdir, "sway.conf")
        with open(config, "w") as f:
            f.write("xwayland disable\n")
            for number, (x, y, width, height) in enumerate(self.outputs, 1):
                f.write(f"output HEADLESS-{number} mode {width}x{height} position {x} {y}\n")
        os.chmod(config, 0o644)
        env = dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                   WLR_RENDERER="pixman", WLR_HEADLESS_OUTPUTS=str(len(self.outputs)))
        log = open(os.path.join(runtime, "sway.log"), "w")
        self.start(["sway", "-c", config], env=env, stdin=subprocess.DEVNULL, stdout=log,
                   stderr=subprocess.STDOUT, **self.program_user())
        log.close()

        def ipc():
            sockets = glob.glob(os.path.join(runtime, "sway-ipc.*.sock"))
            return sockets and glob.glob(os.path.join(runtime, "wayland-*[0-9]")) and sockets[0]
        self.env["SWAYSOCK"] = wait_until(ipc, STARTUP_TIMEOUT, "sway's IPC socket")
        wait_until(lambda: self.output_rects() == sorted(self.outputs), STARTUP_TIMEOUT,
                   "sway's headless outputs")
        self.socket = os.path.basename(glob.glob(os.path.join(runtime, "wayland-*[0-9]"))[0])

    def set_output_mode(self, width: int, height: int) -> None:
        """Gives sway's first output another resolution, as a monitor of another size."""
        self.run("swaymsg", "output", "HEADLESS-1", "mode", f"{width}x{height}")
        x, y = self.outputs[0][:2]
        self.outputs[0] = self.primary = (x, y, width, height)
        wait_until(lambda: self.output_rects() == sorted(self.outputs), STARTUP_TIMEOUT,
                   f"sway's first output at {width}x{height}")

    def output_rects(self) -> list[Rect] | None:
        """sway's outputs, [(x, y, width, height)] in order."""
        try:
            outputs = json.loads(self.run("swaymsg", "-t", "get_outputs", "--raw") or "[]")
        except ValueError:
            return None
        return sorted(tuple(o["rect"][k] for k in ("x", "y", "width", "height"))
                      for o in outputs)

    def _start_nested_host(self):
        self.host_display = xserver.start_xvfb(self.start, self.width, self.height)[1]
        return dict(self.env, DISPLAY=self.host_display)

    def _wait_socket(self, runtime, what):
        wait_until(lambda: os.path.exists(os.path.join(runtime, self.socket)), STARTUP_TIMEOUT,
                   what)

    def _start_mutter_wayland(self, runtime):
        # GNOME's compositor in a window of its own; it shows no shell and starts no Xwayland.
        self.socket = "wayland-tikarol"
        env = dict(self._start_nested_host(),
                   MUTTER_DEBUG_DUMMY_MODE_SPECS=f"{self.width}x{self.height}")
        self.start(["mutter", "--nested", "--wayland", "--no-x11",
                    f"--wayland-display={self.socket}"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._wait_socket(runtime, "mutter's Wayland socket")

    def _start_kwin_wayland(self, runtime):
        # The installed kwin_wayland carries file capabilities, which a container may refuse to
        # grant at exec; a copy of the binary carries none.
        self.socket = "wayland-tikarol"
        kwin = os.path.join(self.folder("bin"), "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), kwin)
        host = self._start_nested_host()
        self.start([kwin, "--x11-display", host["DISPLAY"], f"--width={self.width}",
                    f"--height={self.height}", f"--socket={self.socket}"], env=host,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
        self._wait_socket(runtime, "kwin's Wayland socket")

    def _start_weston(self, runtime):
        # --debug lets weston-screenshooter take the screen.
        self.socket = "wayland-tikarol"
        log = os.path.join(runtime, "weston.log")
        self.start(["weston", "--backend=headless-backend.so", "--use-pixman",
                    f"--width={self.width}", f"--height={self.height}",
                    f"--socket={self.socket}", "--idle-time=0", "--debug", f"--log={log}"],
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)

        def shell_up():
            with open(log, errors="replace") as f:
                return "weston-desktop-shell" in f.read()
        wait_until(lambda: os.path.exists(os.path.join(runtime, self.socket))
                   and os.path.exists(log) and shell_up(), STARTUP_TIMEOUT, "weston and its shell")

    def tree_windows(self) -> list[dict[str, Any]]:
        """sway's windows: [{'pid', 'name', 'fullscreen_mode', 'rect', ...}]."""
        try:
            tree = json.loads(self.run("swaymsg", "-t", "get_tree", "--raw") or "{}")
        except ValueError:
            return []
        found, nodes = [], [tree]
        while nodes:
            node = nodes.pop()
            if node.get("pid"):
                found.append(node)
            nodes += node.get("nodes", []) + node.get("floating_nodes", [])
        return found

    def screenshot_ppm(self) -> bytes:
        if self.host_display:
            return subprocess.run(["import", "-display", self.host_display, "-window", "root",
                                   "-depth", "8", "ppm:-"], capture_output=True, check=True,
                                  timeout=TOOL_TIMEOUT).stdout
        if self.desktop.name == "sway":
            result = subprocess.run(["grim", "-t", "ppm", "-"], env=self.env,
                                    capture_output=True, check=True, timeout=TOOL_TIMEOUT,
                                    **self.program_user())
            return result.stdout
        # weston-screenshooter writes a PNG into its working folder.
        folder = tempfile.mkdtemp(dir=self.workdir)
        subprocess.run(["weston-screenshooter"], env=self.env, cwd=folder, check=True,
                       capture_output=True, timeout=TOOL_TIMEOUT)
        png = wait_until(lambda: glob.glob(os.path.join(folder, "*.png")), TOOL_TIMEOUT,
                    "weston's screenshot")[0]
        ppm = subprocess.run(["convert", png, "-depth", "8", "ppm:-"], capture_output=True,
                             check=True, timeout=TOOL_TIMEOUT).stdout
        shutil.rmtree(folder, ignore_errors=True)
        return ppm
