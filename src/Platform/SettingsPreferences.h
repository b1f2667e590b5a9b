#pragma once

#include "Platform/Preferences.h"

#include <QSettings>

#include <memory>

// Preferences in an INI file through QSettings. The file gives every value back as text, so each
// getter parses the text as its own type: Booleans as "true"/"false", numbers as C-locale decimal
// text, byte data in QSettings' own @ByteArray form, lists in QSettings' list form (a one-element
// list reads back as a plain text and an empty one as an invalid value; both are taken as lists).
// Every write is flushed at once, so a crash loses nothing already set.
class SettingsPreferences final : public Preferences {
public:
    // The user's preferences: organization "tallowby", application "glowmill"
    // ($XDG_CONFIG_HOME/tallowby/glowmill.conf).
    static std::unique_ptr<SettingsPreferences> standard();

    // An INI file at `path`.
    explicit SettingsPreferences(const QString& path);
    explicit SettingsPreferences(std::unique_ptr<QSettings> settings);

    bool contains(const QString& key) const override;
    void remove(const QString& key) override;

    std::optional<QString> string(const QString& key) const override;
    std::optional<bool> boolean(const QString& key) const override;
    std::optional<qint64> integer(const QString& key) const override;
    std::optional<double> number(const QString& key) const override;
    std::optional<QStringList> stringList(const QString& key) const override;
    std::optional<QByteArray> data(const QString& key) const override;

    void setString(const QString& key, const QString& value) override;
    void setBoolean(const QString& key, bool value) override;
    void setInteger(const QString& key, qint64 value) override;
    void setNumber(const QString& key, double value) override;
    void setStringList(const QString& key, const QStringList& value) override;
    void setData(const QString& key, const QByteArray& value) override;

    QSettings& settings() { return *m_settings; }

private:
    std::optional<QString> text(const QString& key) const;
    void write(const QString& key, const QVariant& value);

    std::unique_ptr<QSettings> m_settings;
};
