#pragma once

#include <QColor>
#include <QObject>

// How one setup socket is drawn; QML reads its fields off the rule's answer.
struct SocketStyle {
    Q_GADGET
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(QColor symbolColor MEMBER symbolColor)
    Q_PROPERTY(double fillOpacity MEMBER fillOpacity)
    Q_PROPERTY(double rimWidth MEMBER rimWidth)
    Q_PROPERTY(bool glow MEMBER glow)
    Q_PROPERTY(bool badge MEMBER badge)
    Q_PROPERTY(double titleOpacity MEMBER titleOpacity)

public:
    QColor color; // rim, badge glow and, when ready or focused, the symbol
    QColor symbolColor;
    double fillOpacity = 0; // of the disc, in the socket colour
    double rimWidth = 0;
    bool glow = false;
    bool badge = false;
    double titleOpacity = 0; // of white
};
