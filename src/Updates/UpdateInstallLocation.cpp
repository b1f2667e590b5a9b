/*
 * Works out the install folder from the program's path and decides whether an update may replace
 * it. The decision goes from paths to ownership to content: the marker is read only once the
 * folder is known to be the user's own, reached without links and holding the program. The order
 * also picks the reason given, since the first failed test decides it. The result is computed
 * afresh from the disk on each call.
 */
#include "Updates/UpdateInstallLocation.h"

#include "Updates/InstallMarker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {

bool below(const QString& path, const QString& folder)
{
    // The added slash keeps a sibling out: "/home/ab/x" begins with "/home/a" but is not below it.
    return !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/'));
}

bool atOrBelow(const QString& path, const QString& folder)
{
    return !folder.isEmpty() && (path == folder || below(path, folder));
}

bool ownedAndWritable(const QFileInfo& info)
{
    return info.isDir() && info.isWritable() && info.ownerId() == ::getuid();
}

QString cleanAbsolute(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

UpdateInstallLocation UpdateInstallLocation::running()
{
    QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (downloads.isEmpty())
        downloads = QDir::homePath();
    return forProgram(QCoreApplication::applicationFilePath(), QDir::homePath(), downloads);
}

UpdateInstallLocation UpdateInstallLocation::forProgram(const QString& program, const QString& home,
                                                        const QString& downloads)
{
    QDir folder = QFileInfo(program).absoluteDir();
    // "/home/a/app/bin/run" gives the prefix "/home/a/app", while "/home/a/app/run" gives the same
    // without the step up.
    if (folder.dirName() == QLatin1String("bin"))
        folder.cdUp();
    return {folder.absolutePath(), program, home, downloads};
}

QString UpdateInstallLocation::programInPrefix() const
{
    const QString prefixPath = QFileInfo(prefix).canonicalFilePath();
    const QString programPath = QFileInfo(program).canonicalFilePath();
    // canonicalFilePath is empty for a path that doesn't exist, so a missing program or prefix
    // ends here as well.
    if (!below(programPath, prefixPath))
        return {};
    return QDir(prefixPath).relativeFilePath(programPath);
}

UpdateInstallLocation::Replacement UpdateInstallLocation::replacement() const
{
    const QString canonical = QFileInfo(prefix).canonicalFilePath();
    const QString absolute = cleanAbsolute(prefix);
    const QString homePath = QFileInfo(home).canonicalFilePath();
    // Either view of the path is enough to count as in the home folder. A link there to "/opt/app"
    // passes by its written path, then fails the next test because the two paths differ, and so is
    // reported as notOwnArchive.
    if (!atOrBelow(canonical, homePath) && !atOrBelow(absolute, cleanAbsolute(home)))
        return Replacement::packageManager;
    // A link to an install, or a folder that only a link puts below the home folder, is not the install.
    if (canonical.isEmpty() || canonical != absolute || !below(canonical, homePath))
        return Replacement::notOwnArchive;
    if (!ownedAndWritable(QFileInfo(canonical)) || !ownedAndWritable(QFileInfo(QFileInfo(canonical).path())))
        return Replacement::packageManager;
    if (programInPrefix().isEmpty())
        return Replacement::notOwnArchive;
    const std::optional<InstallMarker> marker = InstallMarker::read(canonical);
    // A listed entry may be missing; one unlisted entry is enough to refuse.
    if (!marker || !marker->covers(canonical))
        return Replacement::notOwnArchive;
    return Replacement::allowed;
}
