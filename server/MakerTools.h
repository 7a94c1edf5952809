#pragma once
// The maker's tools on the command line, beside a running server or without
// one: the list with the ids the other tools take, moderation with its
// audit, and backups. Each prints what it did on stdout.

#include "server/DatabaseAddress.h"
#include "server/Storage.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

namespace HighscoreServer::MakerTools {

// Their options, for the program's parser.
QList<QCommandLineOption> Options();

// Whether the command line asks for a tool rather than for serving.
bool Asked(const QCommandLineParser& options);

struct Outcome {
    int exitCode = 0;
    QString out;    // for stdout
    QString reason; // when it failed: one line why
};

// The tool asked for, on the database at `address` that `storage` has
// prepared (and so taken as ours).
Outcome Run(const QCommandLineParser& options, Storage& storage, const DatabaseAddress& address);

} // namespace HighscoreServer::MakerTools
