#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vcl::platform {

// Why the toolkit started none of the window systems it was asked for (`asked`, platforms that it
// has; none where it chose by itself), as a line for the user: what is missing and what to do.
QString WindowSystemProblem(const QStringList &asked);

// The platforms that the toolkit's plugins offer, from the plugins themselves, by the names
// QT_QPA_PLATFORM takes.
QStringList AvailablePlatforms();

// Why the window system the toolkit started cannot show the window, as a line for the user: an
// X server whose colours Qt cannot draw in. Empty where it can.
QString WindowSystemCannotDraw();

// Once the toolkit runs: why its connection to the window system has broken (the X server ended,
// or closed the program's connection), as a line for the user; empty while it holds.
QString WindowSystemLost();

// The line for an X display whose server has ended.
QString DisplayServerEnded();

// Makes a crash that comes while the X display is gone (Qt's X11 code takes replies that a dead
// server never gave for granted, as it reads the screens) end the process with exit code 1 and
// `line` (the whole line, as it goes to stderr) rather than with a core dump; a crash while the
// display still answers stays a crash. Once; nothing where the display is not a local X one.
void EndCrashesOfAGoneDisplay(const QByteArray &line);

} // namespace vcl::platform
