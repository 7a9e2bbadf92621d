#include "Platform.h"

namespace vcl::platform {

// A windowed Windows program has no stderr for a user to read: nothing to keep. The toolkit shows
// a failed start in a message box of its own.
ErrorOutputHold::ErrorOutputHold() {}

void ErrorOutputHold::Release() {}

void ErrorOutputHold::Drop() {}

} // namespace vcl::platform
