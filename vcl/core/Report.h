#pragma once

#include <QByteArray>
#include <QString>

namespace vcl {

// The name the program's lines to the user start with: the executable's file name without its
// folders, as it was started.
void SetProgramName(const QString &path);

// Tells the user of a problem with the program's surroundings in one line on stderr, after the
// program's name: what could not be done and what to do.
void ReportProblem(const QString &problem);

// The line that ReportProblem writes, for a writer that cannot format it when it writes.
QByteArray ProblemLine(const QString &problem);

} // namespace vcl
