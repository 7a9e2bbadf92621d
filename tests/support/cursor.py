"""The pointer's cursor on an X display, as XFixes gives it: its name and its pixels."""

import ctypes

# (width, height, x hot spot, y hot spot, pixels as ARGB)
Pixels = tuple[int, int, int, int, tuple[int, ...]]


class _CursorImage(ctypes.Structure):
    # XFixesCursorImage of XFixes 2 and later.
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


def cursor_image(display: str) -> tuple[str, Pixels]:
    """The pointer's current cursor on display, from XFixes: (name, its pixels). The name is
    'left_ptr', 'pointer' and so on where a cursor theme is installed, '' with X's own cursors."""
    x11, xfixes = ctypes.CDLL("libX11.so.6"), ctypes.CDLL("libXfixes.so.3")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise RuntimeError(f"cannot open display {display}")
    try:
        image = xfixes.XFixesGetCursorImage(connection)
        if not image:
            raise RuntimeError("no cursor image")
        c = image.contents
        name = c.name.decode() if c.name else ""
        return name, (c.width, c.height, c.xhot, c.yhot, tuple(c.pixels[:c.width * c.height]))
    finally:
        x11.XCloseDisplay(connection)
