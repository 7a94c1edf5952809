#pragma once
// What the server counts for its operators, and the page a Prometheus
// server scrapes: counters and latency histograms kept here, cheap enough to
// move on every request from any thread; levels of the moment (queues,
// connections) read when the page is asked for.

#include <QByteArray>
#include <QString>
#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace HighscoreServer {

// Latencies in seconds, counted into fixed buckets (Prometheus' "le").
class Histogram {
public:
    static constexpr std::array<double, 12> Bounds{0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                   0.05,   0.1,   0.25,   0.5,   1,    5};
    void Observe(std::chrono::nanoseconds taken);
    // The lines of histogram `name`, without its HELP and TYPE.
    void Render(QByteArray& out, const char* name) const;

private:
    std::array<std::atomic<quint64>, Bounds.size() + 1> buckets_{}; // the last: above all
    std::atomic<quint64> count_{0};
    std::atomic<quint64> nanoseconds_{0};
};

// A counter for each combination of its labels' values, made on first use.
class LabelledCounter {
public:
    void Add(const QByteArray& labels, quint64 by = 1);
    // The lines of counter `name`, one a combination, in a stable order.
    void Render(QByteArray& out, const char* name) const;

private:
    mutable std::mutex mutex_;
    std::map<QByteArray, quint64> values_;
};

// The levels of the moment, read when the page is asked for.
struct MetricLevels {
    qint64 connectionsOpen = 0;
    qint64 submissionsStoring = 0; // handed to the database, not yet answered
    qint64 storeQueue = 0;         // waiting for a store thread (PostgreSQL)
    qint64 rateLimitClients = 0;
    qint64 databaseErrors = 0; // since start; a counter kept by the storage
    qint64 listReads = 0;      // since start; a counter kept by the list pages
};

class Metrics {
public:
    // Route names as labels: fixed, never the path a client sent.
    static QByteArray RouteOf(const QString& method, const QString& path);

    void CountRequest(const QByteArray& route, int status);
    void CountStored(bool hidden);
    // reason: "malformed", "rate_limited", "database", "stopping".
    void CountRefused(const char* reason);
    // A game's record checked, by its answer: "verified" (200), "refused"
    // (422: unreadable or not the game its score says), "receipt" (404, 410),
    // "unavailable" (503).
    void CountRecord(int status);
    void ObserveStore(std::chrono::nanoseconds taken) { store_.Observe(taken); }
    void ObservePage(std::chrono::nanoseconds taken) { page_.Observe(taken); }

    // The page in Prometheus' text format (version 0.0.4).
    QByteArray Render(const MetricLevels& levels) const;

private:
    LabelledCounter requests_;
    LabelledCounter refused_;
    LabelledCounter records_;
    std::atomic<quint64> stored_{0};
    std::atomic<quint64> storedHidden_{0};
    Histogram store_;
    Histogram page_;
};

// The content type of that page.
constexpr char MetricsContentType[] = "text/plain; version=0.0.4; charset=utf-8";

} // namespace HighscoreServer
