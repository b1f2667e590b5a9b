#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Runs the project's packaging commands as a person runs them, on the test build tree and in
// temporary folders of the test's own.
struct CommandResult {
    int exitCode = -1;
    QByteArray output; // stdout and stderr together
};

// Waits `timeoutMs` for the command to end, then kills it.
CommandResult runCommand(const QString& program, const QStringList& arguments,
                         const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                         int timeoutMs = 180000);

// scripts/tarball --from the test build tree into `out`, with `extra` arguments; the tarball's path,
// empty (and the test failed) when it could not be made.
QString makeTarball(const QString& out, const QStringList& extra = {});

// An environment whose home is `home`, with the desktop's data folder at `dataHome`.
QProcessEnvironment homeEnvironment(const QString& home, const QString& dataHome);

// Every file, link and folder below `folder`, as relative paths, sorted; links are not followed.
QStringList entriesBelow(const QString& folder);
