#pragma once

#include <QSet>
#include <QString>

#include <optional>

// The list a self-contained install carries at its top level: a regular file ".glowmill-install" whose
// first line is "Glowmill install" and whose other non-empty lines each name one top-level entry of the
// install, the list itself included. Only the archive build writes it, so a folder without it (or with
// anything it doesn't list) is not ours to replace.
struct InstallMarker {
    static constexpr const char* fileName = ".glowmill-install";
    static constexpr const char* firstLine = "Glowmill install";
    // Far more than any install lists; a larger file is not a marker.
    static constexpr qint64 maximumSize = 64 * 1024;

    QSet<QString> entries;

    // The marker at the top of `folder`; absent when it is missing, a symlink, not a regular file, too
    // large, not UTF-8, has another first line, or lists a name that is not a single entry of a folder.
    static std::optional<InstallMarker> read(const QString& folder);
    static std::optional<InstallMarker> parse(const QByteArray& text);

    // Every entry at the top of `folder`, hidden ones, broken links and special files included; absent
    // when the folder can't be read or holds a name that is not UTF-8, which no marker can list.
    static std::optional<QSet<QString>> entriesOf(const QString& folder);

    // `folder` holds nothing the marker does not list.
    bool covers(const QString& folder) const;
    // `folder` holds exactly what the marker lists.
    bool listsExactly(const QString& folder) const;
};
