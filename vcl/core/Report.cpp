#include "Report.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

namespace vcl {

namespace {

QString &programName() {
    static QString name;
    return name;
}

} // namespace

void SetProgramName(const QString &path) {
    programName() = path.mid(std::max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

void ReportProblem(const QString &problem) {
    const QString name =
        programName().isEmpty() ? QCoreApplication::applicationName() : programName();
    // UTF-8, as a terminal on Linux takes it; on Windows the program has no console of its own.
    std::fprintf(stderr, "%s: %s\n", name.toUtf8().constData(), problem.toUtf8().constData());
}

} // namespace vcl
