/*
 * Counts requests, submissions and timings, and writes them in the Prometheus text format. The
 * Count and Observe methods add to running totals as things happen, and Metrics::Render() turns
 * the totals into text when asked. Figures kept elsewhere, such as open connections, come to it in
 * MetricLevels.
 */
#include "server/Metrics.h"

namespace HighscoreServer {

namespace {
// Goes before the metric's samples, once per metric, as the format wants its type ahead of the
// first value.
void Head(QByteArray& out, const char* name, const char* type, const char* help) {
    out += QByteArray("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
}

// `labels` comes ready written, as in route="list",status="200". Nothing is escaped here, so a
// label's value must hold no quote, backslash or line break.
void Line(QByteArray& out, const QByteArray& name, const QByteArray& labels,
          const QByteArray& value) {
    out += name;
    if (!labels.isEmpty())
        out += '{' + labels + '}';
    out += ' ' + value + '\n';
}

// Twelve digits, as the default of six would show a sum of 123456.789 as 123457 and hide small
// additions.
QByteArray Seconds(double seconds) {
    return QByteArray::number(seconds, 'g', 12);
}
} // namespace

// Puts a time into the first bucket whose bound it does not exceed, so one equal to a bound
// belongs to it, as "le" means. This needs ascending bounds. A time above them all ends at index
// Bounds.size(), so there is one bucket more than bounds.
void Histogram::Observe(std::chrono::nanoseconds taken) {
    const double seconds = std::chrono::duration<double>(taken).count();
    size_t bucket = 0;
    while (bucket < Bounds.size() && seconds > Bounds[bucket])
        ++bucket;
    ++buckets_[bucket];
    ++count_;
    // A negative time adds 0; cast to unsigned it would add an enormous number.
    nanoseconds_ += static_cast<quint64>(std::max<std::chrono::nanoseconds::rep>(0, taken.count()));
}

// Each bucket holds only its own times, while the format wants running totals, so they are added
// up here: buckets of 2, 3 and 1 are written as 2, 5 and 6.
void Histogram::Render(QByteArray& out, const char* name) const {
    const QByteArray bucketName = QByteArray(name) + "_bucket";
    quint64 below = 0;
    for (size_t i = 0; i < Bounds.size(); ++i) {
        below += buckets_[i];
        Line(out, bucketName, "le=\"" + Seconds(Bounds[i]) + '"', QByteArray::number(below));
    }
    below += buckets_[Bounds.size()];
    Line(out, bucketName, "le=\"+Inf\"", QByteArray::number(below));
    Line(out, QByteArray(name) + "_sum", QByteArray(),
         Seconds(static_cast<double>(nanoseconds_.load()) / 1e9));
    Line(out, QByteArray(name) + "_count", QByteArray(), QByteArray::number(count_.load()));
}

// The whole label text is the key, so the same labels in another order would count apart. A set of
// labels appears in the output only after its first Add().
void LabelledCounter::Add(const QByteArray& labels, quint64 by) {
    const std::lock_guard<std::mutex> lock(mutex_);
    values_[labels] += by;
}

void LabelledCounter::Render(QByteArray& out, const char* name) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [labels, value] : values_)
        Line(out, name, labels, QByteArray::number(value));
}

// Maps a request to one of seven fixed names, so made-up paths cannot add ever more label sets.
// `path` must come without its query, or a list request would count as "other", as a GET of the
// submit address does.
QByteArray Metrics::RouteOf(const QString& method, const QString& path) {
    const bool get = method == QLatin1String("GET") || method == QLatin1String("HEAD");
    if (method == QLatin1String("POST") && path == QLatin1String("/highscore/add_score.php"))
        return "submit";
    if (method == QLatin1String("POST") && path == QLatin1String("/highscore/add_record.php"))
        return "record";
    if (get && path == QLatin1String("/html/highscore.php"))
        return "list";
    if (get && path.startsWith(QLatin1String("/html/logo_")) &&
        path.endsWith(QLatin1String(".png")))
        return "logo";
    if (get && path == QLatin1String("/healthz"))
        return "healthz";
    if (get && path == QLatin1String("/metrics"))
        return "metrics";
    return "other";
}

void Metrics::CountRequest(const QByteArray& route, int status) {
    requests_.Add("route=\"" + route + "\",status=\"" + QByteArray::number(status) + '"');
}

// A hidden submission counts in both totals, so the hidden ones are part of those stored.
void Metrics::CountStored(bool hidden) {
    ++stored_;
    if (hidden)
        ++storedHidden_;
}

void Metrics::CountRefused(const char* reason) {
    refused_.Add(QByteArray("reason=\"") + reason + '"');
}

// A status not named here counts as "receipt", so a new kind of answer needs its own case to be
// told apart.
void Metrics::CountRecord(int status) {
    const char* outcome = status == 200   ? "verified"
                          : status == 422 ? "refused"
                          : status == 503 ? "unavailable"
                                          : "receipt";
    records_.Add(QByteArray("outcome=\"") + outcome + '"');
}

// Each total is read on its own while others may still change, so the figures are not one moment's
// snapshot.
QByteArray Metrics::Render(const MetricLevels& levels) const {
    QByteArray out;
    out.reserve(4096);
    Head(out, "morvani_requests_total", "counter", "Requests answered, by route and status.");
    requests_.Render(out, "morvani_requests_total");
    Head(out, "morvani_submissions_stored_total", "counter", "Submissions stored (answered 200).");
    Line(out, "morvani_submissions_stored_total", QByteArray(), QByteArray::number(stored_.load()));
    Head(out, "morvani_submissions_hidden_total", "counter",
         "Submissions stored hidden for review (a blocked word).");
    Line(out, "morvani_submissions_hidden_total", QByteArray(),
         QByteArray::number(storedHidden_.load()));
    Head(out, "morvani_submissions_refused_total", "counter", "Submissions refused, by reason.");
    refused_.Render(out, "morvani_submissions_refused_total");
    Head(out, "morvani_records_total", "counter",
         "Games' records checked, by outcome: verified, refused, receipt, unavailable.");
    records_.Render(out, "morvani_records_total");
    Head(out, "morvani_store_seconds", "histogram",
         "From a submission handed to the database to its commit or refusal.");
    store_.Render(out, "morvani_store_seconds");
    Head(out, "morvani_list_page_seconds", "histogram",
         "Time to have a list page (or its JSON) ready to send, cache included.");
    page_.Render(out, "morvani_list_page_seconds");
    Head(out, "morvani_list_reads_total", "counter",
         "Lists' entries read from the database (one read serves every request waiting for it).");
    // Comes from the caller but is declared a counter, so the value passed in must only ever rise.
    Line(out, "morvani_list_reads_total", QByteArray(), QByteArray::number(levels.listReads));
    Head(out, "morvani_database_errors_total", "counter", "Database errors logged.");
    Line(out, "morvani_database_errors_total", QByteArray(),
         QByteArray::number(levels.databaseErrors));
    // From here on gauges, which may fall as well as rise: each is the state the caller found.
    Head(out, "morvani_connections_open", "gauge", "HTTP connections open now.");
    Line(out, "morvani_connections_open", QByteArray(), QByteArray::number(levels.connectionsOpen));
    Head(out, "morvani_submissions_storing", "gauge",
         "Submissions handed to the database and not yet answered.");
    Line(out, "morvani_submissions_storing", QByteArray(),
         QByteArray::number(levels.submissionsStoring));
    Head(out, "morvani_store_queue", "gauge", "Submissions waiting for a store thread.");
    Line(out, "morvani_store_queue", QByteArray(), QByteArray::number(levels.storeQueue));
    Head(out, "morvani_rate_limit_clients", "gauge", "Clients in the rate limit's table.");
    Line(out, "morvani_rate_limit_clients", QByteArray(),
         QByteArray::number(levels.rateLimitClients));
    return out;
}

} // namespace HighscoreServer
