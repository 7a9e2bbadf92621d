#pragma once

#include <QString>

#include <memory>

class QApplication;

namespace vcl {

// The start of the program's process up to a running toolkit: standard streams it can rely on,
// the requests to end heard from the first moment, the allocator, the limits, room for threads and
// the session bus seen to, then the toolkit, which gets no command line but the program's name, and
// its window system's colours and accessibility buses. A start that cannot go on is told in one
// line on stderr and ends the process with exit code 1, never in an abort; so does the window
// system's going away later. The tests start the toolkit their own way.
class Startup {
public:
    Startup(int argc, char **argv);
    ~Startup();
    Startup(const Startup &) = delete;
    Startup &operator=(const Startup &) = delete;

private:
    int m_argc = 1;
    char *m_argv[2] = {};
    std::unique_ptr<QApplication> m_toolkit;
};

} // namespace vcl
