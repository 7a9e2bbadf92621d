/*
 * A repeating timer made of single shots, each aimed just past a multiple of the interval on the
 * wall clock, so that lateness does not add up. Every property set restarts it through update, and
 * each tick arms the next from the current time.
 */
#include "Timer.h"

#include "Dispatch.h"
#include "Environment.h"

namespace vcl {

namespace {
constexpr int SlackMs = 4; // past the wall clock's boundary, so the new value is read
}

int TickDelay(std::chrono::system_clock::time_point now, int intervalMs, bool first) {
    using namespace std::chrono;
    const long long ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    // The second remainder keeps the phase from 0 to intervalMs - 1 even for a time before the
    // epoch: -300 with an interval of 1000 gives 700.
    const long long phase = ((ms % intervalMs) + intervalMs) % intervalMs;
    long long delay = intervalMs - phase + SlackMs;
    // A first tick never comes sooner than half an interval: at phase 700 of 1000 the delay is
    // 304, so it becomes 1304.
    if (first && delay < intervalMs / 2) delay += intervalMs;
    return static_cast<int>(delay);
}

TTimer::TTimer(QObject *owner) : QObject(owner) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
}

void TTimer::SetProperty(const QString &name, const DfmValue &value, const Published &form) {
    if (name == QLatin1String("Enabled")) {
        m_enabled = value.ToBool();
    } else if (name == QLatin1String("Interval")) {
        m_interval = value.ToInt();
        if (m_interval < 0) throw EReadError(QStringLiteral("negative interval"));
    } else if (name == QLatin1String("OnTimer")) {
        OnTimer = form.NotifyEvent(value.ToIdentifier());
    } else {
        TComponent::SetProperty(name, value, form);
    }
    update();
}

bool TTimer::StartSystemTimer(int delayMs) {
    m_timer.start(delayMs);
    return m_timer.isActive();
}

void TTimer::update() {
    m_timer.stop();
    // Properties may come in any order, as nothing runs until all three allow it. An interval of 0
    // must stop here, because TickDelay divides by it.
    if (!m_enabled || m_interval == 0 || !OnTimer) return;
    if (!StartSystemTimer(TickDelay(Environment::Now(), m_interval, true)))
        throw EOutOfResources(QStringLiteral("Not enough timers available"));
}

void TTimer::tick() {
    // Armed before the handler runs, so that an error in it does not stop the ticks.
    StartSystemTimer(TickDelay(Environment::Now(), m_interval, false));
    Dispatch([this] { OnTimer(this); });
}

} // namespace vcl
