#pragma once
// The list pages as the server hands them out: each rendered once per change
// of its entries, not once per request. A store or removal through this
// process's Storage makes the next request read the entries again; other
// instances on the same PostgreSQL (and --remove) are seen by reading them
// again at most once every CheckEvery. Safe to use from many threads at once.

#include "common/Levels.h"
#include "server/Storage.h"

#include <QByteArray>
#include <QList>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

namespace HighscoreServer {

class ListPages {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds CheckEvery{1000};

    explicit ListPages(Storage& storage);

    // The page of `level` (FirstLevel to LastLevel, as ListedLevel gives it);
    // when the database does not answer, the page read last, or none when
    // there is none yet. May read the database.
    std::optional<QByteArray> Page(int level);
    // The page of `level` as it is, when nothing this process knows of has
    // changed its entries since; none when Page() is needed. `due` says
    // whether it is time to read the entries again (for others' changes) and
    // no thread does so now: the page as it is may be handed out meanwhile.
    // Never touches the database.
    std::optional<QByteArray> Fresh(int level, bool& due);
    // How many pages were rendered so far.
    quint64 Renders() const { return renders_.load(); }

private:
    struct Cached {
        std::mutex mutex;
        bool valid = false;
        bool checking = false; // a thread reads the entries now
        quint64 changes = 0;   // the Storage's count of changes it was read at
        Clock::time_point checkedAt;
        QList<Entry> entries;
        std::vector<bool> marked; // which entries were marked new
        QByteArray page;
    };

    Storage& storage_;
    std::array<Cached, Levels::All.size()> levels_;
    std::atomic<quint64> renders_{0};
};

} // namespace HighscoreServer
