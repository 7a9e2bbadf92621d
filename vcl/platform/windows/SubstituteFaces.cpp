#include "Platform.h"

namespace vcl::platform {

// Windows keeps "MS Sans Serif" as bitmaps at a few sizes; Microsoft Sans Serif is its scalable
// form with the same design and metrics. Arial is on every Windows; Tahoma is Wine's own.
QStringList SubstituteFaces() {
    return {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
            QStringLiteral("Liberation Sans"), QStringLiteral("Tahoma")};
}

} // namespace vcl::platform
