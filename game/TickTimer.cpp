/*
 * Turns the expiries of a timerfd, or of Qt's precise timer where there is none, into timeout
 * signals. start and stop change active_ together with the clock in use. Both kinds of expiry pass
 * through timerEvent to Expired, which emits only while active_ is set.
 */
#include "game/TickTimer.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimerEvent>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace {
// The id the timerfd's expiries carry as timer events; QBasicTimer ids are positive.
constexpr int TimerFdExpiryId = -1;
} // namespace

TickTimer::TickTimer(int intervalMilliseconds, QObject* parent)
    : QObject(parent), interval_(intervalMilliseconds) {
#ifdef Q_OS_LINUX
    // Non-blocking, so that a read after a re-arm has discarded the expiry returns at once instead
    // of holding up the event loop.
    timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timerFd_ >= 0) {
        notifier_ = new QSocketNotifier(timerFd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] {
            // One read fetches the count of all expiries since the last and resets it, so a late
            // event loop gets one tick, not several.
            std::uint64_t expiries = 0;
            ssize_t got = 0;
            do {
                got = read(timerFd_, &expiries, sizeof expiries);
            } while (got < 0 && errno == EINTR);
            // Nothing to read: stopped or re-armed after the kernel signalled.
            if (got == static_cast<ssize_t>(sizeof expiries) && active_) {
                // sendEvent delivers before it returns, so the event may live on the stack.
                QTimerEvent event(TimerFdExpiryId);
                QCoreApplication::sendEvent(this, &event);
            }
        });
    }
#endif
}

TickTimer::~TickTimer() {
#ifdef Q_OS_LINUX
    // The notifier goes first, so that the event loop does not watch a closed descriptor.
    delete notifier_;
    if (timerFd_ >= 0)
        close(timerFd_);
#endif
}

void TickTimer::start() {
    active_ = true;
#ifdef Q_OS_LINUX
    if (timerFd_ >= 0) {
        itimerspec period{};
        period.it_value.tv_sec = interval_ / 1000;
        // The part below a second: 20 ms gives 0 s and 20000000 ns.
        period.it_value.tv_nsec = long(interval_ % 1000) * 1000000L;
        period.it_interval = period.it_value;
        // Relative to now, as the kernel reads its clock: never earlier.
        // Re-arming also discards an expiry not yet read.
        timerfd_settime(timerFd_, 0, &period, nullptr);
        return;
    }
#endif
    fallback_.start(interval_, Qt::PreciseTimer, this);
}

void TickTimer::stop() {
    active_ = false;
#ifdef Q_OS_LINUX
    if (timerFd_ >= 0) {
        // A zero it_value disarms a timerfd.
        const itimerspec disarmed{};
        timerfd_settime(timerFd_, 0, &disarmed, nullptr);
        return;
    }
#endif
    fallback_.stop();
}

qint64 TickTimer::ArmedNanoseconds() const {
#ifdef Q_OS_LINUX
    if (timerFd_ >= 0) {
        itimerspec armed{};
        if (timerfd_gettime(timerFd_, &armed) != 0)
            return 0;
        return qint64(armed.it_interval.tv_sec) * 1000000000 + armed.it_interval.tv_nsec;
    }
#endif
    return fallback_.isActive() ? qint64(interval_) * 1000000 : 0;
}

void TickTimer::timerEvent(QTimerEvent* event) {
    if (event->timerId() == TimerFdExpiryId || event->timerId() == fallback_.timerId())
        Expired();
    else
        QObject::timerEvent(event);
}

void TickTimer::Expired() {
    if (active_)
        emit timeout();
}
