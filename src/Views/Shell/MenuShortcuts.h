#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The keys of the menus and windows. QML binds its shortcuts to these sequences and shows the text
// made from the same sequences, so what the menu says is what the keys do.
class MenuShortcuts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList start READ start CONSTANT)
    Q_PROPERTY(QStringList pause READ pause CONSTANT)
    Q_PROPERTY(QStringList stopRestore READ stopRestore CONSTANT)
    Q_PROPERTY(QStringList stopLightsOn READ stopLightsOn CONSTANT)
    Q_PROPERTY(QStringList plugItIn READ plugItIn CONSTANT)
    Q_PROPERTY(QStringList settings READ settings CONSTANT)
    Q_PROPERTY(QStringList quit READ quit CONSTANT)
    Q_PROPERTY(QStringList openMenu READ openMenu CONSTANT)
    Q_PROPERTY(QStringList closeWindow READ closeWindow CONSTANT)

public:
    using QObject::QObject;

    static QList<QKeySequence> startKeys() { return {QKeySequence(Qt::CTRL | Qt::Key_Return)}; }
    static QList<QKeySequence> pauseKeys() { return {QKeySequence(Qt::CTRL | Qt::Key_P)}; }
    // Some desktops take Ctrl+Esc for themselves (KDE opens its system monitor), so a second key
    // reaches the command there.
    static QList<QKeySequence> stopRestoreKeys()
    {
        return {QKeySequence(Qt::CTRL | Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)};
    }
    static QList<QKeySequence> stopLightsOnKeys() { return {QKeySequence(Qt::CTRL | Qt::Key_Period)}; }
    static QList<QKeySequence> plugItInKeys() { return {QKeySequence(Qt::CTRL | Qt::Key_K)}; }

    // In the portable form that QML's Shortcut reads.
    static QStringList start() { return portable(startKeys()); }
    static QStringList pause() { return portable(pauseKeys()); }
    static QStringList stopRestore() { return portable(stopRestoreKeys()); }
    static QStringList stopLightsOn() { return portable(stopLightsOnKeys()); }
    static QStringList plugItIn() { return portable(plugItInKeys()); }
    // The desktop's own keys for these two, or Ctrl+, and Ctrl+Q where it names none.
    static QStringList settings()
    {
        return portable(desktopKeys(QKeySequence::Preferences, QKeySequence(Qt::CTRL | Qt::Key_Comma)));
    }
    static QStringList quit() { return portable(desktopKeys(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q))); }
    // F10 opens the menu bar's first menu, as on the Linux desktops.
    static QStringList openMenu() { return portable({QKeySequence(Qt::Key_F10)}); }
    // Esc and Ctrl+W close the program's secondary windows, with the desktop's own Close keys.
    static QStringList closeWindow();

    // A menu text as it reads without its mnemonic marks: "&&" is a plain "&", a lone "&" goes.
    Q_INVOKABLE static QString withoutMnemonic(const QString& text);
    // `title` with its "&"s doubled and a mark before the first `letter` (case as given); unmarked
    // when the title has no such letter.
    Q_INVOKABLE static QString withMnemonic(const QString& title, const QString& letter);

    // What a menu shows for `sequences` (portable texts): each in the desktop's own words, joined by
    // ", ". Empty for none.
    Q_INVOKABLE static QString text(const QStringList& sequences);

private:
    static QStringList portable(const QList<QKeySequence>& keys);
    static QList<QKeySequence> desktopKeys(QKeySequence::StandardKey key, const QKeySequence& otherwise);
};
