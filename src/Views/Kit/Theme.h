#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The palette of the main window's screens, the views' colour roles, type sizes and spacings, the kit's
// font families and its symbol lookup: a view names a token instead of writing a colour or a size.
// C++ reads the palette through the static functions; QML reads everything through the singleton.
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
    // Colour roles on the dark screens: white text at falling strengths, the faint white fills and
    // lines of tiles and fields, black on an amber face, text shadows, amber washes.
    Q_PROPERTY(QColor text READ text CONSTANT)
    Q_PROPERTY(QColor textSecondary READ textSecondary CONSTANT)
    Q_PROPERTY(QColor textMuted READ textMuted CONSTANT)
    Q_PROPERTY(QColor textFaint READ textFaint CONSTANT)
    Q_PROPERTY(QColor textIdle READ textIdle CONSTANT)
    Q_PROPERTY(QColor textPlaceholder READ textPlaceholder CONSTANT)
    Q_PROPERTY(QColor symbolIdle READ symbolIdle CONSTANT)
    Q_PROPERTY(QColor fillFaint READ fillFaint CONSTANT)
    Q_PROPERTY(QColor fillPanel READ fillPanel CONSTANT)
    Q_PROPERTY(QColor fillRaised READ fillRaised CONSTANT)
    Q_PROPERTY(QColor fillSocket READ fillSocket CONSTANT)
    Q_PROPERTY(QColor hairline READ hairline CONSTANT)
    Q_PROPERTY(QColor track READ track CONSTANT)
    Q_PROPERTY(QColor textOnAccent READ textOnAccent CONSTANT)
    Q_PROPERTY(QColor textOnAccentSecondary READ textOnAccentSecondary CONSTANT)
    Q_PROPERTY(QColor shadowStrong READ shadowStrong CONSTANT)
    Q_PROPERTY(QColor shadowSoft READ shadowSoft CONSTANT)
    Q_PROPERTY(QColor amberWash READ amberWash CONSTANT)
    Q_PROPERTY(QColor amberEdge READ amberEdge CONSTANT)
    // The ring around the control that has the keyboard's focus: the bulb's warm glow, apart from the
    // amber of the chosen socket and of the actions.
    Q_PROPERTY(QColor focusRing READ focusRing CONSTANT)
    // The windows on the desktop's own palette: the warning tint, the grouping well, and the
    // publisher mark's tints for a dark and a light palette.
    Q_PROPERTY(QColor warning READ warning CONSTANT)
    Q_PROPERTY(QColor well READ well CONSTANT)
    Q_PROPERTY(QColor markOnDark READ markOnDark CONSTANT)
    Q_PROPERTY(QColor markOnLight READ markOnLight CONSTANT)
    // The type scale of the game screens, in pixels, and of the desktop-palette windows' small print,
    // in points: sizes that more than one view uses.
    Q_PROPERTY(int captionSize READ captionSize CONSTANT)
    Q_PROPERTY(int smallSize READ smallSize CONSTANT)
    Q_PROPERTY(int bodySize READ bodySize CONSTANT)
    Q_PROPERTY(int labelSize READ labelSize CONSTANT)
    Q_PROPERTY(int emphasisSize READ emphasisSize CONSTANT)
    Q_PROPERTY(int headingSize READ headingSize CONSTANT)
    Q_PROPERTY(int titleSize READ titleSize CONSTANT)
    Q_PROPERTY(int displaySize READ displaySize CONSTANT)
    Q_PROPERTY(qreal finePrintPoints READ finePrintPoints CONSTANT)
    Q_PROPERTY(qreal footnotePoints READ footnotePoints CONSTANT)
    // The gaps between the pieces of rows, columns and layouts, smallest first.
    Q_PROPERTY(int hairSpacing READ hairSpacing CONSTANT)
    Q_PROPERTY(int thinSpacing READ thinSpacing CONSTANT)
    Q_PROPERTY(int fineSpacing READ fineSpacing CONSTANT)
    Q_PROPERTY(int closeSpacing READ closeSpacing CONSTANT)
    Q_PROPERTY(int tightSpacing READ tightSpacing CONSTANT)
    Q_PROPERTY(int smallSpacing READ smallSpacing CONSTANT)
    Q_PROPERTY(int mediumSpacing READ mediumSpacing CONSTANT)
    Q_PROPERTY(int regularSpacing READ regularSpacing CONSTANT)
    Q_PROPERTY(int largeSpacing READ largeSpacing CONSTANT)
    Q_PROPERTY(int wideSpacing READ wideSpacing CONSTANT)
    Q_PROPERTY(int sectionSpacing READ sectionSpacing CONSTANT)
    Q_PROPERTY(int roomySpacing READ roomySpacing CONSTANT)
    Q_PROPERTY(int groupSpacing READ groupSpacing CONSTANT)
    // How long a pointer rests on a game control before its tooltip shows, in milliseconds.
    Q_PROPERTY(int toolTipDelay READ toolTipDelay CONSTANT)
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

    QColor text() const { return Qt::white; }
    QColor textSecondary() const { return white(0.65f); }
    QColor textMuted() const { return white(0.6f); }
    QColor textFaint() const { return white(0.45f); }
    QColor textIdle() const { return white(0.4f); }
    QColor textPlaceholder() const { return white(0.35f); }
    QColor symbolIdle() const { return white(0.3f); }
    QColor fillFaint() const { return white(0.04f); }
    QColor fillPanel() const { return white(0.05f); }
    QColor fillRaised() const { return white(0.06f); }
    QColor fillSocket() const { return white(0.07f); }
    QColor hairline() const { return white(0.08f); }
    QColor track() const { return white(0.25f); }
    QColor textOnAccent() const { return Qt::black; }
    QColor textOnAccentSecondary() const { return black(0.6f); }
    QColor shadowStrong() const { return black(0.85f); }
    QColor shadowSoft() const { return black(0.35f); }
    QColor amberWash() const { return withAlpha(amber(), 0.14f); }
    QColor amberEdge() const { return withAlpha(amber(), 0.3f); }
    QColor focusRing() const { return glow(); }
    QColor warning() const { return QColor(0xff, 0x95, 0x00); }
    QColor well() const { return QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.12f); }
    QColor markOnDark() const { return QColor(251, 250, 249); }
    QColor markOnLight() const { return QColor(20, 19, 18); }

    int captionSize() const { return 11; }
    int smallSize() const { return 12; }
    int bodySize() const { return 13; }
    int labelSize() const { return 14; }
    int emphasisSize() const { return 15; }
    int headingSize() const { return 18; }
    int titleSize() const { return 20; }
    int displaySize() const { return 26; }
    qreal finePrintPoints() const { return 8.0; }
    qreal footnotePoints() const { return 8.5; }

    int hairSpacing() const { return 2; }
    int thinSpacing() const { return 3; }
    int fineSpacing() const { return 4; }
    int closeSpacing() const { return 5; }
    int tightSpacing() const { return 6; }
    int smallSpacing() const { return 8; }
    int mediumSpacing() const { return 10; }
    int regularSpacing() const { return 12; }
    int largeSpacing() const { return 14; }
    int wideSpacing() const { return 16; }
    int sectionSpacing() const { return 18; }
    int roomySpacing() const { return 20; }
    int groupSpacing() const { return 22; }

    int toolTipDelay() const { return 800; }

    QString roundedFamily() const;
    QString symbolFamily() const;

    // The text colour, or the black on an amber face, at a strength a view works out (0...1).
    Q_INVOKABLE QColor light(double strength) const { return white(static_cast<float>(strength)); }
    Q_INVOKABLE QColor dark(double strength) const { return black(static_cast<float>(strength)); }

    // The glyph for a symbol name, in the symbol family; empty for an unknown name.
    Q_INVOKABLE QString symbol(const QString& name) const;

private:
    static QColor white(float alpha) { return QColor::fromRgbF(1.0f, 1.0f, 1.0f, alpha); }
    static QColor black(float alpha) { return QColor::fromRgbF(0.0f, 0.0f, 0.0f, alpha); }
    static QColor withAlpha(QColor c, float alpha)
    {
        c.setAlphaF(alpha);
        return c;
    }
    QColor readAmber() const { return amber(); }
    QColor readGlow() const { return glow(); }
    QColor readGreen() const { return green(); }
    QColor readRed() const { return red(); }
    QColor readNight() const { return night(); }
    QColor readWall() const { return wall(); }
};
