// The tick timer: the next expiry never comes before one interval after
// start(), stop() holds every expiry back, and an event filter sees each one.

#include "TestSupport.h"

#include "game/TickTimer.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <chrono>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
constexpr int Interval = 20;
constexpr qint64 IntervalNanoseconds = qint64(Interval) * 1000000;

// Swallows the timer's expiries as they arrive, counting them.
class ExpiryHolder final : public QObject {
public:
    explicit ExpiryHolder(QObject* timer) : timer_(timer) { timer_->installEventFilter(this); }
    ~ExpiryHolder() override { timer_->removeEventFilter(this); }
    int Held = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Timer)
            return false;
        ++Held;
        return true;
    }

private:
    QObject* timer_;
};
} // namespace

class TestTickTimer : public QObject {
    Q_OBJECT
private slots:
    // Restarted at the end of a slow handler, as the tick does it: each next
    // expiry comes no earlier than one interval after that restart, not one
    // interval after the expiry before.
    void nextExpiryOneIntervalAfterRestart();
    // Once started it keeps expiring, one interval apart, until stopped.
    void repeatsUntilStopped();
    // An expiry that is due but not yet handled when the timer stops never arrives.
    void stopDiscardsADueExpiry();
    // An event filter on the timer sees every expiry and can hold it back.
    void expiriesAreTimerEvents();
};

void TestTickTimer::nextExpiryOneIntervalAfterRestart() {
    TickTimer timer(Interval);
    QCOMPARE(timer.ArmedNanoseconds(), 0);
    std::vector<Clock::time_point> restarts, expiries;
    connect(&timer, &TickTimer::timeout, this, [&] {
        expiries.push_back(Clock::now());
        timer.stop();
        QThread::msleep(7); // a handler that takes a while
        if (expiries.size() < 5) {
            restarts.push_back(Clock::now());
            timer.start();
        }
    });
    restarts.push_back(Clock::now());
    timer.start();
    // The clock itself is armed with the interval, not merely told it.
    QCOMPARE(timer.ArmedNanoseconds(), IntervalNanoseconds);
    QTRY_COMPARE_WITH_TIMEOUT(expiries.size(), size_t(5), 10000);
    // Stopped by the last handler: the clock no longer wakes the process.
    QCOMPARE(timer.ArmedNanoseconds(), 0);
    for (size_t i = 0; i < expiries.size(); ++i)
        QVERIFY2(expiries[i] - restarts[i] >= std::chrono::milliseconds(Interval),
                 qPrintable(QStringLiteral("expiry %1 came early").arg(i)));
}

void TestTickTimer::repeatsUntilStopped() {
    TickTimer timer(Interval);
    int expiries = 0;
    connect(&timer, &TickTimer::timeout, this, [&] { ++expiries; });
    const auto start = Clock::now();
    timer.start();
    QTRY_VERIFY_WITH_TIMEOUT(expiries >= 3, 10000);
    QVERIFY(Clock::now() - start >= std::chrono::milliseconds(3 * Interval));
    QCOMPARE(timer.ArmedNanoseconds(), IntervalNanoseconds);
    timer.stop();
    // A stopped timer leaves the clock disarmed, not merely ignored.
    QCOMPARE(timer.ArmedNanoseconds(), 0);
    const int atStop = expiries;
    QTest::qWait(3 * Interval);
    QCOMPARE(expiries, atStop);
}

void TestTickTimer::stopDiscardsADueExpiry() {
    TickTimer timer(Interval);
    int expiries = 0;
    connect(&timer, &TickTimer::timeout, this, [&] { ++expiries; });
    timer.start();
    QThread::msleep(2 * Interval); // due now, but the event loop has not run
    timer.stop();
    QTest::qWait(3 * Interval);
    QCOMPARE(expiries, 0);
    QCOMPARE(timer.ArmedNanoseconds(), 0);
}

void TestTickTimer::expiriesAreTimerEvents() {
    TickTimer timer(Interval);
    int expiries = 0;
    connect(&timer, &TickTimer::timeout, this, [&] { ++expiries; });
    {
        ExpiryHolder holder(&timer);
        timer.start();
        QTRY_VERIFY_WITH_TIMEOUT(holder.Held >= 2, 10000);
        QCOMPARE(expiries, 0);
        QCOMPARE(timer.ArmedNanoseconds(), IntervalNanoseconds); // held, not stopped
    }
    QTRY_VERIFY_WITH_TIMEOUT(expiries >= 1, 10000);
    timer.stop();
}

MORVANI_TEST_MAIN(TestTickTimer)
#include "test_tick_timer.moc"
