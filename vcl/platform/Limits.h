#pragma once

#include <QString>

namespace vcl::platform {

// Raises the process's soft limits to what the toolkit needs where the hard limits allow. Where
// they do not, the problem as a line for the user; empty when all is well.
QString RaiseLimits();

} // namespace vcl::platform
