"""What the end-to-end tests and the measuring scripts share, one concern a module:

    processes    starting, reading and stopping the tools and programs of a test
    bus          the session bus that a test and everything it starts share
    clock        the wall clock faked by libfaketime, and the countdown in a title
    multiarch    where this machine keeps the libraries of its architecture
    session      what every desktop session has: a private folder, its processes, clean-up
    x11          an X desktop session: Xvfb with a window manager and its panel
    xserver      Xvfb on a free display, and the monitors declared on its screen
    xdesktops    the X window managers and their panels, one recipe each
    xwindows     the X tools that read windows: a program's, the active one, their properties
    xactions     a user's input and a taskbar's requests on an X desktop
    xevents      titles and map events as they arrive
    screenshots  a screen's pixels
    cursor       the pointer's cursor, from XFixes
    wayland      a Wayland compositor, headless or nested in an Xvfb
    desktops     every desktop by its name: desktop("icewm", 1280, 1024)
    procfs       the figures that /proc gives of a running program
    harness      the program under test on an X desktop, for unittest
    layout       where the program's window shows what, in which colours
    checks       the checks of the window that the Linux and the Windows tests share
    resources    the program's version strings and MAINICON's pixels, as the tests expect them
    wine         the Windows build under Wine on such a desktop
    atspi        a screen reader's view over AT-SPI
    orca         Orca itself on a session, and what it says
    taskbar      a window's entry on a desktop's taskbar, and a user's click on it
"""
