"""What the end-to-end tests and the measuring scripts share, one concern a module:

    processes  starting, reading and stopping the tools and programs of a test
    bus        the session bus that a test and everything it starts share
    clock      the wall clock faked by libfaketime, and the countdown in a title
    session    what every desktop session has: a private folder, its processes, clean-up
    x11        Xvfb with an X window manager and its panel, and the X tools that read it
    wayland    a headless Wayland compositor (sway, weston)
    desktops   every desktop by its name: desktop("icewm", 1280, 1024)
    procfs     the figures that /proc gives of a running program
    harness    the program under test on an X desktop, for unittest
    wine       the Windows build under Wine on such a desktop
    atspi      a screen reader's view over AT-SPI
    orca       Orca itself on a session, and what it says
"""
