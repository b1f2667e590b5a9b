#pragma once

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// A blurred copy of one line of text in one colour: the callout's glow and dark shadow, the countdown
// badge's shadow. It lays the text out as a Text item with the same font does, starting at `spread`
// from its top left corner, so it covers the text plus `spread` on every side: place it with negative
// margins of `spread` around the Text, moved by the shadow's offset. It draws again only when the
// text, the font or the look changes; a move or a fade of the line costs nothing.
class TextShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY changed)
    // A clear colour draws nothing.
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    // The blur's radius in points, as a shadow's radius is given.
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(double spread READ spread NOTIFY changed)

public:
    explicit TextShadow(QQuickItem* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QFont font() const { return m_font; }
    void setFont(const QFont& font);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    double radius() const { return m_radius; }
    void setRadius(double radius);
    double spread() const { return m_radius * 1.5; }

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    void change();

    QString m_text;
    QFont m_font;
    QColor m_color = Qt::black;
    double m_radius = 8;
};
