#pragma once
// The list pages as the server hands them out, and the same lists as JSON:
// each level and period rendered once per change of its entries, not once
// per request. A store or removal through this process's Storage makes the
// next request read the entries again; other instances on the same
// PostgreSQL (and the maker's tools) are seen by reading them again at most
// once every CheckEvery, which also moves a period on at its midnight. Safe
// to use from many threads at once: a list is read by one thread at a time,
// however many requests want it read.

#include "common/Levels.h"
#include "server/Periods.h"
#include "server/Storage.h"
#include "server/Texts.h"

#include <QByteArray>
#include <QList>
#include <QTimeZone>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace HighscoreServer {

class ListPages {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds CheckEvery{1000};

    // Periods and dates by the calendar of `zone`.
    // The entries `listed` only.
    explicit ListPages(Storage& storage,
                       const QTimeZone& zone = QTimeZone(QByteArray(DefaultTimeZone)),
                       Listed listed = Listed::Verified);

    enum class Format { Html, Json };
    // The page of `level` (FirstLevel to LastLevel, as ListedLevel gives it)
    // and `period`, as HTML in `language` or as JSON (which has no texts); when the database does
    // not answer, the page read last, or none when there is none yet. May read the database; while
    // another thread reads this list, waits for that read instead (or takes the page as it was,
    // when only time has passed since the last).
    std::optional<QByteArray> Page(int level, Period period = Period::All,
                                   Format format = Format::Html,
                                   Language language = Language::German);
    // The page as it is, when nothing this process knows of has changed its
    // entries since; none when Page() is needed. `due` says whether it is
    // time to read the entries again (for others' changes, and a period's
    // midnight): it is told to one caller until that read has had its
    // chance, and that caller should call Page(), while the page as it is
    // goes to the others meanwhile. Never touches the database.
    std::optional<QByteArray> Fresh(int level, bool& due, Period period = Period::All,
                                    Format format = Format::Html,
                                    Language language = Language::German);
    // How many lists were rendered so far.
    quint64 Renders() const { return renders_.load(); }
    // How many times entries were asked of the database so far.
    quint64 Reads() const { return reads_.load(); }

private:
    struct Cached {
        std::mutex mutex;
        bool valid = false;
        bool checking = false;  // a thread reads the entries now
        quint64 readsBegun = 0; // reads of this list begun, and ended
        quint64 readsEnded = 0;
        quint64 readingFrom = 0; // the changes the read under way sees at least
        std::condition_variable readEnded;
        quint64 changes = 0; // the Storage's count of changes it was read at
        Clock::time_point checkedAt;
        Clock::time_point dueToldAt; // when Fresh() last told a caller to read
        QList<Entry> entries;
        std::vector<bool> marked;                       // which entries were marked new
        std::array<QByteArray, Languages.size()> pages; // by language
        QByteArray json;
        const QByteArray& In(Format format, Language language) const {
            return format == Format::Json ? json : pages[static_cast<size_t>(language)];
        }
    };
    // The cache of `level` and `period`; none for a level there is not.
    Cached* CacheOf(int level, Period period);

    Storage& storage_;
    const QTimeZone zone_;
    const Listed listed_;
    // By level, then by period.
    std::array<std::array<Cached, Periods.size()>, Levels::All.size()> lists_;
    std::atomic<quint64> renders_{0};
    std::atomic<quint64> reads_{0};
};

} // namespace HighscoreServer
