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

std::optional<QByteArray> ListPages::Fresh(int level, bool& due, Period period, Format format) {
    due = false;
    Cached* cached = CacheOf(level, period);
    if (!cached)
        return std::nullopt;
    const quint64 changes = storage_.KnownChanges();
    const Clock::time_point now = Clock::now();
    const std::lock_guard<std::mutex> lock(cached->mutex);
    if (!cached->valid || cached->changes != changes)
        return std::nullopt;
    due = !cached->checking && now - cached->checkedAt >= CheckEvery;
    return cached->In(format);
}

std::optional<QByteArray> ListPages::Page(int level, Period period, Format format) {
    Cached* found = CacheOf(level, period);
    if (!found)
        return std::nullopt;
    Cached& cached = *found;
    const quint64 changes = storage_.Changes();
    const Clock::time_point now = Clock::now();
    std::unique_lock<std::mutex> lock(cached.mutex);
    // While one thread reads the entries again only because time passed,
    // the others hand out the page as it was.
    if (cached.valid && cached.changes == changes &&
        (cached.checking || now - cached.checkedAt < CheckEvery))
        return cached.In(format);
    cached.checking = true;
    lock.unlock();
    const QDateTime nowUtc = QDateTime::currentDateTimeUtc();
    const auto best = storage_.Best(
        level, ListLength, period == Period::All ? QDateTime() : PeriodStart(period, nowUtc, zone_),
        listed_);
    lock.lock();
    cached.checking = false;
    // While the database does not answer, the page read last is handed out,
    // and read again at most once every CheckEvery.
    if (!best) {
        if (!cached.valid)
            return std::nullopt;
        cached.checkedAt = now;
        return cached.In(format);
    }
    std::vector<bool> marked;
    marked.reserve(static_cast<size_t>(best->size()));
    for (const Entry& entry : *best)
        marked.push_back(IsNew(entry, nowUtc));
    // A thread that read before a later change does not put back the older list.
    if (cached.valid && changes < cached.changes)
        return format == Format::Json ? ListJson(level, period, *best, zone_)
                                      : ListPage(level, *best, nowUtc, period, zone_);
    if (!cached.valid || !Same(cached.entries, *best) || cached.marked != marked) {
        cached.page = ListPage(level, *best, nowUtc, period, zone_);
        cached.json = ListJson(level, period, *best, zone_);
        cached.entries = *best;
        cached.marked = std::move(marked);
        ++renders_;
    }
    cached.valid = true;
    cached.changes = changes;
    cached.checkedAt = now;
    return cached.In(format);
}

} // namespace HighscoreServer
