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

size_t IndexOf(Period period) {
    return static_cast<size_t>(std::find(Periods.begin(), Periods.end(), period) - Periods.begin());
}
} // namespace

ListPages::ListPages(Storage& storage, const QTimeZone& zone, Listed listed)
    : storage_(storage), zone_(zone), listed_(listed) {}

std::optional<QByteArray> ListPages::Page(int level, Period period, Format format) {
    if (level < FirstLevel || level > LastLevel)
        return std::nullopt;
    Cached& cached = lists_[static_cast<size_t>(level - FirstLevel)][IndexOf(period)];
    const auto wanted = [format](const Cached& list) {
        return format == Format::Json ? list.json : list.page;
    };
    const quint64 changes = storage_.Changes();
    const Clock::time_point now = Clock::now();
    std::unique_lock<std::mutex> lock(cached.mutex);
    // While one thread reads the entries again only because time passed,
    // the others hand out the page as it was.
    if (cached.valid && cached.changes == changes &&
        (cached.checking || now - cached.checkedAt < CheckEvery))
        return wanted(cached);
    cached.checking = true;
    lock.unlock();
    const QDateTime nowUtc = QDateTime::currentDateTimeUtc();
    const auto best = storage_.Best(
        level, ListLength, period == Period::All ? QDateTime() : PeriodStart(period, nowUtc, zone_),
        listed_);
    lock.lock();
    cached.checking = false;
    if (!best) {
        cached.valid = false;
        return std::nullopt;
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
    return wanted(cached);
}

} // namespace HighscoreServer
