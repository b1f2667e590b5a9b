#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The measures of the round symbol button, derived from its diameter. It has no press animation.
class RoundButtonMetrics : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double diameter READ diameter WRITE setDiameter NOTIFY diameterChanged)
    Q_PROPERTY(double symbolSize READ symbolSize NOTIFY diameterChanged)
    Q_PROPERTY(double symbolFontSize READ symbolFontSize NOTIFY diameterChanged)
    Q_PROPERTY(double borderOpacity READ borderOpacity CONSTANT)
    Q_PROPERTY(double borderWidth READ borderWidth CONSTANT)

public:
    using QObject::QObject;

    static double symbolSizeFor(double diameter) { return diameter * 0.38; }
    // The symbol font draws a full-size symbol in the middle three quarters of its em, where a system
    // symbol spans its size: the font size that draws the symbol at symbolSizeFor(diameter).
    static double symbolFontSizeFor(double diameter) { return symbolSizeFor(diameter) / 0.75; }
    static double fillOpacityFor(bool pressed) { return pressed ? 0.25 : 0.12; }
    static double scaleFor(bool pressed) { return pressed ? 0.92 : 1.0; }
    static double opacityFor(bool enabled) { return enabled ? 1.0 : 0.35; }
    static constexpr double borderOpacity() { return 0.3; }
    static constexpr double borderWidth() { return 1.0; }

    double diameter() const { return m_diameter; }
    void setDiameter(double diameter);
    double symbolSize() const { return symbolSizeFor(m_diameter); }
    double symbolFontSize() const { return symbolFontSizeFor(m_diameter); }

    Q_INVOKABLE double fillOpacity(bool pressed) const { return fillOpacityFor(pressed); }
    Q_INVOKABLE double scale(bool pressed) const { return scaleFor(pressed); }
    Q_INVOKABLE double opacity(bool enabled) const { return opacityFor(enabled); }

signals:
    void diameterChanged();

private:
    double m_diameter = 30;
};
