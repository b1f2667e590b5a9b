/*
 * Judges a TLS peer by its certificates: loads the roots, builds the TLS settings that make Qt
 * verify against them, and turns Qt's findings and the leaf into a Bridge ID or a refusal. The
 * errors of a handshake made with sslConfiguration go to verdict first; only after it passes may
 * those picked by ignorableErrors be ignored. IDs are lower-cased on both sides, so comparing them
 * is plain equality.
 */
#include "Connections/HueAPI/HueTrust.h"

#include <QFile>
#include <QRegularExpression>
#include <QSslSocket>

namespace {

const QString notABridgeText = QStringLiteral("That device didn't identify itself as a Hue Bridge.");
const QString otherBridgeText = QStringLiteral("A different Hue Bridge answered at this address. Search again.");
const QString badChainPrefix = QStringLiteral("The Bridge's certificate didn't check out: ");

} // namespace

// Outside any namespace: Q_INIT_RESOURCE names a function of the global namespace.
static void initialiseHueRootsResource()
{
    Q_INIT_RESOURCE(HueRoots);
}

HueTrust::HueTrust(QString host, std::optional<QString> expectedID, QList<QSslCertificate> roots)
    : m_host(std::move(host)), m_expectedID(std::move(expectedID)), m_roots(std::move(roots))
{
    // verdict compares case-sensitively against the lower-case ID from bridgeID, so an expected ID
    // left in upper case would refuse the right Bridge.
    if (m_expectedID)
        *m_expectedID = m_expectedID->toLower();
}

Result<HueTrust> HueTrust::create(QString host, std::optional<QString> expectedID, QList<QSslCertificate> roots)
{
    // With no anchor no chain could verify, so an empty list fails here instead of as a
    // certificate refusal on each connection.
    if (roots.isEmpty())
        return AppError::message(QStringLiteral("Hue certificates could not be loaded."));
    return HueTrust(std::move(host), std::move(expectedID), std::move(roots));
}

Result<QList<QSslCertificate>> HueTrust::bundledRoots()
{
    // The resource lives in a static library: register it explicitly so the linker keeps it.
    initialiseHueRootsResource();
    QFile file(QStringLiteral(":/HueRoots.pem"));
    if (!file.exists())
        return AppError::message(QStringLiteral("Hue certificate bundle is missing."));
    if (!file.open(QIODevice::ReadOnly))
        return AppError::platform(file.errorString(), file.error());
    QList<QSslCertificate> roots = certificates(file.readAll());
    // certificates skips what it cannot read, so an empty list is the only sign of an unusable
    // bundle.
    if (roots.isEmpty())
        return AppError::message(QStringLiteral("Hue certificates could not be loaded."));
    return roots;
}

QList<QSslCertificate> HueTrust::certificates(QByteArrayView pem)
{
    static constexpr QByteArrayView begin = "-----BEGIN CERTIFICATE-----";
    static constexpr QByteArrayView end = "-----END CERTIFICATE-----";

    QList<QSslCertificate> result;
    qsizetype at = pem.indexOf(begin);
    while (at >= 0) {
        const qsizetype bodyStart = at + begin.size();
        // Each block ends at the next BEGIN at the latest, so one that lost its END line cannot
        // swallow the certificate after it.
        const qsizetype nextBegin = pem.indexOf(begin, bodyStart);
        QByteArrayView piece = pem.sliced(bodyStart, (nextBegin < 0 ? pem.size() : nextBegin) - bodyStart);
        const qsizetype close = piece.indexOf(end);
        if (close >= 0)
            piece = piece.first(close);

        QByteArray base64;
        base64.reserve(piece.size());
        for (const char c : piece) {
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v')
                base64.append(c);
        }
        // Strict decoding rejects a stray character instead of skipping it. It would also stop at
        // line breaks, which is why whitespace is removed first.
        const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        if (decoded && !decoded.decoded.isEmpty()) {
            QSslCertificate certificate(*decoded, QSsl::Der);
            // Valid base64 need not hold a certificate; such a block gives a null one and is
            // dropped.
            if (!certificate.isNull())
                result.append(certificate);
        }
        at = nextBegin;
    }
    return result;
}

std::optional<QString> HueTrust::bridgeID(const QSslCertificate& leaf)
{
    // The anchored pattern must match the whole name: 17 hex digits, or 16 with a prefix, are
    // refused.
    static const QRegularExpression sixteenHex(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-fA-F]{16}")));
    const QStringList names = leaf.subjectInfo(QSslCertificate::CommonName);
    if (names.isEmpty() || !sixteenHex.match(names.first()).hasMatch())
        return std::nullopt;
    return names.first().toLower();
}

Result<QString> HueTrust::verdict(const QList<QSslCertificate>& chain, const QList<QSslError>& errors) const
{
    if (chain.isEmpty() || chain.first().isNull())
        return AppError::message(notABridgeText);
    const std::optional<QString> seen = bridgeID(chain.first());
    if (!seen)
        return AppError::message(notABridgeText);
    if (m_expectedID && *m_expectedID != *seen)
        return AppError::message(otherBridgeText);

    // The first error other than a host name mismatch refuses the peer and supplies the reason. A
    // mismatch followed by an expired certificate is thus refused for the expiry, while a mismatch
    // alone passes.
    for (const QSslError& error : errors) {
        if (error.error() != QSslError::HostNameMismatch) {
            const QString reason = error.errorString();
            return AppError::message(badChainPrefix + (reason.isEmpty() ? QStringLiteral("unknown error") : reason));
        }
    }
    return *seen;
}

// Filters by error kind without judging the peer, so it does not replace verdict. Other errors are
// left out of the result and still fail the handshake.
QList<QSslError> HueTrust::ignorableErrors(const QList<QSslError>& errors)
{
    QList<QSslError> ignorable;
    for (const QSslError& error : errors) {
        if (error.error() == QSslError::HostNameMismatch)
            ignorable.append(error);
    }
    return ignorable;
}

QSslConfiguration HueTrust::sslConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Replacing the CA list also stops Qt from loading system roots on demand.
    configuration.setCaCertificates(m_roots);
    // Set explicitly because the copied default configuration is process-wide and may have been
    // changed elsewhere.
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    // Offers HTTP/1.1 alone as the ALPN protocol in this configuration, without HTTP/2.
    configuration.setAllowedNextProtocols({QByteArray(QSslConfiguration::NextProtocolHttp1_1)});
    return configuration;
}
