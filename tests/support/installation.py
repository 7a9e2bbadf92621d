"""Where the Windows installer puts Tikarol, for the current user or for every user, and how a
test tells what an installation added to a Wine prefix."""

import os
import re

UNINSTALL = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
# What Wine itself changes in a prefix as programs come and go.
WINE_CHANGES = re.compile(r"^(windows/temp/|users/[^/]+/(AppData/Local/)?Temp/|windows/logs/)",
                          re.IGNORECASE)


class Mode:
    """Where an installation for the current user, or for every user, puts what."""

    def __init__(self, name: str, key: str, folder: tuple[str, ...],
                 start_menu: tuple[str, ...]):
        self.name, self.key = name, f"{key}\\{UNINSTALL}\\Tikarol"
        self.folder, self.start_menu = folder, start_menu
        self.installed = "C:\\" + "\\".join(folder)

    def shortcut(self, *startup: str) -> str:
        """The Start menu's shortcut, or with "Startup" the one that starts it with Windows, as
        a path below drive C:."""
        return "/".join(self.start_menu + startup + ("Tikarol.lnk",))


def modes(session) -> tuple[Mode, Mode]:
    """The user's mode and every user's, for the prefix's user."""
    user = next(name for name in os.listdir(session.drive_c("users")) if name.lower() != "public")
    return (Mode("user", "HKEY_CURRENT_USER", ("users", user, "AppData", "Local", "Programs",
                                               "Tikarol"),
                 ("users", user, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu",
                  "Programs")),
            Mode("machine", "HKEY_LOCAL_MACHINE", ("Program Files", "Tikarol"),
                 ("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs")))


def files_under(folder: str) -> set[str]:
    """Every file and link below folder, as paths relative to it with forward slashes."""
    found = set()
    for root, dirs, files in os.walk(folder):
        for name in files + [d for d in dirs if os.path.islink(os.path.join(root, d))]:
            found.add(os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/"))
    return found


def added_since(before: set[str], folder: str) -> list[str]:
    """What is below folder now and was not in before, but for what Wine changes by itself."""
    return sorted(path for path in files_under(folder) - before if not WINE_CHANGES.match(path))
