#include "ShellRig.h"
#include "Views/Information/InformationPages.h"
#include "Views/Information/Product.h"
#include "Views/Shell/GamePalette.h"

#include <QImage>
#include <QPalette>
#include <QQuickItem>

namespace {

class InformationWindow : public ::testing::Test, public ShellRig {
protected:
    void SetUp() override
    {
        preferences.setBoolean(QStringLiteral("hideQuickStartOnLaunch"), true);
        open();
    }

    QQuickWindow* about() const { return app->window(QStringLiteral("about")); }
    QQuickItem* find(const char* name) const { return about()->findChild<QQuickItem*>(QString::fromLatin1(name)); }

    // The page the window shows now.
    QQuickItem* page() const
    {
        QQuickItem* area = find("pageArea");
        return area ? area->property("item").value<QQuickItem*>() : nullptr;
    }
    QString pageName() const { return page() ? page()->objectName() : QString(); }
    QObject* flickable() const { return page()->property("contentItem").value<QObject*>(); }

    // The block of the current page with this title's body text.
    QString body(const char* block) const
    {
        QObject* item = page()->findChild<QObject*>(QString::fromLatin1(block));
        return item ? item->property("body").toString() : QString();
    }
};

TEST_F(InformationWindow, OpensOnThePageTheCommandChose)
{
    const struct {
        InformationTab tab;
        const char* page;
        int segment;
    } cases[] = {
        {InformationTab::privacy, "privacyPage", 2},
        {InformationTab::about, "aboutPage", 0},
        {InformationTab::licenses, "licensesPage", 3},
        {InformationTab::help, "helpPage", 1},
    };
    for (const auto& c : cases) {
        about()->close();
        app->openInformation(c.tab);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(about())) << c.page;
        EXPECT_EQ(pageName(), c.page);
        EXPECT_EQ(find("pagePicker")->property("currentIndex").toInt(), c.segment) << c.page;
    }

    // The picker writes the shared page, which the next opening keeps.
    find("pagePicker")->setProperty("currentIndex", 2);
    EXPECT_EQ(app->information().tab(), InformationTab::privacy);
    about()->close();
    app->openWindow(QStringLiteral("about"));
    EXPECT_EQ(pageName(), "privacyPage");
}

TEST_F(InformationWindow, EveryPageStartsAtItsTop)
{
    app->openInformation(InformationTab::help);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about()));
    QObject* help = flickable();
    ASSERT_GT(help->property("contentHeight").toDouble(), help->property("height").toDouble())
        << "the help page is taller than the window, so it scrolls";
    help->setProperty("contentY", 300);
    QCoreApplication::processEvents();

    app->information().setTab(InformationTab::privacy);
    EXPECT_EQ(pageName(), "privacyPage");
    EXPECT_EQ(flickable()->property("contentY").toDouble(), 0);
    app->information().setTab(InformationTab::help);
    EXPECT_EQ(flickable()->property("contentY").toDouble(), 0);
}

TEST_F(InformationWindow, PagesStateWhatIsTrueOnThisComputer)
{
    app->openInformation(InformationTab::privacy);
    EXPECT_TRUE(body("storedBlock").contains(InformationPages::preferencesFile()));
    EXPECT_TRUE(body("storedBlock").contains("keyring"));
    EXPECT_TRUE(body("removeBlock").contains(InformationPages::recoveryFolder()));
    EXPECT_TRUE(body("removeBlock").contains("$XDG_DATA_HOME/Glowmill"));

    app->information().setTab(InformationTab::help);
    EXPECT_EQ(body("keyboardBlock"), InformationPages::keyboard());

    app->information().setTab(InformationTab::licenses);
    EXPECT_EQ(page()->findChild<QObject*>("notices")->property("text").toString(), Product::notices());

    // No page speaks of the other platform.
    for (InformationTab tab : {InformationTab::help, InformationTab::privacy, InformationTab::licenses}) {
        app->information().setTab(tab);
        for (QObject* child : page()->findChildren<QObject*>()) {
            if (child->objectName() == "notices")
                continue; // the parts' own licence texts
            const QString text = child->property("text").toString() + child->property("body").toString();
            for (const char* word :
                 {"macOS", "Mac ", "login Keychain", "Keychain credentials", "\u2318", "Application Support"})
                EXPECT_FALSE(text.contains(QString::fromUtf8(word))) << word << " in " << text.left(80).toStdString();
        }
    }
}

// The About page shows the publisher mark from the program's files, tinted against the window's palette.
TEST_F(InformationWindow, AboutPageShowsThePublisherMarkInTheAppearancesTint)
{
    app->openInformation(InformationTab::about);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about()));
    QQuickItem* mark = page()->findChild<QQuickItem*>(QStringLiteral("publisherMark"));
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(mark->property("source").toString(), Product::publisherMark());
    EXPECT_EQ(mark->width(), 124);
    EXPECT_EQ(mark->height(), 160);
    const bool dark = about()
                          ->findChild<QQuickItem*>(QStringLiteral("aboutView"))
                          ->property("palette")
                          .value<QPalette>()
                          .color(QPalette::Window)
                          .lightnessF() < 0.5;
    EXPECT_EQ(mark->property("color").value<QColor>().rgb(),
              dark ? QColor(251, 250, 249).rgb() : QColor(20, 19, 18).rgb());
}

TEST_F(InformationWindow, HeaderShowsVersionAndBuild)
{
    app->openInformation(InformationTab::about);
    EXPECT_EQ(find("versionLine")->property("text").toString(),
              "Version " + Product::version() + " (" + Product::build() + ")");
}

// A page longer than its area shows its scroll bar at rest, so that text cut at the bottom says that
// there is more; a page that fits shows none.
TEST_F(InformationWindow, APageLongerThanItsAreaShowsItsScrollBar)
{
    const struct {
        InformationTab tab;
        int height;
        bool longer;
    } cases[] = {
        {InformationTab::help, 640, true},
        {InformationTab::licenses, 640, true},
        {InformationTab::privacy, 1600, false},
    };
    for (const auto& c : cases) {
        app->openInformation(c.tab);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(about()));
        about()->resize(620, c.height);
        QTest::qWait(50);
        const QString name = pageName();
        QObject* view = flickable();
        ASSERT_EQ(view->property("contentHeight").toDouble() > view->property("height").toDouble(), c.longer)
            << name.toStdString();
        QQuickItem* bar = nullptr;
        for (QQuickItem* child : page()->findChildren<QQuickItem*>())
            if (child->inherits("QQuickScrollBar") && child->property("orientation").toInt() == Qt::Vertical)
                bar = child;
        ASSERT_TRUE(bar) << name.toStdString();
        auto* handle = bar->property("contentItem").value<QQuickItem*>();
        const bool shown = bar->isVisible() && handle && handle->isVisible() && handle->opacity() > 0.5;
        EXPECT_EQ(shown, c.longer) << name.toStdString();
        if (!c.longer)
            continue;
        // Drawn: the handle stands out from the window's margin beside it.
        const QImage drawn = about()->grabWindow().convertToFormat(QImage::Format_RGB32);
        const qreal scale = about()->effectiveDevicePixelRatio();
        const QPointF middle = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)) * scale;
        const QPointF beside = bar->mapToScene(QPointF(bar->width() + 4, handle->y() + handle->height() / 2)) * scale;
        EXPECT_GT(std::abs(qGray(drawn.pixel(middle.toPoint())) - qGray(drawn.pixel(beside.toPoint()))), 30)
            << name.toStdString();
    }
}

// The mark as drawn, on the desktop's light palette and on a dark one: the drawing's solid parts take
// the tint of that look, and the rest of the frame shows the window behind it.
TEST_F(InformationWindow, PublisherMarkIsDrawnInTheTintOfTheWindowsLook)
{
    app->openInformation(InformationTab::about);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about()));
    const struct {
        const char* look;
        bool dark;
        QRgb tint;
    } looks[] = {
        {"light", false, qRgb(20, 19, 18)},
        {"dark", true, qRgb(251, 250, 249)},
    };
    for (const auto& look : looks) {
        if (look.dark)
            GamePalette::apply(*about());
        QTest::qWait(50);
        QQuickItem* mark = page()->findChild<QQuickItem*>(QStringLiteral("publisherMark"));
        ASSERT_NE(mark, nullptr);
        const QImage drawn = about()->grabWindow().convertToFormat(QImage::Format_RGB32);
        const qreal scale = about()->effectiveDevicePixelRatio();
        const QRectF scene = mark->mapRectToScene(QRectF(0, 0, mark->width(), mark->height()));
        const QRect area = QRectF(scene.topLeft() * scale, scene.size() * scale).toAlignedRect() & drawn.rect();
        ASSERT_FALSE(area.isEmpty()) << look.look;
        // The pixel farthest from the window's own colour is the mark's.
        const int behind = qGray(drawn.pixel(area.topLeft()));
        QRgb farthest = drawn.pixel(area.topLeft());
        int inTint = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb pixel = drawn.pixel(x, y);
                if (std::abs(qGray(pixel) - behind) > std::abs(qGray(farthest) - behind))
                    farthest = pixel;
                inTint += pixel == look.tint;
            }
        EXPECT_EQ(QColor(farthest).name(), QColor(look.tint).name()) << look.look;
        EXPECT_GT(inTint, area.width() * area.height() / 20) << look.look << ": the mark's solid parts";
        EXPECT_EQ(look.dark, behind < 128) << look.look;
    }
}

// A text page scrolls by keyboard once it has the focus, which it takes as it opens.
TEST_F(InformationWindow, PagesScrollByKeyboard)
{
    app->openInformation(InformationTab::licenses);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about()));
    about()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(about()));
    EXPECT_TRUE(page()->hasActiveFocus());

    QObject* scrolled = flickable();
    const double height = scrolled->property("height").toDouble();
    const double last = scrolled->property("contentHeight").toDouble() - height;
    ASSERT_GT(last, height) << "the licences page is more than a page taller than the window";
    const auto y = [&] { return scrolled->property("contentY").toDouble(); };
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(about(), key);
        return y();
    };

    EXPECT_EQ(press(Qt::Key_Up), 0) << "stops at the top";
    EXPECT_EQ(press(Qt::Key_PageUp), 0);
    const double line = press(Qt::Key_Down);
    EXPECT_GT(line, 0);
    EXPECT_DOUBLE_EQ(press(Qt::Key_PageDown), height) << "a page less a line on: that line stays in view";
    EXPECT_DOUBLE_EQ(press(Qt::Key_End), last);
    EXPECT_DOUBLE_EQ(press(Qt::Key_Down), last) << "stops at the end";
    EXPECT_DOUBLE_EQ(press(Qt::Key_PageDown), last);
    EXPECT_DOUBLE_EQ(press(Qt::Key_Up), last - line);
    EXPECT_EQ(press(Qt::Key_Home), 0);

    // The next page takes the focus in its turn.
    app->information().setTab(InformationTab::help);
    EXPECT_TRUE(page()->hasActiveFocus());
    scrolled = flickable();
    EXPECT_GT(press(Qt::Key_PageDown), 0);

    // Tab comes back to it from the picker.
    find("pagePicker")->forceActiveFocus();
    ASSERT_FALSE(page()->hasActiveFocus());
    for (int tab = 0; tab < 6 && !page()->hasActiveFocus(); ++tab)
        QTest::keyClick(about(), Qt::Key_Tab);
    EXPECT_TRUE(page()->hasActiveFocus());
}

TEST_F(InformationWindow, SegmentsAreReadAsTheyShow)
{
    app->openInformation(InformationTab::about);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about()));
    QStringList segments;
    for (const ReadElement& element : readAloud(about())) {
        if (element.role == QAccessible::PageTab)
            segments.append(element.name);
    }
    EXPECT_EQ(segments, (QStringList{"About", "How to play", "Privacy", "Credits & licenses"}));
}

} // namespace
