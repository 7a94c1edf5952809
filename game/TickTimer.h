#pragma once
// The game's tick timer. start() arms one expiry exactly one interval from
// the moment it is called, to the microsecond and never earlier, and then
// one every interval until stop(). The tick stops it on entry and starts it
// on exit, so the next tick comes one full interval after the tick finished:
// the repaint that follows a tick runs inside that interval instead of being
// added to it. (QTimer arms to whole milliseconds from the moment the event
// loop goes to sleep, which adds the repaint and the rounding to every period.)
//
// Every expiry reaches the timer as a QEvent::Timer before `timeout` is
// emitted, as with QTimer, so an event filter on the timer sees or holds it.

#include <QBasicTimer>
#include <QObject>

class QSocketNotifier;

class TickTimer final : public QObject {
    Q_OBJECT
public:
    explicit TickTimer(int intervalMilliseconds, QObject* parent = nullptr);
    ~TickTimer() override;
    TickTimer(const TickTimer&) = delete;
    TickTimer& operator=(const TickTimer&) = delete;

    // (Re)arms: the next expiry comes one interval from now.
    void start();
    void stop();
    bool isActive() const { return active_; }
    int interval() const { return interval_; }
    // The period the clock is armed with now, as the clock itself reports it
    // where it can (Linux); 0 while stopped.
    qint64 ArmedNanoseconds() const;

signals:
    void timeout();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void Expired();

    int interval_;
    bool active_ = false;
    // Linux: a timerfd on the monotonic clock, armed to the nanosecond and
    // watched by the event loop. Elsewhere, or if it cannot be made, Qt's
    // precise timer.
    int timerFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QBasicTimer fallback_;
};
