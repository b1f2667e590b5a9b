#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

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

public:
    using QObject::QObject;

    static inline const QString developmentVersion = QStringLiteral("Development");
    static inline const QString noBuild = QStringLiteral("\u2014");
    static inline const QString noticesFile = QStringLiteral(":/notices/ThirdPartyNotices.txt");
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

    // The licence notices built into the program, or a sentence saying they are missing.
    static QString notices();
    static QString noticesAt(const QString& path);
};
