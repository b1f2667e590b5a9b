/*
 * Keeps the recovery record in one file, with failures returned as values. Each function that
 * takes a path first refuses a relative one, which would depend on the working folder. Loading
 * reads and decodes the file, and on failure renames it so that its place is free for the next
 * save. Saving goes through a temporary file that replaces the old record only on commit.
 */
#include "App/SessionStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

AppError fileError(const QFileDevice& file)
{
    return AppError::platform(file.errorString(), file.error());
}

// A file, a dangling link or anything else that sits at the path.
bool occupied(const QString& path)
{
    // exists() follows a link and is false when its target is gone; isSymLink() catches that case.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Returns the error for a path that is not absolute and nothing for a good one, so a value here
// means stop.
std::optional<AppError> relativePath(const QString& path)
{
    if (QDir::isAbsolutePath(path))
        return std::nullopt;
    return AppError::message(QStringLiteral("The light recovery location \"%1\" is not a full path.").arg(path));
}

Result<RecoveryRecord> read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fileError(file);
    const QByteArray bytes = file.readAll();
    // readAll() has no failure result of its own, so the error state is asked separately;
    // otherwise a read cut short would be reported as bad JSON.
    if (file.error() != QFileDevice::NoError)
        return fileError(file);
    return RecoveryRecord::fromJson(bytes);
}

// Moves the file to the first free name beside it; the new path, or the reason it stayed.
Result<QString> setAside(const QString& path)
{
    const QString base = path + QLatin1String(SessionStore::unreadableSuffix);
    // For recovery.json the names tried are recovery.json.unreadable, then
    // recovery.json.unreadable-2 and so on up to -100.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const QString target = attempt == 1 ? base : base + QLatin1Char('-') + QString::number(attempt);
        if (occupied(target))
            continue;
        QFile file(path);
        // QFile::rename() does not overwrite, so a target that appeared after the test above is
        // kept. A failed rename ends the search instead of trying the next name.
        if (!file.rename(target))
            return fileError(file);
        return target;
    }
    return AppError::message(QStringLiteral("Every name for keeping it is taken."));
}

} // namespace

QString SessionStore::dataLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

Result<QString> SessionStore::recoveryURL(const QString& dataLocation)
{
    if (dataLocation.isEmpty())
        return AppError::message(QStringLiteral("There is no folder for application data. Set HOME or XDG_DATA_HOME."));
    if (auto relative = relativePath(dataLocation))
        return *relative;
    return QDir::cleanPath(dataLocation + QLatin1Char('/') + QLatin1String(folderName) + QLatin1Char('/') +
                           QLatin1String(fileName));
}

SessionStore::Loaded SessionStore::load(const QString& path)
{
    if (auto relative = relativePath(path))
        return Loaded{{}, *relative, {}};
    if (!occupied(path))
        return {};
    Result<RecoveryRecord> record = read(path);
    if (record)
        return Loaded{std::move(record).value(), {}, {}};

    Result<QString> moved = setAside(path);
    if (moved)
        return Loaded{{}, record.error(), moved.value()};
    // The file is still at `path` here, so `setAside` stays empty and the message carries both
    // reasons.
    return Loaded{
        {},
        AppError::message(record.error().description() +
                          QStringLiteral(" It could not be moved aside: %1").arg(moved.error().description())),
        {}};
}

Result<void> SessionStore::save(const RecoveryRecord& record, const QString& path)
{
    if (auto relative = relativePath(path))
        return *relative;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return AppError::message(QStringLiteral("The folder \"%1\" could not be created.").arg(folder));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fileError(file);
    const QByteArray bytes = record.toJson();
    if (file.write(bytes) != bytes.size()) {
        // The error is taken before cancelWriting(), which sets one of its own.
        const AppError error = fileError(file);
        file.cancelWriting();
        return error;
    }
    // Until commit() succeeds, an earlier record at `path` stays as it was.
    if (!file.commit())
        return fileError(file);
    return {};
}

Result<void> SessionStore::clear(const QString& path)
{
    if (auto relative = relativePath(path))
        return *relative;
    // A dangling link counts as present, so it is removed too.
    if (!occupied(path))
        return {};
    QFile file(path);
    if (!file.remove())
        return fileError(file);
    return {};
}
