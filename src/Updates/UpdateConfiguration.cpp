/*
 * Turns the raw dictionary values into a feed address and key that are ready to use, or into
 * nothing at all. The address passes through text checks before QUrl parses it, and the key
 * through a pattern before it is decoded. The first failed check ends the reading, so a caller
 * never gets one half without the other.
 */
#include "Updates/UpdateConfiguration.h"

#include <QMetaType>
#include <QRegularExpression>

namespace {

std::optional<QString> text(const QVariantMap& information, const char* key)
{
    const auto found = information.constFind(QLatin1String(key));
    // The stored type is tested because toString would also turn a number into text.
    if (found == information.constEnd() || found->metaType().id() != QMetaType::QString)
        return std::nullopt;
    return found->toString();
}

} // namespace

std::optional<QUrl> UpdateConfiguration::httpsAddress(const QString& text)
{
    static const QLatin1String scheme("https://");
    if (!text.startsWith(scheme, Qt::CaseSensitive))
        return std::nullopt;
    for (const QChar c : text) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control ||
            c.category() == QChar::Other_Format || c.isSpace())
            return std::nullopt;
    }
    // The authority runs to the first "/", "?" or "#"; an "@" in it brings user information, even
    // an empty one.
    const qsizetype authorityStart = scheme.size();
    // The earliest of the three delimiters wins. With "host/a?b@c" after the 8 characters of the
    // scheme, "/" is at 12 and "?" at 14, so the authority is "host", and the "@" at 16 does no
    // harm.
    qsizetype authorityEnd = text.size();
    for (const QChar end : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = text.indexOf(end, authorityStart);
        if (at >= 0)
            authorityEnd = std::min(authorityEnd, at);
    }
    if (text.sliced(authorityStart, authorityEnd - authorityStart).contains(QLatin1Char('@')))
        return std::nullopt;

    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || !url.userName().isEmpty() ||
        !url.password().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<UpdateConfiguration> UpdateConfiguration::read(const QVariantMap& information)
{
    const std::optional<QString> address = text(information, feedAddressKey);
    if (!address)
        return std::nullopt;
    std::optional<QUrl> feed = httpsAddress(*address);
    if (!feed)
        return std::nullopt;

    const std::optional<QString> key = text(information, publicKeyKey);
    if (!key)
        return std::nullopt;
    // Standard base64 with its padding, nothing else: no line breaks, no URL alphabet, no bare tail.
    static const QRegularExpression padded(QRegularExpression::anchoredPattern(
        QStringLiteral("(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?")));
    // A 32-byte key has 44 characters: ten groups of four give 30 bytes, and three characters with
    // one "=" give the last two. The pattern accepts other lengths too, so the decoded size is
    // checked afterwards.
    if (!padded.match(*key).hasMatch())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(key->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != publicKeySize)
        return std::nullopt;
    return UpdateConfiguration{std::move(*feed), decoded.decoded};
}
