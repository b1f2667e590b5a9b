#pragma once

#include <QString>

// The fonts bundled with the views, so that the look does not depend on what the user installed:
// a heavy rounded face for texts and the Material Design Icons face for symbols.
class KitFonts {
public:
    // Adds the bundled fonts to the application's font database unless they are there already.
    // Needs a QGuiApplication.
    static void load();

    static QString roundedFamily() { return QStringLiteral("Dosis"); }
    static QString symbolFamily() { return QStringLiteral("Material Design Icons"); }
};
