#pragma once

#include <QString>
#include <QStringList>

namespace vcl::platform {

// Why the toolkit started none of the window systems it was asked for (`asked`, platforms that it
// has; none where it chose by itself), as a line for the user: what is missing and what to do.
QString WindowSystemProblem(const QStringList &asked);

} // namespace vcl::platform
