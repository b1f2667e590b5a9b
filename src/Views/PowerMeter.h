#pragma once

#include "GeneratorCore/Generator/GeneratorMode.h"

#include <QColor>
#include <QList>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The segmented power bar under the stage's watts readout, with the marks of the full-light wattage or
// of the zone's two edges under it. A pure function of its inputs; it draws only when one changes.
class PowerMeter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double watts READ watts WRITE setWatts NOTIFY wattsChanged)
    // "free" or "challenge", as the controller publishes the mode.
    Q_PROPERTY(QString mode READ modeText WRITE setModeText NOTIFY settingsChanged)
    Q_PROPERTY(double fullWatts READ fullWatts WRITE setFullWatts NOTIFY settingsChanged)
    Q_PROPERTY(double lowerWatts READ lowerWatts WRITE setLowerWatts NOTIFY settingsChanged)
    Q_PROPERTY(double upperWatts READ upperWatts WRITE setUpperWatts NOTIFY settingsChanged)
    // None or fewer draws nothing.
    Q_PROPERTY(int segments READ segments WRITE setSegments NOTIFY segmentsChanged)
    Q_PROPERTY(int litSegments READ litSegments NOTIFY litChanged)

public:
    struct Settings {
        GeneratorMode mode = GeneratorMode::free;
        double fullWatts = 200;
        double lowerWatts = 120;
        double upperWatts = 180;
    };

    struct Mark {
        double value = 0;
        QString label;
        QColor color;

        friend bool operator==(const Mark&, const Mark&) = default;
    };

    static constexpr double barHeight = 30;
    static constexpr double rowSpacing = 8;
    static constexpr double marksHeight = 26;
    static constexpr double segmentSpacing = 3;
    // Room above the bar for the lit segments' glow.
    static constexpr double glowMargin = 5;
    static constexpr double dimOpacity = 0.14;

    static double scale(const Settings& settings);
    static QColor color(double watts, const Settings& settings);
    // Lit once the watts cover the first 30 % of the segment.
    static bool lit(int index, double watts, double step);
    static int litCount(double watts, int segments, const Settings& settings);
    static QList<Mark> marks(const Settings& settings);
    // A segment's rectangle in a bar of `width` starting at `top`; the segments share the width.
    static QRectF segmentRect(int index, int segments, double width, double top);

    explicit PowerMeter(QQuickItem* parent = nullptr);

    double watts() const { return m_watts; }
    void setWatts(double watts);
    QString modeText() const { return generatorModeText(m_settings.mode); }
    void setModeText(const QString& mode);
    double fullWatts() const { return m_settings.fullWatts; }
    void setFullWatts(double watts);
    double lowerWatts() const { return m_settings.lowerWatts; }
    void setLowerWatts(double watts);
    double upperWatts() const { return m_settings.upperWatts; }
    void setUpperWatts(double watts);
    int segments() const { return m_segments; }
    void setSegments(int segments);
    int litSegments() const { return litCount(m_watts, m_segments, m_settings); }

    void paint(QPainter* painter) override;

signals:
    void wattsChanged();
    void settingsChanged();
    void segmentsChanged();
    void litChanged();

private:
    void changed(int litBefore);
    void setSetting(double Settings::*member, double watts);

    double m_watts = 0;
    Settings m_settings;
    int m_segments = 44;
};
