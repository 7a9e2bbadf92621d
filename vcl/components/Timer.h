#pragma once

#include "Component.h"

#include <QTimer>

#include <chrono>

namespace vcl {

// Milliseconds from now to the next tick: a few past the next whole multiple of the interval on
// the wall clock, so that a one-second timer shows every second once; the first tick is at least
// half an interval away.
int TickDelay(std::chrono::system_clock::time_point now, int intervalMs, bool first);

// A timer that raises OnTimer every Interval milliseconds while it is enabled and has a handler.
class TTimer : public QObject, public TComponent {
public:
    explicit TTimer(QObject *owner);

    void SetProperty(const QString &name, const DfmValue &value, const Published &form) override;

    bool Enabled() const { return m_enabled; }
    int Interval() const { return m_interval; }
    bool Running() const { return m_timer.isActive(); }

    TNotifyEvent OnTimer;

protected:
    // Arms the one system timer; false when the system has none left.
    virtual bool StartSystemTimer(int delayMs);

private:
    void update();
    void tick();

    QTimer m_timer;
    bool m_enabled = true;
    int m_interval = 1000;
};

} // namespace vcl
