"""A headless Wayland compositor, sway or weston, drawing with pixman into memory, and the tools
that read what it shows.

    with wayland.WaylandSession(1280, 1024, "sway") as session: ...
"""

import glob
import json
import os
import shutil
import subprocess
import tempfile

from .processes import STARTUP_TIMEOUT, TOOL_TIMEOUT, wait_until
from .session import Session


class WaylandSession(Session):
    """A headless Wayland compositor: sway or weston, drawing with pixman into memory."""

    platform = "wayland"
    NOBODY = 65534

    def __init__(self, width=1280, height=1024, desktop="sway"):
        super().__init__(width, height, desktop)
        # sway refuses to run as root: then it, the program and the tools run as nobody, who
        # must be able to reach this folder (the program is copied into it).
        self.user = self.NOBODY if desktop == "sway" and os.geteuid() == 0 else None
        os.chmod(self.workdir, 0o755 if self.user else 0o700)
        self.socket = None

    def program_user(self):
        return {"user": self.user, "group": self.user, "extra_groups": []} if self.user else {}

    @classmethod
    def unreachable(cls, desktop):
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

    def _own_folder(self, *names):
        path = self.folder(*names)
        if self.user:
            os.chown(path, self.user, self.user)
        return path

    def open(self):
        runtime = self._own_folder("runtime")
        home = self._own_folder("home")
        self.env = self.session_env(XDG_RUNTIME_DIR=runtime, HOME=home,
                                    XDG_CONFIG_HOME=os.path.join(home, ".config"),
                                    XDG_CACHE_HOME=os.path.join(home, ".cache"))
        if self.user:
            self.start_own_session_bus(**self.program_user())
        getattr(self, "_start_" + self.desktop.name)(runtime)
        self.env["WAYLAND_DISPLAY"] = self.socket

    def program_copy(self, program):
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
            f.write("xwayland disable\n"
                    f"output HEADLESS-1 mode {self.width}x{self.height}\n")
        os.chmod(config, 0o644)
        env = dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                   WLR_RENDERER="pixman")
        log = open(os.path.join(runtime, "sway.log"), "w")
        self.start(["sway", "-c", config], env=env, stdin=subprocess.DEVNULL, stdout=log,
                   stderr=subprocess.STDOUT, **self.program_user())
        log.close()

        def ipc():
            sockets = glob.glob(os.path.join(runtime, "sway-ipc.*.sock"))
            return sockets and glob.glob(os.path.join(runtime, "wayland-*[0-9]")) and sockets[0]
        self.env["SWAYSOCK"] = wait_until(ipc, STARTUP_TIMEOUT, "sway's IPC socket")
        wait_until(lambda: self.output_size() == (self.width, self.height), STARTUP_TIMEOUT,
              "sway's headless output")
        self.socket = os.path.basename(glob.glob(os.path.join(runtime, "wayland-*[0-9]"))[0])

    def output_size(self):
        try:
            outputs = json.loads(self.run("swaymsg", "-t", "get_outputs", "--raw") or "[]")
        except ValueError:
            return None
        return next(((o["rect"]["width"], o["rect"]["height"]) for o in outputs), None)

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

    def tree_windows(self):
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

    def screenshot_ppm(self):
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
