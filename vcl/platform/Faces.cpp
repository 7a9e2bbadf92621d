#include "Faces.h"

namespace vcl::platform {

QStringList SubstituteFaces() {
#ifdef _WIN32
    // Windows keeps "MS Sans Serif" as bitmaps at a few sizes; Microsoft Sans Serif is its
    // scalable form with the same design and metrics. Arial is on every Windows; Tahoma is
    // Wine's own.
    return {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
            QStringLiteral("Liberation Sans"), QStringLiteral("Tahoma")};
#else
    // Liberation Sans has the metrics of the faces the layout was drawn with.
    return {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
            QStringLiteral("DejaVu Sans")};
#endif
}

} // namespace vcl::platform
