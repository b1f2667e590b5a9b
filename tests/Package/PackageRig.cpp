/*
 * Starts each command through QProcess, waits for it, and hands back one exit code and one output;
 * makeTarball builds on that to run scripts/tarball. Failures come back as values, so callers
 * check the exit code or the empty path themselves.
 */
#include "PackageRig.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>

#include <gtest/gtest.h>

CommandResult runCommand(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                         int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // The wait also returns false when the program could not be started, so that ends as -1 as
    // well.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {-1, "timed out: " + process.readAll()};
    }
    // A crashed program has no meaningful exit code, so it counts as -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAll()};
}

QString makeTarball(const QString& out, const QStringList& extra)
{
    const CommandResult made = runCommand(
        QStringLiteral(GLOWMILL_SOURCE_DIR "/scripts/tarball"),
        QStringList{QStringLiteral("--from"), QStringLiteral(GLOWMILL_BUILD_DIR), QStringLiteral("--out"), out} +
            extra);
    EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
    // The name is found by listing, so `out` must hold no earlier tarball: two matches fail the
    // test and return an empty path.
    const QStringList tarballs = QDir(out).entryList({QStringLiteral("glowmill-*.tar.gz")}, QDir::Files);
    EXPECT_EQ(tarballs.size(), 1) << made.output.toStdString();
    return tarballs.size() == 1 ? QDir(out).filePath(tarballs.first()) : QString();
}

QProcessEnvironment homeEnvironment(const QString& home, const QString& dataHome)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    return environment;
}

QStringList entriesBelow(const QString& folder)
{
    QStringList entries;
    // Hidden brings in dot files such as the install marker; System brings in links whose target
    // is gone.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext())
        entries.append(base.relativeFilePath(it.next()));
    entries.sort();
    return entries;
}
