#include "Views/Information/Product.h"

#include "Updates/InformationDictionary.h"

#include <QFile>
#include <QStringDecoder>

QUrl Product::website()
{
    static const QUrl url(QStringLiteral("https://tallowby.com"));
    return url;
}

QString Product::websiteDomain()
{
    return website().host();
}

QUrl Product::support()
{
    static const QUrl url(QStringLiteral("mailto:") + supportAddress() + QStringLiteral("?subject=Glowmill"));
    return url;
}

QString Product::supportAddress()
{
    return QStringLiteral("support@tallowby.com");
}

QString Product::version()
{
    return versionIn(InformationDictionary::compiledIn());
}

QString Product::build()
{
    return buildIn(InformationDictionary::compiledIn());
}

QString Product::versionIn(const QVariantMap& information)
{
    const QVariant value = information.value(QLatin1String(InformationDictionary::versionKey));
    return value.metaType().id() == QMetaType::QString ? value.toString() : developmentVersion;
}

QString Product::buildIn(const QVariantMap& information)
{
    const QVariant value = information.value(QLatin1String(InformationDictionary::buildKey));
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toString();
    default:
        return noBuild;
    }
}

QString Product::notices()
{
    return noticesAt(noticesFile);
}

QString Product::noticesAt(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return noticesUnavailable;
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError() || file.error() != QFileDevice::NoError)
        return noticesUnavailable;
    return text;
}
