#pragma once

#include "Connections/Result.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// What an update feed says about the newest release, after its signature has been checked:
//
//   {"version": "1.2.0", "build": 45, "url": "https://.../glowmill-1.2.0.tar.gz",
//    "size": 18234567, "sha256": "<64 hex digits>"}
//
// The signature is the raw 64-byte Ed25519 signature of the manifest's exact bytes, published beside
// it with ".sig" added to its path.
struct FeedManifest {
    static constexpr qsizetype maximumManifestSize = 64 * 1024;
    static constexpr qsizetype signatureSize = 64;
    static constexpr qint64 maximumDownloadSize = 1024LL * 1024 * 1024;

    QString version;
    qint64 build = 0;
    QUrl download;
    qint64 size = 0;
    QByteArray sha256; // 32 bytes

    // The manifest when `signature` is `publicKey`'s signature of exactly `bytes`; nothing of `bytes`
    // is read before that holds. Then every field must be present and sound: a version of printable
    // text, a positive whole build, an "https" download address, a size from 1 byte to the download
    // limit, and a SHA-256 of 64 hex digits.
    static Result<FeedManifest> verified(const QByteArray& bytes, const QByteArray& signature,
                                         const QByteArray& publicKey);

    // Whether `signature` is `publicKey`'s Ed25519 signature of `message`.
    static bool signatureHolds(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey);
};
