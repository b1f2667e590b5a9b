#include "ShellRig.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>

namespace {

// Draws the main window, the Settings, information and Quick Start
// windows, each information page too, and keeps the pictures for a person to look at: in
// $GLOWMILL_PICTURES when set (scripts/screenshots sets it), else in the build tree's test-artifacts
// folder.
class WindowPictures : public ::testing::Test, public ShellRig {
protected:
    void SetUp() override
    {
        const QByteArray chosen = qgetenv("GLOWMILL_PICTURES");
        out = QDir(chosen.isEmpty() ? QStringLiteral(GLOWMILL_ARTIFACTS) : QString::fromLocal8Bit(chosen));
        ASSERT_TRUE(out.mkpath(QStringLiteral(".")));
        preferences.setBoolean(QStringLiteral("hideQuickStartOnLaunch"), true);
        open({"--demo"});
    }

    // The window drawn, and not blank: a picture of a single colour means nothing was drawn.
    void keep(const char* identifier, const char* file)
    {
        QQuickWindow* window = app->window(QString::fromLatin1(identifier));
        app->openWindow(QString::fromLatin1(identifier));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << identifier;
        QTest::qWait(50);
        const QImage picture = window->grabWindow();
        ASSERT_FALSE(picture.isNull()) << file;
        EXPECT_EQ(picture.size(), window->size() * window->devicePixelRatio()) << file;
        QSet<QRgb> colours;
        for (int y = 0; y < picture.height(); y += 7)
            for (int x = 0; x < picture.width(); x += 7)
                colours.insert(picture.pixel(x, y));
        EXPECT_GT(colours.size(), 4) << file << " looks blank";
        EXPECT_TRUE(picture.save(out.filePath(QString::fromLatin1(file)))) << file;
    }

    QDir out;
};

TEST_F(WindowPictures, EachWindowAndEachInformationPage)
{
    keep("settings", "window-settings.png");
    model->start();
    keep("settings", "window-settings-busy.png");
    model->stop(false);

    const struct {
        InformationTab tab;
        const char* file;
    } pages[] = {
        {InformationTab::about, "window-information-about.png"},
        {InformationTab::help, "window-information-help.png"},
        {InformationTab::privacy, "window-information-privacy.png"},
        {InformationTab::licenses, "window-information-licenses.png"},
    };
    for (const auto& page : pages) {
        app->information().setTab(page.tab);
        keep("about", page.file);
    }
    keep("quick-start", "window-quick-start.png");
}

// The game's own window in its dark palette.
TEST_F(WindowPictures, MainWindow)
{
    keep("main", "window-main.png");
}

} // namespace
