#include "App/SessionStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

AppError fileError(const QFileDevice& file)
{
    return AppError::platform(file.errorString(), file.error());
}

AppError systemError(int code)
{
    return AppError::platform(qt_error_string(code), code);
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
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

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("not a plain file");
}

// Only a regular file is ever opened: opening a named pipe would wait for a writer forever, before the
// program has an event loop to hear a quit, and opening a device can do things of its own. A link is
// followed to what it names, and that must be a regular file too.
Result<RecoveryRecord> read(const QString& path)
{
    struct stat target {};
    if (::stat(native(path).constData(), &target) != 0)
        return systemError(errno);
    if (!S_ISREG(target.st_mode))
        return AppError::message(QStringLiteral("%1 is %2, not a file.").arg(path, kindOf(target.st_mode)));

    // Non-blocking, so that a pipe put there since the check cannot hold the launch either; the check
    // of what was opened then refuses it.
    const int descriptor = ::open(native(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return systemError(errno);
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return fileError(file);
    }
    struct stat opened {};
    if (::fstat(descriptor, &opened) != 0)
        return systemError(errno);
    if (!S_ISREG(opened.st_mode) || opened.st_dev != target.st_dev || opened.st_ino != target.st_ino)
        return AppError::message(QStringLiteral("%1 changed while it was being read.").arg(path));
    const QByteArray bytes = file.readAll();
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

AppError saveFailure(const QString& path, QString why)
{
    if (!why.endsWith(QLatin1Char('.')))
        why += QLatin1Char('.');
    return AppError::message(QStringLiteral("The light-recovery record %1 couldn't be saved: %2").arg(path, why));
}

// Makes the rename itself last: without this a power cut can bring back the file as it was before.
bool syncFolder(const QString& folder)
{
    const int descriptor = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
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
        return Loaded{{}, *relative, {}, false};
    struct stat entry {};
    if (::lstat(native(path).constData(), &entry) != 0) {
        const int code = errno;
        // Nothing there, or a plain file where a folder of the path belongs: no record either way.
        if (code == ENOENT || code == ENOTDIR)
            return {};
        // The folder cannot be looked into, so a record may well be there.
        const QString folder = QFileInfo(path).absolutePath();
        return Loaded{{},
                      AppError::message(QStringLiteral("Glowmill can't read its light-recovery folder %1: %2. %3")
                                            .arg(folder, qt_error_string(code),
                                                 code == EACCES || code == EPERM
                                                     ? QStringLiteral("Fix its permissions, then start again.")
                                                     : QStringLiteral("Fix it, then start again."))),
                      {},
                      true};
    }
    Result<RecoveryRecord> record = read(path);
    if (record)
        return Loaded{std::move(record).value(), {}, {}, false};

    Result<QString> moved = setAside(path);
    if (moved)
        return Loaded{{}, record.error(), moved.value(), false};
    return Loaded{
        {},
        AppError::message(record.error().description() +
                          QStringLiteral(" It could not be moved aside: %1").arg(moved.error().description())),
        {},
        false};
}

Result<void> SessionStore::save(const RecoveryRecord& record, const QString& path)
{
    if (auto relative = relativePath(path))
        return *relative;
    const QByteArray bytes = record.toJson();
    // Never write what the next launch would set aside as unreadable.
    if (const Result<RecoveryRecord> decoded = RecoveryRecord::fromJson(bytes); !decoded)
        return saveFailure(path, decoded.error().description());
    else if (!(*decoded == record))
        return saveFailure(path, QStringLiteral("it would not read back as it was written"));

    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return AppError::message(QStringLiteral("The folder \"%1\" could not be created.").arg(folder));

    // Unbuffered, so that a full disk fails the write itself: a buffered QSaveFile (Qt 6.4) commits a
    // file cut short by a failed final write and reports success, in place of the good one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return saveFailure(path, file.errorString());
    if (file.write(bytes) != bytes.size() || file.error() != QFileDevice::NoError) {
        const QString why = file.errorString();
        file.cancelWriting();
        return saveFailure(path, why);
    }
    // On disk before it takes the old record's place; some file systems report a full disk only here.
    if (::fsync(file.handle()) != 0) {
        const int code = errno;
        file.cancelWriting();
        return saveFailure(path, qt_error_string(code));
    }
    if (!file.commit())
        return saveFailure(path, file.errorString());
    if (!syncFolder(folder))
        return saveFailure(path, qt_error_string(errno));

    // What the next launch will read is what was meant.
    QFile written(path);
    if (!written.open(QIODevice::ReadOnly))
        return saveFailure(path, written.errorString());
    if (written.readAll() != bytes)
        return saveFailure(path, QStringLiteral("what is on disk differs from what was written"));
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
