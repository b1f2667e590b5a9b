#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// Facts about the program that the menus and windows show.
class Product : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QUrl website READ website CONSTANT)
    Q_PROPERTY(QUrl support READ support CONSTANT)

public:
    using QObject::QObject;

    // The publisher's website.
    static QUrl website();
    // A mail to the support address, its subject the program's name.
    static QUrl support();
};
