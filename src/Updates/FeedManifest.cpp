/*
 * Turns the bytes of an update description into a FeedManifest, but only once their Ed25519
 * signature holds. verified() goes from the cheapest check to the most detailed: size, signature,
 * JSON, then one field after another. The first failure returns an AppError, so a manifest that
 * comes back has passed every check here. signatureHolds() answers false for a malformed key or an
 * OpenSSL failure just as for a wrong signature.
 */
#include "Updates/FeedManifest.h"

#include "Updates/UpdateConfiguration.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>

#include <openssl/evp.h>

#include <cmath>
#include <memory>

namespace {

// `why` is a fragment without a full stop: "no version" gives "The update feed couldn't be used:
// no version."
AppError unusable(const QString& why)
{
    return AppError::message(QStringLiteral("The update feed couldn't be used: %1.").arg(why));
}

// A whole JSON number from 1 to `maximum`; JSON numbers are doubles, exact up to 2^53.
std::optional<qint64> wholeNumber(const QJsonValue& value, double maximum)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 0, 12.5 and anything above `maximum` are refused, 12 passes. The upper bound also keeps the
    // cast below within qint64, as both callers' limits do.
    if (!std::isfinite(number) || number < 1 || number > maximum || std::floor(number) != number)
        return std::nullopt;
    return static_cast<qint64>(number);
}

} // namespace

bool FeedManifest::signatureHolds(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey)
{
    if (publicKey.size() != UpdateConfiguration::publicKeySize || signature.size() != signatureSize)
        return false;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()),
                                    static_cast<size_t>(publicKey.size())),
        &EVP_PKEY_free);
    if (!key)
        return false;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // No digest is named because Ed25519 does its own hashing; OpenSSL expects null here for such
    // a key.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Compared with 1 because OpenSSL reports errors with other values, negative ones included; a
    // plain truth test would take those as a valid signature.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            static_cast<size_t>(message.size())) == 1;
}

Result<FeedManifest> FeedManifest::verified(const QByteArray& bytes, const QByteArray& signature,
                                            const QByteArray& publicKey)
{
    if (bytes.size() > maximumManifestSize)
        return unusable(QStringLiteral("its description is too large"));
    // Checked over the bytes as received and before parsing, so unsigned content never reaches the
    // JSON parser. Parsing and writing the JSON again could change spacing or key order and break
    // the signature.
    if (!signatureHolds(bytes, signature, publicKey))
        return AppError::message(QStringLiteral("The update feed's signature didn't check out."));

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return unusable(QStringLiteral("its description is not a JSON object"));
    const QJsonObject object = document.object();

    FeedManifest manifest;
    const QJsonValue version = object.value(QLatin1String("version"));
    // Anchored so that the whole text must match: 1 to 64 visible ASCII characters. Unanchored,
    // "1.2 beta" would pass on its "1.2" alone.
    static const QRegularExpression printable(
        QRegularExpression::anchoredPattern(QStringLiteral("[\\x21-\\x7E]{1,64}")));
    if (!version.isString() || !printable.match(version.toString()).hasMatch())
        return unusable(QStringLiteral("no version"));
    manifest.version = version.toString();

    // The limit is 2^53. A build given as text, such as "120", is refused like a missing one.
    const std::optional<qint64> build = wholeNumber(object.value(QLatin1String("build")), 9007199254740992.0);
    if (!build)
        return unusable(QStringLiteral("no build number"));
    manifest.build = *build;

    const QJsonValue url = object.value(QLatin1String("url"));
    const std::optional<QUrl> download =
        url.isString() ? UpdateConfiguration::httpsAddress(url.toString()) : std::nullopt;
    if (!download)
        return unusable(QStringLiteral("the download address is not an https address"));
    manifest.download = *download;

    const std::optional<qint64> size = wholeNumber(object.value(QLatin1String("size")), double(maximumDownloadSize));
    if (!size)
        return unusable(QStringLiteral("no download size within the limit"));
    manifest.size = *size;

    const QJsonValue hash = object.value(QLatin1String("sha256"));
    // 64 digits make 32 bytes. The check must come before fromHex(), which skips characters that
    // are not hex digits and would quietly return a shorter hash.
    static const QRegularExpression hex(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-fA-F]{64}")));
    if (!hash.isString() || !hex.match(hash.toString()).hasMatch())
        return unusable(QStringLiteral("no SHA-256 of the download"));
    manifest.sha256 = QByteArray::fromHex(hash.toString().toLatin1());
    return manifest;
}
