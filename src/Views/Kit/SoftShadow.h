#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A blurred copy of a rounded shape in one colour: the shadow under a chunky button, the glow
// around a status dot. The item covers the shape plus `spread` on every side, where the blur fades;
// place it with negative margins of `spread` around the shape.
class SoftShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    // The blur's radius in points, as a shadow's radius is given.
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
    // Corner radius of the shape; negative for a capsule (half the shorter side).
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY changed)
    Q_PROPERTY(double spread READ spread NOTIFY changed)
    // Only outside the shape: the glow around a shape whose own fill is see-through, which a glow
    // under it would flood.
    Q_PROPERTY(bool hollow READ hollow WRITE setHollow NOTIFY changed)

public:
    explicit SoftShadow(QQuickItem* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    double radius() const { return m_radius; }
    void setRadius(double radius);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double cornerRadius);
    double spread() const { return m_radius * 1.5; }
    bool hollow() const { return m_hollow; }
    void setHollow(bool hollow);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QColor m_color = Qt::black;
    double m_radius = 8;
    double m_cornerRadius = -1;
    bool m_hollow = false;
};
