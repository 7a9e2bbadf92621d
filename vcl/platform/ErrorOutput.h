#pragma once

namespace vcl::platform {

// Keeps what the process writes to stderr from its construction on, while the toolkit starts: a
// failed start then shows one line of the program's, not the toolkit's and libraries' own.
// Release writes out what was kept and ends the hold, as destruction does; Drop forgets it.
class ErrorOutputHold {
public:
    ErrorOutputHold();
    ~ErrorOutputHold() { Release(); }
    ErrorOutputHold(const ErrorOutputHold &) = delete;
    ErrorOutputHold &operator=(const ErrorOutputHold &) = delete;
    void Release();
    void Drop();

private:
    int m_stderr = -1;
    int m_kept = -1;
};

// The descriptor that reaches the process's stderr past a hold: the one a hold keeps aside while
// it lasts, else stderr itself. Safe in a signal handler, for a line that must be seen whatever
// the process was doing.
int UnheldErrorOutput();

} // namespace vcl::platform
