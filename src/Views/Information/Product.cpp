/*
 * Answers what the program is and where its own files lie. Version and build come from the
 * compiled-in information dictionary, while notices and the publisher mark start from resources(),
 * which picks an installed folder or the built-in copies. Each no-argument function passes the
 * running program's real input to a variant that takes it as a parameter, and failures end in a
 * fallback text or an empty value.
 */
#include "Views/Information/Product.h"

#include "Updates/InformationDictionary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    // A missing key gives an invalid QVariant, whose type is not QString, so it falls back like a
    // value of the wrong type.
    const QVariant value = information.value(QLatin1String(InformationDictionary::versionKey));
    return value.metaType().id() == QMetaType::QString ? value.toString() : developmentVersion;
}

QString Product::buildIn(const QVariantMap& information)
{
    const QVariant value = information.value(QLatin1String(InformationDictionary::buildKey));
    // Checked by type, not by whether it converts: a bool or a double would convert to text too,
    // but gets the dash.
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

std::optional<QString> Product::resources()
{
    return resourcesFor(QCoreApplication::applicationDirPath());
}

std::optional<QString> Product::resourcesFor(const QString& programFolder)
{
    // Only the last component of the path decides, so any folder of that name counts as installed,
    // wherever it is.
    const QDir folder(programFolder);
    if (folder.dirName() != QLatin1String(GLOWMILL_PROGRAM_FOLDER))
        return builtInResources;
    // cleanPath() folds ".." in the text alone, without following symbolic links.
    const QString installed = QDir::cleanPath(folder.filePath(QStringLiteral(GLOWMILL_RESOURCES_FROM_PROGRAM)));
    // An installed program never falls back to the built-in copies; the callers turn the absent
    // value into their own fallback.
    if (!QFileInfo(installed).isDir())
        return std::nullopt;
    return installed;
}

QString Product::notices()
{
    return noticesIn(resources());
}

QString Product::noticesIn(const std::optional<QString>& resources)
{
    if (!resources)
        return noticesUnavailable;
    return noticesAt(*resources + QLatin1Char('/') + noticesName);
}

QString Product::noticesAt(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return noticesUnavailable;
    // readAll() cannot report a failure itself, so file.error() is looked at afterwards and a
    // partly read text is not shown.
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder works lazily: storing into a QString makes it run, and hasError() means
    // something only after that.
    const QString text = decoder(bytes);
    if (decoder.hasError() || file.error() != QFileDevice::NoError)
        return noticesUnavailable;
    return text;
}

QString Product::publisherMark()
{
    return publisherMarkIn(resources());
}

QString Product::publisherMarkIn(const std::optional<QString>& resources)
{
    if (!resources)
        return {};
    const QString path = *resources + QLatin1Char('/') + publisherMarkName;
    // A built-in ":/" path passes this test as a file on disk does.
    return QFileInfo(path).isFile() ? path : QString();
}
