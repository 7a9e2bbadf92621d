"""What a user and a taskbar do on an X desktop, through xdotool and wmctrl: move the pointer,
click, type keys, and minimise, activate and close windows.

    class XSession(Session, UserActions): ...
"""

import subprocess

from .processes import TOOL_TIMEOUT


class UserActions:
    """A user's input and a taskbar's requests, for a session class that has these:"""

    env: dict[str, str]  # with the session's DISPLAY

    def xdotool(self, *args: str) -> None:
        subprocess.run(["xdotool", *args], env=self.env, check=True, timeout=TOOL_TIMEOUT)

    def wmctrl(self, *args: str) -> None:
        subprocess.run(["wmctrl", *args], env=self.env, check=True, timeout=TOOL_TIMEOUT)

    def mouse_move(self, x: int, y: int) -> None:
        self.xdotool("mousemove", "--sync", str(x), str(y))

    def click(self, button: int = 1) -> None:
        self.xdotool("click", str(button))

    def key(self, keys: str) -> None:
        """Types keys (e.g. 'alt+F4') into whatever has the focus, as a user would."""
        self.xdotool("key", keys)

    def switch_window(self) -> None:
        """Alt+Tab as a user presses it: Tab while Alt is held, Alt let go a moment later, so
        that the window manager's switcher shows and takes the keyboard for that moment."""
        self.xdotool("keydown", "alt", "sleep", "0.2", "key", "Tab", "sleep", "0.5",
                     "keyup", "alt")

    def minimize(self, window: int) -> None:
        self.xdotool("windowminimize", str(window))

    def activate(self, window: int) -> None:
        # _NET_ACTIVE_WINDOW, which also de-iconifies.
        self.wmctrl("-ia", hex(window))

    def request_close(self, window: int) -> None:
        # _NET_CLOSE_WINDOW: openbox then sends WM_DELETE_WINDOW, as for a click on a close button.
        self.wmctrl("-ic", hex(window))
