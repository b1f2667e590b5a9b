#include "Updates/UpdateInstallLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {

bool below(const QString& path, const QString& folder)
{
    return !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/'));
}

bool ownedAndWritable(const QFileInfo& info)
{
    return info.isDir() && info.isWritable() && info.ownerId() == ::getuid();
}

} // namespace

UpdateInstallLocation UpdateInstallLocation::running()
{
    UpdateInstallLocation location;
    location.program = QCoreApplication::applicationFilePath();
    QDir folder = QFileInfo(location.program).absoluteDir();
    if (folder.dirName() == QLatin1String("bin"))
        folder.cdUp();
    location.prefix = folder.absolutePath();
    location.home = QDir::homePath();
    location.downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (location.downloads.isEmpty())
        location.downloads = location.home;
    return location;
}

QString UpdateInstallLocation::programInPrefix() const
{
    const QString prefixPath = QFileInfo(prefix).canonicalFilePath();
    const QString programPath = QFileInfo(program).canonicalFilePath();
    if (!below(programPath, prefixPath))
        return {};
    return QDir(prefixPath).relativeFilePath(programPath);
}

bool UpdateInstallLocation::userReplaceable() const
{
    const QFileInfo prefixInfo(prefix);
    const QString prefixPath = prefixInfo.canonicalFilePath();
    const QString homePath = QFileInfo(home).canonicalFilePath();
    if (prefixPath.isEmpty() || !below(prefixPath, homePath) || programInPrefix().isEmpty())
        return false;
    return ownedAndWritable(QFileInfo(prefixPath)) && ownedAndWritable(QFileInfo(QFileInfo(prefixPath).path()));
}
