#pragma once

#include <QStringList>

namespace vcl::platform {

// Faces that stand in, best first, for a face the system lacks or keeps only as bitmaps.
QStringList SubstituteFaces();

} // namespace vcl::platform
