/*
 * Reads the list of an install's top-level entries and compares it with what a folder really
 * holds. Reading has two stages: the file is loaded under a size limit, then its text is parsed
 * into a set of names. The folder's own entries are collected into a second set, and the
 * comparisons work on those two. A failure at any stage gives an absent result, which the
 * comparisons turn into false.
 */
#include "Updates/InstallMarker.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

std::optional<InstallMarker> InstallMarker::read(const QString& folder)
{
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(QLatin1String(fileName)));
    // No following a link, and no waiting on a pipe that stands in its place.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray text;
    bool whole = false;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= maximumSize) {
        // One byte of room beyond the limit shows a file that grew after fstat: at 65,537 bytes
        // the buffer is full before any read returns 0, so `whole` stays false. A file of exactly
        // 65,536 bytes still gets its final read and passes.
        text.resize(maximumSize + 1);
        qsizetype filled = 0;
        while (filled < text.size()) {
            const ssize_t got = ::read(fd, text.data() + filled, size_t(text.size() - filled));
            if (got < 0 && errno == EINTR)
                continue;
            whole = got == 0;
            if (got <= 0)
                break;
            filled += got;
        }
        text.truncate(filled);
    }
    ::close(fd);
    if (!whole || text.isEmpty())
        return std::nullopt;
    return parse(text);
}

std::optional<InstallMarker> InstallMarker::parse(const QByteArray& text)
{
    // A byte-order mark is kept, so the first line is not the exact one.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString decoded = utf8.decode(text);
    if (utf8.hasError())
        return std::nullopt;
    const QStringList lines = decoded.split(QLatin1Char('\n'));
    // The comparison is exact, so with CRLF line ends the first line keeps its "\r" and is
    // refused.
    if (lines.constFirst() != QLatin1String(firstLine))
        return std::nullopt;
    InstallMarker marker;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& name = lines[i];
        if (name.isEmpty())
            continue;
        if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')) ||
            name.contains(QChar(0)))
            return std::nullopt;
        marker.entries.insert(name);
    }
    return marker;
}

std::optional<QSet<QString>> InstallMarker::entriesOf(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // On success the stream owns the descriptor and closedir closes it; only after a failure must
    // it be closed here.
    DIR* const listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return std::nullopt;
    }
    QSet<QString> names;
    bool readable = true;
    for (;;) {
        // readdir returns null both at the end and on an error; only errno, cleared before each
        // call, tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (!entry) {
            readable = errno == 0;
            break;
        }
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..")
            continue;
        const QString name = QFile::decodeName(raw);
        // A name that doesn't survive decoding and encoding again could be mistaken for another,
        // so the whole listing is given up.
        if (QFile::encodeName(name) != raw) {
            readable = false;
            break;
        }
        names.insert(name);
    }
    ::closedir(listing);
    if (!readable)
        return std::nullopt;
    return names;
}

bool InstallMarker::covers(const QString& folder) const
{
    const std::optional<QSet<QString>> held = entriesOf(folder);
    // A subset test: with a, b and c listed, a folder holding a and b is covered but not listed
    // exactly, and one that also holds d is neither.
    return held && entries.contains(*held);
}

bool InstallMarker::listsExactly(const QString& folder) const
{
    const std::optional<QSet<QString>> held = entriesOf(folder);
    return held && entries == *held;
}
