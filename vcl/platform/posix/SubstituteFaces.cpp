#include "Platform.h"

namespace vcl::platform {

// Liberation Sans has the metrics of the faces the layout was drawn with.
QStringList SubstituteFaces() {
    return {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
            QStringLiteral("DejaVu Sans")};
}

} // namespace vcl::platform
