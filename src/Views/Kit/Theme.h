#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The palette of the main window's screens, the kit's font families and its symbol lookup.
// C++ reads the colours through the static functions; QML through the singleton.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor amber READ readAmber CONSTANT)
    Q_PROPERTY(QColor glow READ readGlow CONSTANT)
    Q_PROPERTY(QColor green READ readGreen CONSTANT)
    Q_PROPERTY(QColor red READ readRed CONSTANT)
    Q_PROPERTY(QColor night READ readNight CONSTANT)
    Q_PROPERTY(QColor wall READ readWall CONSTANT)
    Q_PROPERTY(QString roundedFamily READ roundedFamily CONSTANT)
    Q_PROPERTY(QString symbolFamily READ symbolFamily CONSTANT)

public:
    // Loads the bundled fonts, so that a QML file that names the families finds them.
    explicit Theme(QObject* parent = nullptr);

    static QColor amber() { return QColor::fromRgbF(1.0f, 0.70f, 0.26f); }
    static QColor glow() { return QColor::fromRgbF(1.0f, 0.83f, 0.52f); }
    static QColor green() { return QColor::fromRgbF(0.36f, 0.86f, 0.54f); }
    static QColor red() { return QColor::fromRgbF(1.0f, 0.33f, 0.27f); }
    static QColor night() { return QColor::fromRgbF(0.055f, 0.047f, 0.043f); }
    static QColor wall() { return QColor::fromRgbF(0.23f, 0.16f, 0.09f); }

    QString roundedFamily() const;
    QString symbolFamily() const;

    // The glyph for a symbol name, in the symbol family; empty for an unknown name.
    Q_INVOKABLE QString symbol(const QString& name) const;

private:
    QColor readAmber() const { return amber(); }
    QColor readGlow() const { return glow(); }
    QColor readGreen() const { return green(); }
    QColor readRed() const { return red(); }
    QColor readNight() const { return night(); }
    QColor readWall() const { return wall(); }
};
