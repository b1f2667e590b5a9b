#pragma once

#include <QColor>
#include <QObject>
#include <QString>

// What the stage's callout line says, and in which colour; QML reads both off the rule's answer.
struct StageCallout {
    Q_GADGET
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QColor color MEMBER color)

public:
    QString text;
    QColor color;

    friend bool operator==(const StageCallout&, const StageCallout&) = default;
};
