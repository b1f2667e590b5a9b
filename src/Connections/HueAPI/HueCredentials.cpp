/*
 * Turns a pairing into the JSON bytes that are stored and reads it back. Writing joins the keys by
 * hand, while reading goes through Qt's parser, so key order matters only on the way out. Both
 * directions spell the same four key names, which must change together or pairings already saved
 * stop loading.
 */
#include "Connections/HueAPI/HueCredentials.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

// QJsonObject sorts its keys; the stored form keeps declaration order, so the object is written by
// hand with Qt's own string escaping.
QByteArray jsonString(const QString& text)
{
    // A QJsonDocument holds only an array or an object, so the text travels in a one-element
    // array: a"b becomes ["a\"b"], and cutting the first and last byte leaves "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

QByteArray HueCredentials::toJson() const
{
    QByteArray out;
    out += "{\"host\":" + jsonString(host);
    out += ",\"bridgeID\":" + jsonString(bridgeID);
    out += ",\"applicationKey\":" + jsonString(applicationKey);
    out += ",\"clientKey\":" + jsonString(clientKey);
    out += '}';
    return out;
}

Result<HueCredentials> HueCredentials::fromJson(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return AppError::platform(
            QStringLiteral("The saved Hue connection is not valid JSON: %1.").arg(parseError.errorString()));
    if (!document.isObject())
        return AppError::platform(QStringLiteral("The saved Hue connection is not a JSON object."));

    const QJsonObject object = document.object();
    HueCredentials credentials;
    const std::pair<const char*, QString*> fields[] = {
        {"host", &credentials.host},
        {"bridgeID", &credentials.bridgeID},
        {"applicationKey", &credentials.applicationKey},
        {"clientKey", &credentials.clientKey},
    };
    // Fields are checked in table order and the first bad one ends the read, so no half-filled
    // pairing gets out. An empty text passes.
    for (const auto& [key, target] : fields) {
        const QJsonValue value = object.value(QLatin1String(key));
        // An absent key reads as undefined; a JSON null is present and fails the next check
        // instead.
        if (value.isUndefined())
            return AppError::platform(
                QStringLiteral("The saved Hue connection has no \"%1\".").arg(QLatin1String(key)));
        if (!value.isString())
            return AppError::platform(
                QStringLiteral("The saved Hue connection's \"%1\" is not a text.").arg(QLatin1String(key)));
        *target = value.toString();
    }
    return credentials;
}
