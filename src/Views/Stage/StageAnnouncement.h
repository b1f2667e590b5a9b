#pragma once

#include <QObject>
#include <QString>

#include <optional>

// What the stage says at one moment, or nothing. C++ reads it as the optional text it is; QML reads
// `text`, empty for nothing.
struct StageAnnouncement : std::optional<QString> {
    Q_GADGET
    Q_PROPERTY(QString text READ text)

public:
    using std::optional<QString>::optional;

    QString text() const { return value_or(QString()); }
};
