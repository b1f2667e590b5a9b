#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Facts about the program that the menus and windows show.
class Product : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QUrl website READ website CONSTANT)
    Q_PROPERTY(QString websiteDomain READ websiteDomain CONSTANT)
    Q_PROPERTY(QUrl support READ support CONSTANT)
    Q_PROPERTY(QString supportAddress READ supportAddress CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString build READ build CONSTANT)
    Q_PROPERTY(QString notices READ notices CONSTANT)
    Q_PROPERTY(QString publisherMark READ publisherMark CONSTANT)

public:
    using QObject::QObject;

    static inline const QString developmentVersion = QStringLiteral("Development");
    static inline const QString noBuild = QStringLiteral("\u2014");
    // A build tree's program carries its own copies of the files an install has beside it.
    static inline const QString builtInResources = QStringLiteral(":/product");
    static inline const QString noticesName = QStringLiteral("ThirdPartyNotices.txt");
    static inline const QString publisherMarkName = QStringLiteral("Tallowby.svg");
    static inline const QString noticesUnavailable =
        QStringLiteral("License information is unavailable in this development build.");

    // The publisher's website, and its domain as a link shows it.
    static QUrl website();
    static QString websiteDomain();
    // A mail to the support address, its subject the program's name.
    static QUrl support();
    static QString supportAddress();

    // The compiled-in version and build.
    static QString version();
    static QString build();
    // From an information dictionary: the version when it is a text, else "Development"; the build
    // when it is a text or a whole number, else an em dash. An empty text stays empty.
    static QString versionIn(const QVariantMap& information);
    static QString buildIn(const QVariantMap& information);

    // The folder of the program's own files. A program in an install's program folder ("bin") is an
    // installed one: its files are in the install (nothing when that folder is missing). Any other
    // program runs from a build tree and has its built-in copies.
    static std::optional<QString> resources();
    static std::optional<QString> resourcesFor(const QString& programFolder);

    // The licence notices in the program's files, or a sentence saying they are missing.
    static QString notices();
    static QString noticesIn(const std::optional<QString>& resources);
    static QString noticesAt(const QString& path);

    // The publisher mark's drawing in the program's files; empty when it is missing.
    static QString publisherMark();
    static QString publisherMarkIn(const std::optional<QString>& resources);
};
