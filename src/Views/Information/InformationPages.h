#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The information pages' texts that depend on this computer: where the files really are, and the
// keys the menus really answer to.
class InformationPages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString keyboard READ keyboard CONSTANT)
    Q_PROPERTY(QString whatIsStored READ whatIsStored CONSTANT)
    Q_PROPERTY(QString removeLocalData READ removeLocalData CONSTANT)

public:
    using QObject::QObject;

    // The preferences file the program writes, and the folder of its light-recovery record.
    static QString preferencesFile();
    static QString recoveryFolder();

    // One line per Generator command and Settings: the keys in the desktop's words, " — ", the command.
    static QString keyboard();

    static QString whatIsStored() { return whatIsStoredAt(preferencesFile()); }
    static QString removeLocalData() { return removeLocalDataAt(preferencesFile(), recoveryFolder()); }
    static QString whatIsStoredAt(const QString& preferences);
    static QString removeLocalDataAt(const QString& preferences, const QString& recovery);
};
