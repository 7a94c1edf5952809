#pragma once
// The maker's moderation of the list, each step undoable where it can be and
// each written to the audit table with who did it: hide an entry (kept, but
// on no list) and show it again, remove one for good, erase every entry of a
// name when its player asks. Works beside a running server, which sees the
// change within about a second, when it reads its lists again.

#include "server/Storage.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace HighscoreServer {

// The operating system user who runs this program, for the audit; with sudo
// also the user who called it.
QString OperatingSystemUser();

struct AuditRecord {
    qint64 id = 0;
    QDateTime at;     // UTC
    QString action;   // "hide", "unhide", "remove", "erase-name"
    qint64 entry = 0; // 0 for an action on several entries
    int entries = 1;  // how many it touched
    QString reason;
    QString user;
};

struct HiddenEntry {
    Entry entry;
    QString reason;
};

class Moderation {
public:
    Moderation(Storage& storage, QString user);

    // Whether there was such an entry; none when the database does not
    // answer. Hiding a hidden entry gives it the new reason.
    std::optional<bool> Hide(qint64 id, const QString& reason);
    // Whether there was such an entry and it was hidden.
    std::optional<bool> Unhide(qint64 id);
    std::optional<bool> Remove(qint64 id, const QString& reason);
    // Deletes every entry of exactly this name (and this community, when
    // given) in every level; how many. The audit keeps their number, not
    // the name.
    std::optional<int> EraseName(const QString& name, const std::optional<QString>& community,
                                 const QString& reason);
    // The hidden entries of `level` (0: of every level), the newest first.
    std::optional<QList<HiddenEntry>> Hidden(int level);
    // The audit, oldest first.
    std::optional<QList<AuditRecord>> Audit();

private:
    Storage& storage_;
    const QString user_;
};

} // namespace HighscoreServer
