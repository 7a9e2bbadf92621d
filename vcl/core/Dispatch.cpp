#include "Dispatch.h"

#include <utility>

namespace vcl {

namespace {

ErrorHandler &errorHandler() {
    static ErrorHandler handler;
    return handler;
}

} // namespace

ErrorHandler SetErrorHandler(ErrorHandler handler) {
    return std::exchange(errorHandler(), std::move(handler));
}

void Dispatch(const std::function<void()> &handler) {
    try {
        handler();
    } catch (...) {
        // A copy: the handling may put another in place while it runs.
        const ErrorHandler handling = errorHandler();
        if (!handling) throw;
        handling(std::current_exception());
    }
}

} // namespace vcl
