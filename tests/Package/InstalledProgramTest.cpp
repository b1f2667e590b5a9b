#include "PackageRig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of `name=` in the driver's report.
std::string reported(const QByteArray& report, const char* name)
{
    for (const QByteArray& line : report.split('\n'))
        if (line.startsWith(QByteArray(name) + '='))
            return line.mid(qstrlen(name) + 1).toStdString();
    return {};
}

// The tarball installed under a home of the test's own and started by its launcher, on an X server of
// the test's own, in a bare environment: it shows its window under the desktop entry's window class
// with the icon from its install, the About window's mark and the Credits page's notices come from the
// install, SIGTERM ends it cleanly, and it never so much as looks at the source or build tree.
TEST(InstalledProgram, RunsFromItsInstallAloneAndEndsCleanlyOnSigterm)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString tarball = makeTarball(root.filePath(QStringLiteral("dist")));
    ASSERT_FALSE(tarball.isEmpty());
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("home/config/tallowby"))));
    const QString home = QFileInfo(root.filePath(QStringLiteral("home"))).canonicalFilePath();
    const QString data = home + QStringLiteral("/data");
    const QString prefix = home + QStringLiteral("/.local/opt/glowmill");
    const CommandResult installed =
        runCommand(QStringLiteral(GLOWMILL_SOURCE_DIR "/scripts/install-home"), {tarball}, homeEnvironment(home, data));
    ASSERT_EQ(installed.exitCode, 0) << installed.output.toStdString();
    {
        // Quick Start would open over the main window: this run looks at the main window alone.
        QFile preferences(home + QStringLiteral("/config/tallowby/glowmill.conf"));
        ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
        preferences.write("[General]\nhideQuickStartOnLaunch=true\n");
    }

    // Nothing of the test's own environment: no build-tree paths in it, no platform chosen.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"));
    // A runtime folder that only its user may enter: Qt takes any other for unsafe and falls back to
    // one shared by every program of this user on the machine, where another Glowmill's lock may lie.
    const QString runtime = root.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // No buses: the program does without them, and never starts one of its own that would outlive it.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + home + QStringLiteral("/no-session-bus"));
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + home + QStringLiteral("/no-system-bus"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.scenegraph.time.renderloop=true"));
    // Qt's input-method plugins keep allocations past exit under X.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));

    const QString log = root.filePath(QStringLiteral("program.log"));
    const QString trace = root.filePath(QStringLiteral("program.trace"));
    QProcess driver;
    driver.setProcessEnvironment(environment);
    driver.setWorkingDirectory(home);
    driver.setProcessChannelMode(QProcess::MergedChannels);
    driver.start(QStringLiteral("xvfb-run"),
                 {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"),
                  QStringLiteral(GLOWMILL_SOURCE_DIR "/tests/Package/drive-installed-program"), log, trace,
                  home + QStringLiteral("/.local/bin/glowmill"), QStringLiteral("--demo")});
    ASSERT_TRUE(driver.waitForStarted(20000)) << "xvfb-run is missing: run scripts/bootstrap";
    ASSERT_TRUE(driver.waitForFinished(240000));
    const QByteArray report = driver.readAll();
    const QByteArray output = readAll(log);
    ASSERT_EQ(reported(report, "frame"), "rendered") << report.toStdString() << output.toStdString();

    // The desktop matches the window to the entry by its class, and shows the icon it carries.
    const QByteArray entry = readAll(data + QStringLiteral("/applications/com.tallowby.glowmill.desktop"));
    const QString windowClass =
        QRegularExpression(QStringLiteral("\nStartupWMClass=([^\n]*)\n")).match(QString::fromUtf8(entry)).captured(1);
    ASSERT_FALSE(windowClass.isEmpty()) << entry.toStdString();
    EXPECT_TRUE(
        QString::fromStdString(reported(report, "class")).startsWith(QLatin1Char('"') + windowClass + QLatin1Char('"')))
        << report.toStdString();
    EXPECT_EQ(reported(report, "icon"), "set") << report.toStdString();
    EXPECT_FALSE(reported(report, "about").empty()) << report.toStdString() << output.toStdString();
    EXPECT_EQ(reported(report, "credits"), "read") << report.toStdString();
    EXPECT_EQ(reported(report, "exit"), "0") << report.toStdString() << output.toStdString();
    EXPECT_FALSE(output.contains("qrc:/qt-project.org/imports/Glowmill/")) << "QML warnings:\n" << output.toStdString();

    // What it read: its files from the install (the icon through the links the install made), and
    // nothing at all below the source or build tree.
    const QByteArray calls = readAll(trace);
    ASSERT_FALSE(calls.isEmpty());
    const auto opened = [&](const QString& path) {
        const QRegularExpression call(
            QStringLiteral("open[a-z0-9]*\\([^\"]*\"%1\"[^\n]*\\) = [0-9]+\n").arg(QRegularExpression::escape(path)));
        return call.match(QString::fromUtf8(calls)).hasMatch();
    };
    EXPECT_TRUE(opened(prefix + QStringLiteral("/share/glowmill/ThirdPartyNotices.txt")));
    EXPECT_TRUE(opened(prefix + QStringLiteral("/share/glowmill/Tallowby.svg")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("open[a-z0-9]*\\([^\"]*\"%1/icons/hicolor/[^\"]*/apps/"
                                                  "com\\.tallowby\\.glowmill\\.(png|svg)\"[^\n]*\\) = [0-9]+\n")
                                       .arg(QRegularExpression::escape(data)))
                    .match(QString::fromUtf8(calls))
                    .hasMatch())
        << "the icon, by the application id, from the install's links";
    for (const QByteArray& tree : {QByteArray(GLOWMILL_SOURCE_DIR), QByteArray(GLOWMILL_BUILD_DIR)}) {
        qsizetype at = calls.indexOf("\"" + tree);
        EXPECT_EQ(at, -1) << "looked below " << tree.toStdString() << ": "
                          << calls.mid(calls.lastIndexOf('\n', at) + 1, 300).toStdString();
    }
}

} // namespace
