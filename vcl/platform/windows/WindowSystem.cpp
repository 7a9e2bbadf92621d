#include "Platform.h"

namespace vcl::platform {

// Windows always has its desktop: what fails is the plugin that Qt draws on it with.
QString WindowSystemProblem(const QStringList &asked) {
    const QString platform = asked.isEmpty() ? QStringLiteral("windows") : asked.join(", ");
    return QStringLiteral("Qt's platform \"%1\" did not start; install Tikarol again, with "
                          "platforms\\qwindows.dll beside it")
        .arg(platform);
}

} // namespace vcl::platform
