"""The figures that /proc gives of a running program: CPU time, context switches, threads,
memory, its sockets, what it waits in and the signals it handles."""

import os
import re
import time


def _tasks(pid: int) -> list[str]:
    try:
        return os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return []


def _read(path: str) -> str:
    try:
        with open(path) as f:
            return f.read()
    except (FileNotFoundError, ProcessLookupError):
        return ""  # a thread that ended between the listing and the read


def cpu_ns(pid: int) -> int:
    """CPU time of all threads in nanoseconds (schedstat's first field, not 10 ms ticks)."""
    return sum(int(text.split()[0]) for tid in _tasks(pid)
               if (text := _read(f"/proc/{pid}/task/{tid}/schedstat")))


def context_switches(pid: int) -> int:
    total = 0
    for tid in _tasks(pid):
        for match in re.finditer(r"(?:non)?voluntary_ctxt_switches:\s+(\d+)",
                                 _read(f"/proc/{pid}/task/{tid}/status")):
            total += int(match.group(1))
    return total


def catches(pid: int, signum: int) -> bool:
    """Whether the process has a handler of its own for signum."""
    match = re.search(r"^SigCgt:\s+([0-9a-f]+)", _read(f"/proc/{pid}/status"), re.M)
    return bool(match and int(match.group(1), 16) >> (signum - 1) & 1)


def sockets(pid: int) -> int:
    """How many sockets the process has open."""
    try:
        fds = os.listdir(f"/proc/{pid}/fd")
    except (FileNotFoundError, ProcessLookupError):
        return 0
    count = 0
    for fd in fds:
        try:
            count += os.readlink(f"/proc/{pid}/fd/{fd}").startswith("socket:")
        except OSError:
            pass  # closed between the listing and the read
    return count


def waiting_in(pid: int) -> str:
    """The kernel function that the process's main thread waits in, such as futex_wait_queue."""
    return _read(f"/proc/{pid}/wchan")


def threads(pid: int) -> dict[str, str]:
    """{tid: name} of the process's threads."""
    return {tid: _read(f"/proc/{pid}/task/{tid}/comm").strip() for tid in _tasks(pid)}


def memory_kb(pid: int) -> dict[str, int]:
    """smaps_rollup's fields in kB, e.g. ['Rss'], ['Pss']."""
    return {m.group(1): int(m.group(2))
            for m in re.finditer(r"^(\w+):\s+(\d+) kB", _read(f"/proc/{pid}/smaps_rollup"), re.M)}


def by_mapping(pid: int, field: str = "Pss") -> list[tuple[int, str]]:
    """[(kB, mapping)] of one smaps field (Pss, Private_Dirty, ...), largest first, e.g. a
    library's file or [heap]."""
    totals, name = {}, None
    for line in _read(f"/proc/{pid}/smaps").splitlines():
        head = re.match(r"[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$", line)
        if head:
            name = head.group(1) or "[anonymous]"
        elif line.startswith(field + ":") and name:
            totals[name] = totals.get(name, 0) + int(line.split()[1])
    return sorted(((kb, name) for name, kb in totals.items()), reverse=True)


def mapped_files(pid: int) -> set[str]:
    """The files the process has mapped: its libraries and plugins among them."""
    return {line.split(None, 5)[5] for line in _read(f"/proc/{pid}/maps").splitlines()
            if len(line.split(None, 5)) == 6 and line.split(None, 5)[5].startswith("/")}


def rss_kb(pid: int, field: str = "VmRSS") -> int | None:
    """The resident memory in kB: all of it, or RssAnon, the anonymous part (heap, stacks, the
    libraries' written data) without the pages of files such as the libraries' code, which
    the kernel pages in as they are first run and out again when memory is short."""
    match = re.search(field + r":\s+(\d+)", _read(f"/proc/{pid}/status"))
    return int(match.group(1)) if match else None


def per_thread(pid: int) -> dict[str, tuple[int, int]]:
    """{thread name: (CPU ns, context switches)}."""
    result = {}
    for tid in _tasks(pid):
        name = _read(f"/proc/{pid}/task/{tid}/comm").strip()
        text = _read(f"/proc/{pid}/task/{tid}/schedstat")
        switches = sum(int(m) for m in re.findall(r"(?:non)?voluntary_ctxt_switches:\s+(\d+)",
                                                  _read(f"/proc/{pid}/task/{tid}/status")))
        if text:
            cpu, count = result.get(name, (0, 0))
            result[name] = (cpu + int(text.split()[0]), count + switches)
    return result


class Sample:
    """What /proc says about a process at one moment."""

    def __init__(self, pid: int):
        self.time = time.monotonic()
        self.cpu_ns = cpu_ns(pid)
        self.switches = context_switches(pid)
        self.threads = threads(pid)
        self.per_thread = per_thread(pid)
        self.memory = memory_kb(pid)
