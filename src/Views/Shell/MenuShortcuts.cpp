/*
 * Turns key sequences into portable text for QML and native text for menus, and adds or strips
 * mnemonic marks.
 */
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

QStringList MenuShortcuts::closeWindow()
{
    QList<QKeySequence> keys{QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)};
    // The desktop's Close keys often include Ctrl+W, already in the list, so the check keeps each
    // sequence there once.
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Close)) {
        if (!keys.contains(key))
            keys.append(key);
    }
    return portable(keys);
}

QString MenuShortcuts::withoutMnemonic(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&') {
            // Steps over the mark and copies whatever follows it: "&&" gives "&", "&File" gives
            // "File", and a mark at the very end is dropped.
            if (++i == text.size())
                break;
        }
        plain.append(text.at(i));
    }
    return plain;
}

QString MenuShortcuts::withMnemonic(const QString& title, const QString& letter)
{
    QString marked = title;
    // Doubling comes first, or the mark inserted below would be doubled too: "Credits & licenses"
    // with "l" becomes "Credits && &licenses".
    marked.replace(u'&', QStringLiteral("&&"));
    if (letter.size() != 1 || letter == QStringLiteral("&"))
        return marked;
    const qsizetype at = marked.indexOf(letter);
    if (at >= 0)
        marked.insert(at, u'&');
    return marked;
}
