/*
 * Runs one moderation, listing or backup tool as the command line asks. Asked() tells whether
 * there is a tool to run, and Run() picks it and hands it the parsed options. The tools work
 * through Storage, through Moderation under the operating system user's name, or, for a backup, on
 * the database address. None of them prints: each returns an Outcome, with exit code 0 and text
 * for stdout, or Refused and a reason.
 */
#include "server/MakerTools.h"

#include "server/Backup.h"
#include "server/Moderation.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <limits>

namespace HighscoreServer::MakerTools {

namespace {
constexpr int Refused = 2; // as for a start that fails

// Leaves `out` empty, so a failed tool has nothing for stdout.
Outcome Failure(const QString& reason) {
    return {Refused, QString(), reason};
}

// The common answer to an empty optional from Storage or Moderation; an empty list is not a
// failure and gives empty output.
Outcome NoAnswer() {
    return Failure(QStringLiteral("the database does not answer"));
}

// An id as --list shows it; 0 when `text` is none.
qint64 IdOf(const QString& text) {
    // Text that is no number, "0" and "-3" all end as 0, so a caller has one value to test for.
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    return ok && id > 0 ? id : 0;
}

QString Shown(const QDateTime& at) {
    return at.toUTC().toString(Qt::ISODate);
}

// A reason as the audit keeps it: one line.
QString ReasonOf(const QCommandLineParser& options) {
    return options.value(QStringLiteral("reason")).simplified();
}

// Prints tab-separated lines in one of two shapes: hidden entries carry their level and the
// reason, listed ones do not, as their level was asked for.
Outcome List(const QCommandLineParser& options, Storage& storage) {
    // "--list --hidden" gives "--hidden" to --list as its value.
    const QString value = options.value(QStringLiteral("list"));
    const bool hidden =
        options.isSet(QStringLiteral("hidden")) || value == QLatin1String("--hidden");
    // Stays 0 only for "--list --hidden", which the help text describes as every level. "--list 3
    // --hidden" gives level 3 and the hidden entries. Since 0 comes with `hidden` set,
    // storage.Best() below gets a checked level.
    int level = 0;
    if (value != QLatin1String("--hidden")) {
        bool ok = false;
        level = value.toInt(&ok);
        if (!ok || level < FirstLevel || level > LastLevel)
            return Failure(QStringLiteral("--list takes a level from %1 to %2, not \"%3\"")
                               .arg(FirstLevel)
                               .arg(LastLevel)
                               .arg(value));
    }
    Outcome outcome;
    if (hidden) {
        const auto entries = Moderation(storage, OperatingSystemUser()).Hidden(level);
        if (!entries)
            return NoAnswer();
        // The texts go in last and in a single arg() call, so a name such as "%1" is not taken for
        // a place marker.
        for (const HiddenEntry& found : *entries)
            outcome.out += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\n")
                               .arg(found.entry.id)
                               .arg(found.entry.submission.level)
                               .arg(found.entry.submission.score)
                               .arg(Shown(found.entry.submittedAt), found.entry.submission.name,
                                    found.entry.submission.community, found.reason);
        return outcome;
    }
    // As the list page shows them, or with --all every entry; an unverified
    // one is marked at the end of its line.
    const bool all = options.isSet(QStringLiteral("all")) ||
                     options.value(QStringLiteral("unverified")) == QLatin1String("show");
    // No limit of ListLength here, so entries too low for the page can be found too. The null date
    // means no start, as for the all-time page.
    const auto entries = storage.Best(level, std::numeric_limits<int>::max(), QDateTime(),
                                      all ? Listed::All : Listed::Verified);
    if (!entries)
        return NoAnswer();
    // The marker brings its own tab: a verified entry has five fields, an unverified one six.
    for (const Entry& entry : *entries)
        outcome.out +=
            QStringLiteral("%1\t%2\t%3\t%4\t%5%6\n")
                .arg(entry.id)
                .arg(entry.submission.score)
                .arg(Shown(entry.submittedAt), entry.submission.name, entry.submission.community,
                     entry.verified ? QString() : QStringLiteral("\tungeprüft"));
    return outcome;
}

// --hide, --unhide and --remove: one entry by its id.
Outcome OnOneEntry(const QCommandLineParser& options, Storage& storage, const QString& tool) {
    // `tool` is the option's name without its dashes; it is the key to the value and part of the
    // messages.
    const QString text = options.value(tool);
    const qint64 id = IdOf(text);
    if (id == 0)
        return Failure(QStringLiteral("--%1 takes the id of an entry, as --list shows it, not "
                                      "\"%2\"")
                           .arg(tool, text));
    Moderation moderation(storage, OperatingSystemUser());
    const QString reason = ReasonOf(options);
    // Three results: none when the database does not answer, false when there is no such entry,
    // true when it is done.
    std::optional<bool> done;
    QString did;
    if (tool == QLatin1String("hide")) {
        // A reason of blanks only counts as missing, as ReasonOf() has already reduced it to
        // nothing. Only hiding insists on one; removal passes on what it has.
        if (reason.isEmpty())
            return Failure(QStringLiteral("--hide needs a --reason, for the audit"));
        done = moderation.Hide(id, reason);
        did = QStringLiteral("hidden");
    } else if (tool == QLatin1String("unhide")) {
        done = moderation.Unhide(id);
        did = QStringLiteral("listed again");
    } else {
        // Any name but the two above ends here, so a tool added to the loop in Run() needs a
        // branch of its own, or it would remove the entry.
        done = moderation.Remove(id, reason);
        did = QStringLiteral("removed");
    }
    if (!done)
        return NoAnswer();
    if (!*done)
        return Failure(tool == QLatin1String("unhide")
                           ? QStringLiteral("there is no hidden entry %1").arg(id)
                           : QStringLiteral("there is no entry %1").arg(id));
    return {0, QStringLiteral("entry %1 %2\n").arg(id).arg(did), QString()};
}

// Finding nothing to erase is a success: it prints "0 entries erased" with exit code 0.
Outcome EraseName(const QCommandLineParser& options, Storage& storage) {
    const QString name = options.value(QStringLiteral("erase-name"));
    // An option not given differs from one given empty: without it the community does not matter,
    // while an empty text is passed on as the community to match.
    const std::optional<QString> community =
        options.isSet(QStringLiteral("community"))
            ? std::optional<QString>(options.value(QStringLiteral("community")))
            : std::nullopt;
    const auto erased =
        Moderation(storage, OperatingSystemUser()).EraseName(name, community, ReasonOf(options));
    if (!erased)
        return NoAnswer();
    return {0, QStringLiteral("%1 entries erased\n").arg(*erased), QString()};
}

// A step that concerns no single entry has "-" in the entry column; the number of entries it
// touched follows in the next one.
Outcome Audit(Storage& storage) {
    const auto records = Moderation(storage, OperatingSystemUser()).Audit();
    if (!records)
        return NoAnswer();
    Outcome outcome;
    for (const AuditRecord& record : *records)
        outcome.out +=
            QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\n")
                .arg(record.id)
                .arg(Shown(record.at), record.action,
                     record.entry > 0 ? QString::number(record.entry) : QStringLiteral("-"))
                .arg(record.entries)
                .arg(record.user, record.reason);
    return outcome;
}

// The copies --keep looks after: the program's own names, oldest first.
QStringList CopiesIn(const QDir& folder) {
    return folder.entryList({QStringLiteral("highscore-*.sqlite")}, QDir::Files, QDir::Name);
}

// Without --keep the target is the file to write; with it, a folder that gets a newly named copy
// and then loses its oldest ones.
Outcome BackUp(const QCommandLineParser& options, const DatabaseAddress& address) {
    const QString target = options.value(QStringLiteral("backup"));
    if (!options.isSet(QStringLiteral("keep"))) {
        // Qualified because the BackUp() of this namespace hides the outer one.
        const QString problem = HighscoreServer::BackUp(address, target);
        if (!problem.isEmpty())
            return Failure(problem);
        return {0, QStringLiteral("backed up to %1\n").arg(target), QString()};
    }
    bool ok = false;
    const int keep = options.value(QStringLiteral("keep")).toInt(&ok);
    // Checked before anything is written, so a bad number leaves the folder as it was. At least 1,
    // or the loop below would delete the copy just made.
    if (!ok || keep < 1 || keep > 10000)
        return Failure(QStringLiteral("--keep takes a number of copies from 1 to 10000"));
    const QDir folder(target);
    if (!folder.exists())
        return Failure(QStringLiteral("there is no folder %1 for the copies").arg(target));
    // Names that sort as they were made.
    const QString name =
        QStringLiteral("highscore-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss.zzz")) +
        QStringLiteral("Z.sqlite");
    // The time in the name is UTC with fields of fixed width, so sorting by name is sorting by
    // time, also when local clocks change. It has hyphens where a colon would not be allowed on
    // Windows.
    const QString file = folder.filePath(name);
    // The new copy comes first: when it fails, the tool returns here and no old copy is lost.
    const QString problem = HighscoreServer::BackUp(address, file);
    if (!problem.isEmpty())
        return Failure(problem);
    Outcome outcome{0, QStringLiteral("backed up to %1\n").arg(file), QString()};
    QStringList copies = CopiesIn(folder);
    // The list includes the new copy. With --keep 3 and five copies, the two oldest go.
    while (copies.size() > keep) {
        // Taken off the list whether or not the file can be removed, so the loop ends; only files
        // really removed are reported.
        const QString old = folder.filePath(copies.takeFirst());
        if (QFile::remove(old))
            outcome.out += QStringLiteral("removed %1\n").arg(old);
    }
    return outcome;
}
} // namespace

// Asked(), Run() and the tools look these names up as plain strings, so a renamed option must be
// changed there too. An option with a third text takes a value, the others are mere switches.
QList<QCommandLineOption> Options() {
    return {
        {QStringLiteral("list"),
         QStringLiteral("Print the entries of a level with their ids; with --hidden the hidden "
                        "entries (of every level, as --list --hidden)."),
         QStringLiteral("LEVEL")},
        {QStringLiteral("hidden"), QStringLiteral("With --list: the hidden entries.")},
        {QStringLiteral("all"),
         QStringLiteral("With --list: the unverified entries too, marked \"ungeprüft\".")},
        {QStringLiteral("hide"),
         QStringLiteral("Keep an entry, but on no list, until --unhide (needs --reason)."),
         QStringLiteral("ID")},
        {QStringLiteral("unhide"), QStringLiteral("List a hidden entry again."),
         QStringLiteral("ID")},
        {QStringLiteral("remove"), QStringLiteral("Delete one entry for good."),
         QStringLiteral("ID")},
        {QStringLiteral("erase-name"),
         QStringLiteral("Delete every entry of exactly this name (with --community: and this "
                        "community)."),
         QStringLiteral("NAME")},
        {QStringLiteral("community"), QStringLiteral("With --erase-name: only of this community."),
         QStringLiteral("TEXT")},
        {QStringLiteral("reason"),
         QStringLiteral("Why, for the audit (--hide, --remove, --erase-name)."),
         QStringLiteral("TEXT")},
        {QStringLiteral("audit"), QStringLiteral("Print every moderation step, oldest first.")},
        {QStringLiteral("backup"),
         QStringLiteral("Write a copy of the SQLite database to FILE, which must not exist; "
                        "with --keep, into the folder FILE, keeping the newest N copies."),
         QStringLiteral("FILE")},
        {QStringLiteral("keep"), QStringLiteral("With --backup: copies to keep in its folder."),
         QStringLiteral("N")},
    };
}

// Options that only refine a tool, such as --reason or --keep, do not count: alone they ask for
// nothing.
bool Asked(const QCommandLineParser& options) {
    for (const char* tool : {"list", "hide", "unhide", "remove", "erase-name", "audit", "backup"})
        if (options.isSet(QLatin1String(tool)))
            return true;
    return false;
}

// Runs one tool even when several are given, the first in the order below: "--hide 5 --remove 7"
// only hides 5. The audit is what remains, so call this only when Asked() is true.
Outcome Run(const QCommandLineParser& options, Storage& storage, const DatabaseAddress& address) {
    if (options.isSet(QStringLiteral("backup")))
        return BackUp(options, address);
    if (options.isSet(QStringLiteral("list")))
        return List(options, storage);
    for (const char* tool : {"hide", "unhide", "remove"})
        if (options.isSet(QLatin1String(tool)))
            return OnOneEntry(options, storage, QLatin1String(tool));
    if (options.isSet(QStringLiteral("erase-name")))
        return EraseName(options, storage);
    return Audit(storage);
}

} // namespace HighscoreServer::MakerTools
