#pragma once

#include <QString>

namespace vcl::platform {

// Raises the process's soft limits to what the toolkit needs where the hard limits allow: the
// descriptors that the process has at its start, from its parent among them, count against the
// open-file limit whatever it is. Where the hard limits do not allow it, the problem as a line for
// the user; empty when all is well.
QString RaiseLimits();

// Whether threads start as the toolkit starts them, two at a time with the system's default
// stack; where they do not, why, as a line for the user. Empty when all is well.
QString ThreadRoom();

} // namespace vcl::platform
