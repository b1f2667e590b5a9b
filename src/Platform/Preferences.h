#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The user's preferences, typed. A value comes back with the type it was written with; read with
// another type, or unreadable (an edited file), it is absent. Main thread only.
class Preferences {
public:
    virtual ~Preferences() = default;

    virtual bool contains(const QString& key) const = 0;
    virtual void remove(const QString& key) = 0;

    virtual std::optional<QString> string(const QString& key) const = 0;
    virtual std::optional<bool> boolean(const QString& key) const = 0;
    virtual std::optional<qint64> integer(const QString& key) const = 0;
    virtual std::optional<double> number(const QString& key) const = 0;
    virtual std::optional<QStringList> stringList(const QString& key) const = 0;
    virtual std::optional<QByteArray> data(const QString& key) const = 0;

    virtual void setString(const QString& key, const QString& value) = 0;
    virtual void setBoolean(const QString& key, bool value) = 0;
    virtual void setInteger(const QString& key, qint64 value) = 0;
    virtual void setNumber(const QString& key, double value) = 0;
    virtual void setStringList(const QString& key, const QStringList& value) = 0;
    virtual void setData(const QString& key, const QByteArray& value) = 0;
};
