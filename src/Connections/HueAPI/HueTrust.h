#pragma once

#include "Connections/Result.h"

#include <QByteArrayView>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>

#include <optional>

// Decides whether an HTTPS peer is a Hue Bridge. Its chain must end in one of the Hue roots (the only
// anchors: the system's store is never consulted) and its leaf must name a Bridge ID, the expected one
// when the caller knows it. The host name is not checked: a Bridge is reached by address and its
// certificate names only its ID.
//
// Qt verifies the chain during the handshake and reports what it found as QSslErrors; `verdict`
// judges those together with the leaf, so the client can refuse the peer before any request goes out.
class HueTrust {
public:
    // `expectedID` is kept in lower case; absent accepts any Bridge ID. Fails with "Hue certificates
    // could not be loaded." when `roots` is empty.
    static Result<HueTrust> create(QString host, std::optional<QString> expectedID, QList<QSslCertificate> roots);

    // The Hue Bridge roots shipped as the resource "HueRoots.pem".
    static Result<QList<QSslCertificate>> bundledRoots();

    // The certificates of a PEM text, in file order. Damaged blocks are skipped; never fails.
    static QList<QSslCertificate> certificates(QByteArrayView pem);

    // The Bridge ID a leaf certificate names: its subject common name when that is exactly 16 hex
    // digits, in lower case.
    static std::optional<QString> bridgeID(const QSslCertificate& leaf);

    // The peer's Bridge ID (lower case) when `chain` (leaf first) may be trusted given the errors Qt's
    // verification reported for it, else the refusal. The identity is judged before the chain, so a
    // device that is no Bridge is told apart from a Bridge with a bad certificate.
    Result<QString> verdict(const QList<QSslCertificate>& chain, const QList<QSslError>& errors) const;

    // The errors of a passing verdict that the handshake must ignore: the host name mismatches only.
    static QList<QSslError> ignorableErrors(const QList<QSslError>& errors);

    // TLS settings for every request: peer verified against the Hue roots alone.
    QSslConfiguration sslConfiguration() const;

    const QString& host() const { return m_host; }
    const std::optional<QString>& expectedID() const { return m_expectedID; }
    const QList<QSslCertificate>& roots() const { return m_roots; }

private:
    HueTrust(QString host, std::optional<QString> expectedID, QList<QSslCertificate> roots);

    QString m_host;
    std::optional<QString> m_expectedID;
    QList<QSslCertificate> m_roots;
};
