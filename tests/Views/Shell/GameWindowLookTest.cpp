#include "ShellRig.h"

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QQuickItem>

namespace {

// The mean grey (0...255) of a part of a picture, in the picture's own pixels.
double meanGrey(const QImage& picture, QRect part)
{
    part &= picture.rect();
    if (part.isEmpty())
        return -1;
    double sum = 0;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            sum += (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / 3.0;
        }
    return sum / (double(part.width()) * part.height());
}

// Where an item is drawn in a grab of its window.
QRect drawnRect(const QQuickItem& item)
{
    const qreal scale = item.window()->effectiveDevicePixelRatio();
    const QRectF scene = item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
    return QRectF(scene.topLeft() * scale, scene.size() * scale).toAlignedRect();
}

// The game's window on the real controller, drawn by Fusion; the other windows beside it.
class GameWindowLook : public ::testing::Test, public ShellRig {
protected:
    void SetUp() override
    {
        preferences.setBoolean(QStringLiteral("hideQuickStartOnLaunch"), true);
        open({"--demo"});
    }

    QImage picture(QQuickWindow* window) const
    {
        QTest::qWait(50);
        return window->grabWindow().convertToFormat(QImage::Format_RGB32);
    }

    QQuickItem* item(const char* name) const
    {
        auto* found = mainWindow()->findChild<QQuickItem*>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
};

TEST_F(GameWindowLook, MenuBarAndItsMenusAreDark)
{
    QQuickItem* bar = item("menuBar");
    ASSERT_TRUE(bar);
    EXPECT_LT(meanGrey(picture(mainWindow()), drawnRect(*bar)), 60) << "the menu bar over the dark room";

    // Its menus take the window's palette: Fusion fills a menu with its base colour and writes its rows
    // in its text colour. (Not drawn here: Qt 6.4 loses the images of a menu that has been drawn,
    // which the leak check would report.)
    for (const char* row : {"startItem", "aboutItem", "quickStartItem"}) {
        QObject* item = menuItem(row);
        ASSERT_TRUE(item) << row;
        auto* menu = item->property("menu").value<QObject*>();
        ASSERT_TRUE(menu) << row;
        auto* palette = menu->property("palette").value<QObject*>();
        ASSERT_TRUE(palette) << row;
        EXPECT_LT(palette->property("base").value<QColor>().lightnessF(), 0.25) << row;
        EXPECT_GT(palette->property("text").value<QColor>().lightnessF(), 0.75) << row;
        EXPECT_GT(palette->property("windowText").value<QColor>().lightnessF(), 0.75) << row;
    }
}

TEST_F(GameWindowLook, TheDemoPedalsSwitchIsDrawnDark)
{
    QQuickItem* autoSwitch = item("autoSwitch");
    ASSERT_TRUE(autoSwitch);
    ASSERT_FALSE(autoSwitch->property("checked").toBool());
    auto* track = autoSwitch->property("indicator").value<QQuickItem*>();
    ASSERT_TRUE(track);
    const QImage drawn = picture(mainWindow());
    EXPECT_LT(meanGrey(drawn, drawnRect(*track)), 90) << "the switch's track, off";
}

// The Settings, information and Quick Start windows keep the desktop's own palette.
TEST_F(GameWindowLook, OtherWindowsKeepTheDesktopsLook)
{
    const double desktopGrey = qGray(QGuiApplication::palette().color(QPalette::Window).rgb());
    for (const char* identifier : {"settings", "about", "quick-start"}) {
        app->openWindow(QString::fromLatin1(identifier));
        QQuickWindow* window = app->window(QString::fromLatin1(identifier));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << identifier;
        const QImage drawn = picture(window);
        // The window's margin, where only its background shows.
        EXPECT_NEAR(meanGrey(drawn, QRect(0, 0, drawn.width(), 4)), desktopGrey, 12) << identifier;
    }
}

} // namespace
