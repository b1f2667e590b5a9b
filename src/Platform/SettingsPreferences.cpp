/*
 * Keeps typed values in QSettings and parses them back. The scalar setters turn their value into
 * text and store it through write(), which flushes and logs a failure; the scalar getters fetch it
 * through text(), which refuses anything but a string, and return nothing when it does not parse.
 * Lists and byte data bypass text(), because QSettings gives them back with types of their own.
 */
#include "Platform/SettingsPreferences.h"

#include <QLocale>
#include <QLoggingCategory>

#include <cmath>

namespace {

Q_LOGGING_CATEGORY(preferencesLog, "com.tallowby.glowmill.preferences")

bool isText(const QVariant& value)
{
    return value.metaType().id() == QMetaType::QString;
}

} // namespace

std::unique_ptr<SettingsPreferences> SettingsPreferences::standard()
{
    // On Linux the native format is the same INI text, kept in a ".conf" file.
    return std::make_unique<SettingsPreferences>(
        std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "tallowby", "glowmill"));
}

SettingsPreferences::SettingsPreferences(const QString& path)
    : SettingsPreferences(std::make_unique<QSettings>(path, QSettings::IniFormat))
{}

SettingsPreferences::SettingsPreferences(std::unique_ptr<QSettings> settings) : m_settings(std::move(settings)) {}

bool SettingsPreferences::contains(const QString& key) const
{
    return m_settings->contains(key);
}

void SettingsPreferences::remove(const QString& key)
{
    // QSettings removes the keys below this one too: removing "a" also takes "a/b".
    m_settings->remove(key);
    m_settings->sync();
}

std::optional<QString> SettingsPreferences::text(const QString& key) const
{
    if (!m_settings->contains(key))
        return std::nullopt;
    const QVariant value = m_settings->value(key);
    // An unquoted comma in an edited INI file makes QSettings return a string list; that counts as
    // absent here, not as text.
    if (!isText(value))
        return std::nullopt;
    return value.toString();
}

std::optional<QString> SettingsPreferences::string(const QString& key) const
{
    return text(key);
}

std::optional<bool> SettingsPreferences::boolean(const QString& key) const
{
    const std::optional<QString> stored = text(key);
    if (!stored)
        return std::nullopt;
    // "TRUE" and "1" are taken as well as "true", but other words such as "yes" match neither test
    // and give nothing. Unlike the numbers, the text is not trimmed.
    if (stored->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || *stored == QLatin1String("1"))
        return true;
    if (stored->compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || *stored == QLatin1String("0"))
        return false;
    return std::nullopt;
}

std::optional<qint64> SettingsPreferences::integer(const QString& key) const
{
    const std::optional<QString> stored = text(key);
    if (!stored)
        return std::nullopt;
    bool ok = false;
    // The whole text must be a number: " 42 " gives 42, while "42.5" or a value beyond 64 bits
    // leaves ok false and so reads as absent.
    const qint64 value = stored->trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<double> SettingsPreferences::number(const QString& key) const
{
    const std::optional<QString> stored = text(key);
    if (!stored)
        return std::nullopt;
    bool ok = false;
    // The C locale matches setNumber(), so "0.5" reads as a half even where the user's language
    // writes "0,5".
    const double value = QLocale::c().toDouble(stored->trimmed(), &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<QStringList> SettingsPreferences::stringList(const QString& key) const
{
    // Needed before the switch: a missing key would also read as an invalid value, which is taken
    // below as a stored empty list.
    if (!m_settings->contains(key))
        return std::nullopt;
    const QVariant value = m_settings->value(key);
    switch (value.metaType().id()) {
    case QMetaType::QStringList:
        return value.toStringList();
    case QMetaType::QString:
        return QStringList{value.toString()};
    case QMetaType::UnknownType:
        return QStringList{}; // "@Invalid()": how the file keeps an empty list
    default:
        return std::nullopt;
    }
}

std::optional<QByteArray> SettingsPreferences::data(const QString& key) const
{
    if (!m_settings->contains(key))
        return std::nullopt;
    const QVariant value = m_settings->value(key);
    // Plain text under this key is refused, not converted to bytes.
    if (value.metaType().id() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

void SettingsPreferences::write(const QString& key, const QVariant& value)
{
    m_settings->setValue(key, value);
    // sync() has to come before status(), since it does the writing whose failure is looked for.
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        qCWarning(preferencesLog) << "could not save the preferences to" << m_settings->fileName();
}

void SettingsPreferences::setString(const QString& key, const QString& value)
{
    write(key, value);
}

void SettingsPreferences::setBoolean(const QString& key, bool value)
{
    // Stored as text, not as a bool: QSettings may return a value just set with its original type,
    // and text() would refuse a bool.
    write(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void SettingsPreferences::setInteger(const QString& key, qint64 value)
{
    write(key, QString::number(value));
}

void SettingsPreferences::setNumber(const QString& key, double value)
{
    // The shortest digits that still read back as the same double: 0.1 is stored as "0.1", without
    // a tail of rounding digits.
    write(key, QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest));
}

void SettingsPreferences::setStringList(const QString& key, const QStringList& value)
{
    write(key, value);
}

void SettingsPreferences::setData(const QString& key, const QByteArray& value)
{
    write(key, value);
}
