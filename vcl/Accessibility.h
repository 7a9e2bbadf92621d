#pragma once

namespace vcl {

// Lets screen readers see the controls' names, roles and values.
void InstallAccessibility();

} // namespace vcl
