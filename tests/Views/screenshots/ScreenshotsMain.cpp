#include "Platform/SystemClock.h"
#include "SetupRig.h"
#include "StageRig.h"
#include "Views/Shell/GamePalette.h"
#include "Views/ViewClock.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(GlowmillPlugin)

namespace {

// Waits for the window's first drawn frame, at most `milliseconds`.
bool waitForFrame(QQuickWindow& window, int milliseconds)
{
    QEventLoop loop;
    bool drawn = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        drawn = true;
        loop.quit();
    });
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return drawn;
}

// Renders one scene file to <out>/<scene name>.png. A scene's root item gives the picture's size and
// may declare `property ViewClock clock` to read the clock its drawn items use.
bool render(QQmlEngine& engine, ViewClock& clock, const QString& scene, const QDir& out)
{
    QQmlComponent component(&engine, QUrl::fromLocalFile(scene));
    std::unique_ptr<QObject> object(component.beginCreate(engine.rootContext()));
    if (!object) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return false;
    }
    if (object->metaObject()->indexOfProperty("clock") >= 0)
        object->setProperty("clock", QVariant::fromValue(&clock));
    component.completeCreate();
    auto* item = qobject_cast<QQuickItem*>(object.get());
    if (!item) {
        std::fprintf(stderr, "%s: the root is not an Item\n", qPrintable(scene));
        return false;
    }

    QQuickWindow window;
    window.setColor(Qt::black);
    // Every scene is a piece of the game's window, and is drawn in its palette.
    GamePalette::apply(window);
    window.resize(int(item->width()), int(item->height()));
    item->setParentItem(window.contentItem());
    window.show();
    if (!waitForFrame(window, 10000)) {
        std::fprintf(stderr, "%s: no frame drawn\n", qPrintable(scene));
        return false;
    }
    // Let the short glides (the meter's watts, a spinner fading in) reach where they are going.
    {
        QEventLoop settle;
        QTimer::singleShot(400, &settle, &QEventLoop::quit);
        settle.exec();
    }
    const QString file = out.filePath(QFileInfo(scene).completeBaseName() + QStringLiteral(".png"));
    if (!window.grabWindow().save(file)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
        return false;
    }
    item->setParentItem(nullptr);
    std::printf("%s\n", qPrintable(file));
    return true;
}

} // namespace

// ViewsScreenshots OUT-DIR SCENE.qml...
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: ViewsScreenshots OUT-DIR SCENE.qml...\n");
        return 2;
    }
    const QDir out(arguments.first());
    if (!out.exists() && !QDir().mkpath(out.path()))
        return 1;
    SystemClock systemClock;
    ViewClock clock(systemClock);
    // The stage's scenes drive the real controller on virtual time.
    qmlRegisterType<StageRig>("GlowmillTest", 1, 0, "StageRig");
    QQmlEngine engine;
    // The setup screen's scenes run the real controller on its test seams.
    qmlRegisterType<SetupRig>("GlowmillTest", 1, 0, "SetupRig");
    bool ok = true;
    for (const QString& scene : arguments.mid(1))
        ok = render(engine, clock, scene, out) && ok;
    return ok ? 0 : 1;
}
