/*
 * Makes sure that every symbol name the screens use can be drawn, either as a glyph of the bundled
 * icon font or as an SVG picture. Font files are read straight from the resources to check their
 * glyphs and family names. The lamp test goes further and renders each archetype's symbol to an
 * image, then compares the images with one another. Tests that find fonts by family name first
 * call KitFonts::load(), which registers them.
 */
#include "Views/Kit/SymbolTable.h"
#include "Views/Kit/KitFonts.h"
#include "Views/Kit/SymbolPicture.h"
#include "Views/Setup/SetupRules.h"

#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QRawFont>
#include <QSvgRenderer>

#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Reads a font without registering it with the application. A missing resource gives a default
// QRawFont, which is not valid, so callers must check isValid() before they trust a result.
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
        // A name has either a picture or a glyph, not both; a picture is looked for first and must
        // parse as SVG.
        if (const QString picture = SymbolTable::picture(name); !picture.isEmpty()) {
            EXPECT_TRUE(SymbolTable::glyph(name).isEmpty()) << name.toStdString();
            EXPECT_TRUE(QSvgRenderer(picture).isValid()) << name.toStdString();
            continue;
        }
        const QString glyph = SymbolTable::glyph(name);
        // Counted in code points: an icon above U+FFFF takes two UTF-16 units, so the string's own
        // size would be 2 for a single glyph.
        ASSERT_EQ(glyph.toUcs4().size(), 1) << name.toStdString();
        EXPECT_TRUE(symbols.supportsCharacter(glyph.toUcs4().front())) << name.toStdString();
    }
    // Every listed name was found above, so equal counts mean that the table has no names beyond
    // this list. A symbol added to the table must be added here too.
    EXPECT_EQ(SymbolTable::names().size(), used.size());
}

// Each lamp archetype the lamp tiles tell apart gets a picture of its own, as the tile draws it: the
// font's glyph, or our drawing where the font has none.
TEST(SymbolTable, EveryLampArchetypeLooksDifferent)
{
    // Must come before the drawing, or QFont would not find the symbol family and would fall back
    // to another font.
    KitFonts::load();
    const QStringList archetypes = {"hue_lightstrip", "pendant_round", "floor_shade", "table_shade", "classic_bulb"};
    const QSize size(48, 48);
    std::vector<std::pair<QString, QImage>> drawn;
    for (const QString& archetype : archetypes) {
        const QString name = SetupRules::archetypeSymbol(archetype);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        if (SymbolTable::picture(name).isEmpty()) {
            // A new QImage has undefined pixels, which would spoil both the coverage count and the
            // comparison.
            image.fill(Qt::transparent);
            QPainter painter(&image);
            QFont font(KitFonts::symbolFamily());
            // Set in pixels, so that the glyph fills the 48-pixel image whatever the screen's
            // resolution.
            font.setPixelSize(size.height());
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(image.rect(), Qt::AlignCenter, SymbolTable::glyph(name));
        } else {
            SymbolPicture picture;
            picture.setColor(Qt::white);
            picture.setName(name);
            ASSERT_TRUE(picture.available()) << name.toStdString();
            image = picture.tinted(size);
        }
        // Something is drawn, and not a full square.
        int covered = 0;
        // Counts the pixels that are more than half opaque. Of 48 * 48 = 2304, more than 230 and
        // fewer than 2073 must be covered, which rules out an empty image and a filled block.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                covered += qAlpha(image.pixel(x, y)) > 128;
        EXPECT_GT(covered, size.width() * size.height() / 10) << name.toStdString();
        EXPECT_LT(covered, size.width() * size.height() * 9 / 10) << name.toStdString();
        // Each image is compared with all earlier ones, so every pair is checked once. Two
        // archetypes that map to the same symbol fail here as well.
        for (const auto& [other, otherImage] : drawn)
            EXPECT_NE(image, otherImage) << name.toStdString() << " looks like " << other.toStdString();
        drawn.emplace_back(name, image);
    }
}

TEST(SymbolTable, UnknownNameGivesNothing)
{
    // Names must match in full: "lightbulb" is only the start of several known names.
    EXPECT_TRUE(SymbolTable::glyph(u"lightbulb").isEmpty());
    EXPECT_TRUE(SymbolTable::glyph(u"").isEmpty());
}

TEST(KitFonts, BundleTheHeavyRoundedFaces)
{
    for (const char* style : {"SemiBold", "Bold", "ExtraBold"}) {
        const QRawFont face = bundledFont(QStringLiteral(":/fonts/Dosis-%1.otf").arg(QLatin1String(style)));
        ASSERT_TRUE(face.isValid()) << style;
        // All three weights must share one family name, so that they are found as styles of a
        // single family.
        EXPECT_EQ(face.familyName(), KitFonts::roundedFamily());
    }
    KitFonts::load();
    KitFonts::load(); // twice: no second copy
    const QStringList styles = QFontDatabase::styles(KitFonts::roundedFamily());
    EXPECT_TRUE(styles.contains(QStringLiteral("ExtraBold"))) << styles.join(u',').toStdString();
    EXPECT_TRUE(QFontDatabase::families().contains(KitFonts::symbolFamily()));
}
