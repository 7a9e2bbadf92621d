#include "Platform.h"

namespace vcl::platform {

// No Linux launcher passes a show command.
ShowCommand LaunchRequest() {
    return ShowCommand::None;
}

} // namespace vcl::platform
