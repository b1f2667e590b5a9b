#pragma once

#include "Platform/Preferences.h"

#include <QMap>

#include <variant>

// In-memory preferences for tests, stricter than the file: a value read with another type than the
// one it was written with is absent, so a test catches a key read with the wrong type. `writes()`
// counts every set and remove, to show when something was (not) saved.
class MemoryPreferences final : public Preferences {
public:
    using Value = std::variant<QString, bool, qint64, double, QStringList, QByteArray>;

    bool contains(const QString& key) const override { return m_values.contains(key); }
    void remove(const QString& key) override;

    std::optional<QString> string(const QString& key) const override { return get<QString>(key); }
    std::optional<bool> boolean(const QString& key) const override { return get<bool>(key); }
    std::optional<qint64> integer(const QString& key) const override { return get<qint64>(key); }
    std::optional<double> number(const QString& key) const override { return get<double>(key); }
    std::optional<QStringList> stringList(const QString& key) const override { return get<QStringList>(key); }
    std::optional<QByteArray> data(const QString& key) const override { return get<QByteArray>(key); }

    void setString(const QString& key, const QString& value) override { set(key, value); }
    void setBoolean(const QString& key, bool value) override { set(key, value); }
    void setInteger(const QString& key, qint64 value) override { set(key, value); }
    void setNumber(const QString& key, double value) override { set(key, value); }
    void setStringList(const QString& key, const QStringList& value) override { set(key, value); }
    void setData(const QString& key, const QByteArray& value) override { set(key, value); }

    int writes() const { return m_writes; }
    QStringList keys() const { return m_values.keys(); }

private:
    template <typename T> std::optional<T> get(const QString& key) const
    {
        const auto found = m_values.find(key);
        if (found == m_values.end() || !std::holds_alternative<T>(*found))
            return std::nullopt;
        return std::get<T>(*found);
    }
    void set(const QString& key, Value value);

    QMap<QString, Value> m_values;
    int m_writes = 0;
};
