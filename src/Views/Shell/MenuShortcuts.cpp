#include "Views/Shell/MenuShortcuts.h"

QString MenuShortcuts::text(const QStringList& sequences)
{
    QStringList shown;
    for (const QString& sequence : sequences)
        shown.append(QKeySequence(sequence, QKeySequence::PortableText).toString(QKeySequence::NativeText));
    return shown.join(QStringLiteral(", "));
}

QStringList MenuShortcuts::portable(const QList<QKeySequence>& keys)
{
    QStringList texts;
    for (const QKeySequence& key : keys)
        texts.append(key.toString(QKeySequence::PortableText));
    return texts;
}

QList<QKeySequence> MenuShortcuts::desktopKeys(QKeySequence::StandardKey key, const QKeySequence& otherwise)
{
    const QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    return keys.isEmpty() ? QList<QKeySequence>{otherwise} : keys;
}
