#include "server/ListPages.h"

#include "server/ListJson.h"
#include "server/ListPage.h"

#include <QDateTime>
#include <algorithm>

namespace HighscoreServer {

namespace {
bool Same(const QList<Entry>& a, const QList<Entry>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Entry& x, const Entry& y) {
        return x.id == y.id && x.submission.score == y.submission.score &&
               x.submission.name == y.submission.name &&
               x.submission.community == y.submission.community && x.submittedAt == y.submittedAt &&
               x.verified == y.verified;
    });
}
} // namespace

ListPages::ListPages(Storage& storage, const QTimeZone& zone, Listed listed)
    : storage_(storage), zone_(zone), listed_(listed) {}

ListPages::Cached* ListPages::CacheOf(int level, Period period) {
    if (level < FirstLevel || level > LastLevel)
        return nullptr;
    const auto index = std::find(Periods.begin(), Periods.end(), period) - Periods.begin();
    return &lists_[static_cast<size_t>(level - FirstLevel)][static_cast<size_t>(index)];
}

std::optional<QByteArray> ListPages::Fresh(int level, bool& due, Period period, Format format,
                                           Language language) {
    due = false;
    Cached* cached = CacheOf(level, period);
    if (!cached)
        return std::nullopt;
    const quint64 changes = storage_.KnownChanges();
    const Clock::time_point now = Clock::now();
    const std::lock_guard<std::mutex> lock(cached->mutex);
    if (!cached->valid || cached->changes != changes)
        return std::nullopt;
    // Told once: a burst of requests as the list falls due sends one of them
    // to read it, the rest get the page at once.
    due = !cached->checking && now - cached->checkedAt >= CheckEvery &&
          now - cached->dueToldAt >= CheckEvery;
    if (due)
        cached->dueToldAt = now;
    return cached->In(format, language);
}

std::optional<QByteArray> ListPages::Page(int level, Period period, Format format,
                                          Language language) {
    Cached* found = CacheOf(level, period);
    if (!found)
        return std::nullopt;
    Cached& cached = *found;
    // Every change this request knows of must show on what it gets.
    const quint64 known = storage_.KnownChanges();
    std::unique_lock<std::mutex> lock(cached.mutex);
    while (cached.checking) {
        // While one thread reads the entries again only because time passed,
        // the others hand out the page as it was.
        if (cached.valid && cached.changes >= known)
            return cached.In(format, language);
        // One read at a time: the one under way serves this request too when
        // it began after every change this request knows of; else the next.
        const quint64 awaited = cached.readsBegun;
        const bool serves = cached.readingFrom >= known;
        cached.readEnded.wait(lock, [&cached, awaited] { return cached.readsEnded >= awaited; });
        if (serves)
            return cached.valid ? std::optional<QByteArray>(cached.In(format, language))
                                : std::nullopt;
    }
    const Clock::time_point now = Clock::now();
    if (cached.valid && cached.changes >= known && now - cached.checkedAt < CheckEvery)
        return cached.In(format, language);
    cached.checking = true;
    cached.readingFrom = known;
    ++cached.readsBegun;
    lock.unlock();
    ++reads_;
    const quint64 changes = storage_.Changes();
    const QDateTime nowUtc = QDateTime::currentDateTimeUtc();
    const auto best = storage_.Best(
        level, ListLength, period == Period::All ? QDateTime() : PeriodStart(period, nowUtc, zone_),
        listed_);
    lock.lock();
    cached.checking = false;
    ++cached.readsEnded;
    cached.readEnded.notify_all();
    // While the database does not answer, the page read last is handed out,
    // and read again at most once every CheckEvery.
    cached.checkedAt = now;
    if (!best)
        return cached.valid ? std::optional<QByteArray>(cached.In(format, language)) : std::nullopt;
    std::vector<bool> marked;
    marked.reserve(static_cast<size_t>(best->size()));
    for (const Entry& entry : *best)
        marked.push_back(IsNew(entry, nowUtc));
    if (!cached.valid || !Same(cached.entries, *best) || cached.marked != marked) {
        for (const Language each : Languages)
            cached.pages[static_cast<size_t>(each)] =
                ListPage(level, *best, nowUtc, period, zone_, each);
        cached.json = ListJson(level, period, *best, zone_);
        cached.entries = *best;
        cached.marked = std::move(marked);
        ++renders_;
    }
    cached.valid = true;
    cached.changes = changes;
    return cached.In(format, language);
}

} // namespace HighscoreServer
