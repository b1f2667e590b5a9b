#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The measures of the chunky capsule button, all derived from its label's font size. The static
// functions are the rules; the object hands them to a QML button that binds `size`.
class ChunkyButtonMetrics : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(double tracking READ tracking NOTIFY sizeChanged)
    Q_PROPERTY(double horizontalPadding READ horizontalPadding NOTIFY sizeChanged)
    Q_PROPERTY(double verticalPadding READ verticalPadding NOTIFY sizeChanged)
    Q_PROPERTY(double pressedScale READ pressedScale CONSTANT)
    Q_PROPERTY(double disabledOpacity READ disabledOpacity CONSTANT)
    Q_PROPERTY(double filledLabelOpacity READ filledLabelOpacity CONSTANT)
    Q_PROPERTY(double outlineFillOpacity READ outlineFillOpacity CONSTANT)
    Q_PROPERTY(double shadowBlur READ shadowBlur CONSTANT)
    Q_PROPERTY(double shadowOffset READ shadowOffset CONSTANT)
    Q_PROPERTY(int pressMilliseconds READ pressMilliseconds CONSTANT)

public:
    using QObject::QObject;

    // Letter spacing: wider for big labels only (18 itself is small).
    static double trackingFor(double size) { return size > 18 ? 1.5 : 0.6; }
    static double horizontalPaddingFor(double size) { return size * 1.3; }
    static double verticalPaddingFor(double size) { return size * 0.6; }
    // The coloured shadow shows only under a filled, enabled button.
    static double shadowOpacityFor(bool filled, bool enabled) { return filled && enabled ? 0.45 : 0.0; }
    static double borderWidthFor(bool filled) { return filled ? 1.0 : 1.5; }
    // White for the filled look, the button's own colour otherwise.
    static double borderOpacityFor(bool filled) { return filled ? 0.25 : 0.5; }
    static double opacityFor(bool enabled) { return enabled ? 1.0 : disabledOpacity(); }
    static double scaleFor(bool pressed) { return pressed ? pressedScale() : 1.0; }

    static constexpr double pressedScale() { return 0.95; }
    static constexpr double disabledOpacity() { return 0.35; }
    static constexpr double filledLabelOpacity() { return 0.85; }
    static constexpr double outlineFillOpacity() { return 0.12; }
    static constexpr double shadowBlur() { return 18; }
    static constexpr double shadowOffset() { return 4; }
    // The press follows a critically damped spring that settles in about this time.
    static constexpr int pressMilliseconds() { return 180; }

    double size() const { return m_size; }
    void setSize(double size);
    double tracking() const { return trackingFor(m_size); }
    double horizontalPadding() const { return horizontalPaddingFor(m_size); }
    double verticalPadding() const { return verticalPaddingFor(m_size); }

    Q_INVOKABLE double shadowOpacity(bool filled, bool enabled) const { return shadowOpacityFor(filled, enabled); }
    Q_INVOKABLE double borderWidth(bool filled) const { return borderWidthFor(filled); }
    Q_INVOKABLE double borderOpacity(bool filled) const { return borderOpacityFor(filled); }
    Q_INVOKABLE double opacity(bool enabled) const { return opacityFor(enabled); }
    Q_INVOKABLE double scale(bool pressed) const { return scaleFor(pressed); }

signals:
    void sizeChanged();

private:
    double m_size = 13;
};
