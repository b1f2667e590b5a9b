#include "Views/Kit/SymbolTable.h"
#include "Views/Kit/KitFonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QRawFont>

#include <gtest/gtest.h>

namespace {

QRawFont bundledFont(const QString& resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QRawFont(file.readAll(), 16);
}

} // namespace

TEST(SymbolTable, EveryScreenSymbolHasAGlyphInTheBundledFont)
{
    const QRawFont symbols = bundledFont(QStringLiteral(":/fonts/materialdesignicons-Regular.ttf"));
    ASSERT_TRUE(symbols.isValid());
    EXPECT_EQ(symbols.familyName(), KitFonts::symbolFamily());
    // The names the screens use, as they write them.
    const QStringList used = {
        "figure.indoor.cycle",
        "lightbulb.fill",
        "lightbulb.max.fill",
        "lightbulb.2.fill",
        "exclamationmark.triangle.fill",
        "arrow.counterclockwise",
        "arrow.clockwise",
        "arrow.counterclockwise.circle.fill",
        "wifi.router",
        "wifi.router.fill",
        "powerplug",
        "powerplug.fill",
        "play.fill",
        "play.circle",
        "pause.fill",
        "stop.fill",
        "light.strip.2",
        "lamp.floor.fill",
        "lamp.desk.fill",
        "lamp.ceiling.fill",
        "bolt.fill",
        "waveform.path",
        "sun.max.fill",
        "slider.horizontal.3",
        "flame.fill",
        "dot.radiowaves.left.and.right",
        "checkmark.circle.fill",
        "arrowtriangle.up.fill",
        "arrow.right",
        "minus",
        "plus",
        "xmark",
    };
    for (const QString& name : used) {
        const QString glyph = SymbolTable::glyph(name);
        ASSERT_EQ(glyph.toUcs4().size(), 1) << name.toStdString();
        EXPECT_TRUE(symbols.supportsCharacter(glyph.toUcs4().front())) << name.toStdString();
    }
    EXPECT_EQ(SymbolTable::names().size(), used.size());
}

TEST(SymbolTable, UnknownNameGivesNothing)
{
    EXPECT_TRUE(SymbolTable::glyph(u"lightbulb").isEmpty());
    EXPECT_TRUE(SymbolTable::glyph(u"").isEmpty());
}

TEST(KitFonts, BundleTheHeavyRoundedFaces)
{
    for (const char* style : {"SemiBold", "Bold", "ExtraBold"}) {
        const QRawFont face = bundledFont(QStringLiteral(":/fonts/Dosis-%1.otf").arg(QLatin1String(style)));
        ASSERT_TRUE(face.isValid()) << style;
        EXPECT_EQ(face.familyName(), KitFonts::roundedFamily());
    }
    KitFonts::load();
    KitFonts::load(); // twice: no second copy
    const QStringList styles = QFontDatabase::styles(KitFonts::roundedFamily());
    EXPECT_TRUE(styles.contains(QStringLiteral("ExtraBold"))) << styles.join(u',').toStdString();
    EXPECT_TRUE(QFontDatabase::families().contains(KitFonts::symbolFamily()));
}
