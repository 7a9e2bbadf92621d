"""The wall clock of a program under test, faked by libfaketime, and the countdown it shows."""

import os
import re
from collections.abc import Iterable

from . import multiarch

FAKETIME_LIBRARY = multiarch.library("faketime/libfaketime.so.1")
# The clock that the tests start the program at, what is left of the year then, and the titles
# it shows in its first minutes.
DECEMBER_CLOCK = "2026-12-05 14:07:09"
DECEMBER_LEFT_AT_START = ((26 * 24 + 9) * 60 + 52) * 60 + 51  # 26d:09h:52m:51s
DECEMBER_TITLE = re.compile(r"^26d:09h:5[12]m:\d\ds$")


def faked_clock(setting: str) -> dict[str, str]:
    """The variables that start a program with its clock faked by libfaketime."""
    # NO_FAKE_STAT: with faked file times, fontconfig takes its caches for stale, rescans every
    # font on each start (0.4 s of CPU) and rewrites the caches, for every other program too.
    return {"LD_PRELOAD": FAKETIME_LIBRARY, "FAKETIME": setting, "NO_FAKE_STAT": "1"}


def seconds_left(title: str | None) -> int | None:
    """The countdown in a title such as 26d:09h:52m:51s, in seconds; None for anything else."""
    match = re.fullmatch(r"(\d+)d:(\d\d)h:(\d\d)m:(\d\d)s", title or "")
    if not match:
        return None
    days, hours, minutes, seconds = map(int, match.groups())
    return ((days * 24 + hours) * 60 + minutes) * 60 + seconds


def remove_shared_memory(pids: Iterable[int]) -> None:
    """Removes what libfaketime shares between a faked program and its children, which it
    removes itself only when the program ends normally: the objects of those of pids that have
    ended."""
    for pid in pids:
        if os.path.exists(f"/proc/{pid}"):
            continue
        for name in (f"faketime_shm_{pid}", f"sem.faketime_sem_{pid}"):
            try:
                os.unlink(os.path.join("/dev/shm", name))
            except FileNotFoundError:
                pass
