/*
 * Checks how the program picks the folder that holds its own files, what it reads from there, and
 * how the publisher's mark is painted. One test builds a small install in a temporary folder, asks
 * for the resources of four program folders and hands the installed answer to the notices and mark
 * lookups. The other loads the built-in mark into a tinted drawing and inspects the rendered image
 * pixel by pixel.
 */
#include "Views/Information/Product.h"
#include "Views/Kit/TintedDrawing.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // The folder has to come first, as QFile creates no missing parents. The chain stops at the
    // first failure, and a short write counts as a failure too.
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size();
}

// An installed program finds its files in its own install wherever that lies; a build tree's program
// has its built-in copies; an install without its files has none, not the build's.
TEST(ProductResources, ComeFromTheInstallBesideAnInstalledProgram)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString install = root.filePath(QStringLiteral("opt/glowmill"));
    ASSERT_TRUE(
        write(install + QStringLiteral("/share/glowmill/ThirdPartyNotices.txt"), "Installed notices \xc3\xa4\n"));
    ASSERT_TRUE(write(install + QStringLiteral("/share/glowmill/Tallowby.svg"),
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>"));
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("bare/bin"))));

    // The path with dots must give the same text as the plain one, so lib/../bin has to be
    // resolved before the answer is built. The folder build/src/Program is not created on disk,
    // yet it must give the built-in copies.
    const struct {
        const char* name;
        QString programFolder;
        std::optional<QString> resources;
    } cases[] = {
        {"installed", install + QStringLiteral("/bin"), install + QStringLiteral("/share/glowmill")},
        {"installed, reached by a path with dots", install + QStringLiteral("/lib/../bin"),
         install + QStringLiteral("/share/glowmill")},
        {"installed without its files", root.filePath(QStringLiteral("bare/bin")), std::nullopt},
        {"a build tree", root.filePath(QStringLiteral("build/src/Program")), Product::builtInResources},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Product::resourcesFor(c.programFolder), c.resources) << c.name;

    const std::optional<QString> installed = Product::resourcesFor(install + QStringLiteral("/bin"));
    EXPECT_EQ(Product::noticesIn(installed), QString::fromUtf8("Installed notices \xc3\xa4\n"));
    EXPECT_EQ(Product::publisherMarkIn(installed), install + QStringLiteral("/share/glowmill/Tallowby.svg"));
    EXPECT_EQ(Product::noticesIn(std::nullopt), Product::noticesUnavailable);
    EXPECT_EQ(Product::publisherMarkIn(std::nullopt), QString());
    // The folder in `installed` stays the same while its file goes, so the lookup has to look at
    // the disk again on this call.
    ASSERT_TRUE(QFile::remove(install + QStringLiteral("/share/glowmill/Tallowby.svg")));
    EXPECT_EQ(Product::publisherMarkIn(installed), QString()) << "no mark, no file name";

    // This test runs from the build tree: its copies are built in.
    EXPECT_EQ(Product::resources(), Product::builtInResources);
    EXPECT_EQ(Product::publisherMark(), Product::builtInResources + QStringLiteral("/Tallowby.svg"));
}

// The mark is a template: its coverage in one colour, fitted and centred; no drawing, no pixels.
TEST(PublisherMarkDrawing, PaintsOnlyTheTintKeepingTheShape)
{
    TintedDrawing mark;
    mark.setSource(Product::publisherMark());
    ASSERT_TRUE(mark.loaded());
    // One tint is near white and one near black, so a drawing that kept its own colours could not
    // match both.
    for (const QColor tint : {QColor(251, 250, 249), QColor(20, 19, 18)}) {
        mark.setColor(tint);
        // Wider than the drawing: it is centred, with clear sides.
        const QImage image = mark.tinted(QSize(248, 160)).convertToFormat(QImage::Format_ARGB32);
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Partly covered edge pixels can lose colour precision when converted from
                // premultiplied form, so the exact comparison is limited to full alpha.
                if (pixel.alpha() == 255) {
                    ++opaque;
                    ASSERT_EQ(pixel.rgb(), tint.rgb()) << x << "," << y;
                }
                // The drawing is 124 wide when 160 high, which leaves (248 - 124) / 2 = 62 clear
                // columns on either side: 0 to 61 and 186 to 247.
                if (x < 62 || x >= 186) {
                    ASSERT_EQ(pixel.alpha(), 0) << "outside the fitted drawing at " << x << "," << y;
                }
            }
        }
        // The bound is 3968 pixels, a fifth of the fitted area. Without it an empty image would
        // pass, as the colour check above would have nothing to compare.
        EXPECT_GT(opaque, 124 * 160 / 5) << "the mark's shapes are drawn";
        EXPECT_EQ(image.pixelColor(124, 2).alpha(), 0) << "the flame's tip leaves the top clear";
    }

    // The mark is still loaded from the steps above, so a source that cannot be read must also
    // drop the earlier drawing.
    for (const QString& source : {QString(), QStringLiteral("/nonexistent/Tallowby.svg")}) {
        mark.setSource(source);
        EXPECT_FALSE(mark.loaded());
        const QImage empty = mark.tinted(QSize(124, 160));
        EXPECT_EQ(empty, [] {
            // A new QImage has undefined pixels, hence the fill. The comparison covers size and
            // format too, so an empty mark must still return an image of the requested size.
            QImage clear(124, 160, QImage::Format_ARGB32_Premultiplied);
            clear.fill(Qt::transparent);
            return clear;
        }());
    }
}

} // namespace
