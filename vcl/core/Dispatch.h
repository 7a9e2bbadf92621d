#pragma once

#include <exception>
#include <functional>

namespace vcl {

// What becomes of an error that escapes an event handler: the application shows it and the
// program goes on.
using ErrorHandler = std::function<void(std::exception_ptr error)>;

// Puts the handling in place, or takes it away with an empty one; returns the one before.
ErrorHandler SetErrorHandler(ErrorHandler handler);

// Runs an event handler; an error that escapes it goes to the error handling, or on to the
// caller where none is in place.
void Dispatch(const std::function<void()> &handler);

} // namespace vcl
