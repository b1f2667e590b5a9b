#pragma once

#include "App/AppModelRig.h"
#include "Views/Shell/GlowmillApp.h"

#include <QAccessible>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>

#include <memory>

// What a screen reader finds in `window`: each element's role and name, in the tree's order. Qt gives the
// items their accessible elements as accessibility comes on, which this stands in for.
struct ReadElement {
    QAccessible::Role role;
    QString name;
    bool operator==(const ReadElement&) const = default;
};
inline QList<ReadElement> readAloud(QWindow* window)
{
    QAccessible::setActive(true);
    QList<ReadElement> elements;
    const auto walk = [&](const auto& self, QAccessibleInterface* element) -> void {
        for (int i = 0; i < element->childCount(); ++i) {
            QAccessibleInterface* child = element->child(i);
            if (!child || child->state().invisible)
                continue;
            elements.append({child->role(), child->text(QAccessible::Name)});
            self(self, child);
        }
    };
    if (QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window))
        walk(walk, root);
    return elements;
}

// The program's windows in an offscreen engine around the real controller on its test seams: virtual
// time, a scripted trainer, preferences in memory and a data folder of the test's own.
struct ShellRig : AppModelRig {
    std::unique_ptr<GlowmillApp> app;
    std::unique_ptr<QQmlApplicationEngine> engine;

    ~ShellRig()
    {
        // The windows go first: their bindings read the app and the controller to the end.
        engine.reset();
        app.reset();
    }

    // Starts the controller with `arguments`, then builds the windows; the main window shows.
    void open(const QStringList& arguments = {})
    {
        launch(arguments);
        app = std::make_unique<GlowmillApp>(*model, preferences);
        engine = std::make_unique<QQmlApplicationEngine>();
        ASSERT_TRUE(app->load(*engine));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mainWindow()));
    }

    QQuickWindow* mainWindow() const { return app->window(QStringLiteral("main")); }

    bool shows(const char* identifier) const
    {
        QQuickWindow* window = app->window(QString::fromLatin1(identifier));
        return window && window->isVisible();
    }

    // One of the Generator menu's commands ("start", "pause", ...).
    QObject* command(const char* name) const
    {
        QObject* commands = mainWindow()->findChild<QObject*>(QStringLiteral("generatorCommands"));
        return commands ? commands->property(name).value<QObject*>() : nullptr;
    }

    // A menu item by its object name, wherever its menu is.
    QObject* menuItem(const char* name) const { return mainWindow()->findChild<QObject*>(QString::fromLatin1(name)); }
};
