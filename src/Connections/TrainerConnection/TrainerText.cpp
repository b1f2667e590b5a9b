/*
 * Cleans or checks one text per call, keeping no state, and reports a refusal as nullopt.
 */
#include "Connections/TrainerConnection/TrainerText.h"

#include "GeneratorCore/ShownText.h"

#include <QBluetoothAddress>
#include <QRegularExpression>
#include <QStringDecoder>

namespace TrainerText {

std::optional<QString> displayName(const QString& advertised)
{
    QString kept;
    kept.reserve(advertised.size());
    for (const QChar c : advertised) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            continue;
        kept.append(c);
    }
    // Tabs and line breaks are control characters and already gone here, so "A\tB" is now "AB",
    // while a run of spaces shrinks to one.
    kept = kept.simplified();
    if (kept.size() > maximumNameLength) {
        qsizetype length = maximumNameLength;
        // With a high surrogate at index 63 the cut moves to length 63, dropping the pair whole.
        if (kept.at(length - 1).isHighSurrogate())
            --length;
        kept.truncate(length);
        // The cut can fall just after an inner space.
        kept = kept.trimmed();
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept;
}

std::optional<QString> firmware(QByteArrayView value)
{
    while (!value.isEmpty() && value.back() == '\0')
        value.chop(1);
    // Stateless makes a sequence cut off at the end an error instead of waiting for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(value);
    if (decoder.hasError())
        return std::nullopt;
    return ShownText::blanked(text);
}

std::optional<QString> bluetoothAddress(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    // All zeros fit the pattern but make a null address.
    const QBluetoothAddress address(text);
    if (address.isNull())
        return std::nullopt;
    return text.toUpper();
}

} // namespace TrainerText
