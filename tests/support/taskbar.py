"""A window's entry on a desktop's taskbar, found where the panel's pixels change as the title
counts, and a user's click on it.

    shot = taskbar.click_entry(session, timeout)   # the entry of the one counting title
"""

from .processes import wait_until
from .screenshots import Screenshot
from .xserver import Rect


def changed_box(a: Screenshot, b: Screenshot, rect: Rect) -> Rect | None:
    """The smallest rectangle (left, top, right, bottom, inclusive) holding every pixel of rect
    that differs between screenshots a and b; None when none does."""
    left, top, right, bottom = rect
    xs, ys = [], []
    for y in range(top, bottom + 1):
        start = (y * a.width + left) * 3
        end = (y * a.width + right + 1) * 3
        if a.data[start:end] == b.data[start:end]:
            continue
        for x in range(left, right + 1):
            if a.pixel(x, y) != b.pixel(x, y):
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def counting_entry(session, timeout: float) -> tuple[Rect, Screenshot]:
    """The part of the taskbar's strip that changes with the counting title, and the last
    screenshot; a third shot tells the title's change from a clock that turns once. Fails where
    the strip changes in two places that do not meet."""
    strip = session.taskbar_strip()
    if not strip:
        raise AssertionError(f"{session.desktop.name} has no taskbar strip")
    shots = [session.screenshot()]
    boxes = []
    for _ in range(2):
        wait_until(lambda: shots.append(session.screenshot())
                   or changed_box(shots[-2], shots[-1], strip), timeout,
                   "the taskbar entry to count")
        boxes.append(changed_box(shots[-2], shots[-1], strip))
        del shots[:-1]
    (l1, t1, r1, b1), (l2, t2, r2, b2) = boxes
    entry = (max(l1, l2), max(t1, t2), min(r1, r2), min(b1, b2))
    if not (entry[0] <= entry[2] and entry[1] <= entry[3]):
        raise AssertionError(f"the taskbar changes in two places: {boxes}")
    return entry, shots[-1]


def click_entry(session, timeout: float) -> Screenshot:
    """Clicks the middle of the counting entry, as a user does; returns the last screenshot."""
    (left, top, right, bottom), shot = counting_entry(session, timeout)
    session.mouse_move((left + right) // 2, (top + bottom) // 2)
    session.click()
    return shot
