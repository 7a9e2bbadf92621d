#include "Report.h"

#include "StandardStreams.h"

#include <QByteArray>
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

QByteArray ProblemLine(const QString &problem) {
    const QString name =
        programName().isEmpty() ? QCoreApplication::applicationName() : programName();
    // UTF-8, as a terminal on Linux takes it; on Windows the program has no console of its own.
    return (name + QLatin1String(": ") + problem + QLatin1Char('\n')).toUtf8();
}

void ReportProblem(const QString &problem) {
    const QByteArray line = ProblemLine(problem);
    std::fflush(stderr);
    platform::WriteWithoutWaiting(2, line.constData(), size_t(line.size()));
}

} // namespace vcl
