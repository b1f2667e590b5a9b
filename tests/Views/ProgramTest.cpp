#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/stat.h>

namespace {

// The X server's framebuffer as Xvfb keeps it in its -fbdir file (XWD: a big-endian header, a colour
// map, then the pixels), for 32-bit true-colour pixels.
QImage readFramebuffer(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const auto field = [&](int index) {
        return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData()) + 4 * index);
    };
    if (bytes.size() < 100 || field(11) != 32)
        return {};
    const quint32 width = field(4), height = field(5), stride = field(12), littleEndian = field(7) == 0;
    const qsizetype start = qsizetype(field(0)) + qsizetype(field(19)) * 12;
    if (bytes.size() < start + qsizetype(stride) * height)
        return {};
    QImage image(int(width), int(height), QImage::Format_RGB32);
    for (quint32 y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uchar*>(bytes.constData() + start + qsizetype(stride) * y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (quint32 x = 0; x < width; ++x)
            out[x] = 0xff000000u |
                     (littleEndian ? qFromLittleEndian<quint32>(row + 4 * x) : qFromBigEndian<quint32>(row + 4 * x));
    }
    return image;
}

// Glowmill itself, started the way a person starts it, on an X server of the test's own.
TEST(Program, DemoShowsTheMainWindowAndEndsCleanlyOnSigterm)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString config = home.filePath(QStringLiteral("config"));
    const QString framebuffer = home.filePath(QStringLiteral("framebuffer"));
    ASSERT_TRUE(QDir().mkpath(config + QStringLiteral("/tallowby")) && QDir().mkpath(framebuffer));
    {
        // Quick Start would open over the main window: this run looks at the main window alone.
        QFile preferences(config + QStringLiteral("/tallowby/glowmill.conf"));
        ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
        preferences.write("[General]\nhideQuickStartOnLaunch=true\n");
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    // The render loop reports each frame it draws: the first report is the first frame.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.scenegraph.time.renderloop=true"));
    // Qt's input-method plugins keep allocations past exit under X; the program's own code is
    // checked for leaks by the other tests.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));

    const QString pidFile = home.filePath(QStringLiteral("pid"));
    QProcess xvfb;
    xvfb.setProcessEnvironment(environment);
    xvfb.setProcessChannelMode(QProcess::MergedChannels);
    xvfb.start(QStringLiteral("xvfb-run"),
               {QStringLiteral("-a"), QStringLiteral("-s"),
                QStringLiteral("-screen 0 1280x1024x24 -fbdir ") + framebuffer, QStringLiteral("sh"),
                QStringLiteral("-c"), QStringLiteral("echo $$ > \"$0\"; exec \"$1\" --demo"), pidFile,
                QStringLiteral(GLOWMILL_PROGRAM)});
    ASSERT_TRUE(xvfb.waitForStarted(20000)) << "xvfb-run is missing: run scripts/bootstrap";

    QByteArray output;
    const bool drawn = QTest::qWaitFor(
        [&] {
            output += xvfb.readAll();
            return output.contains("frame rendered") || xvfb.state() == QProcess::NotRunning;
        },
        60000);
    ASSERT_TRUE(drawn && output.contains("frame rendered")) << output.toStdString();
    // The first frames can come before the room is drawn, and a busy machine takes its time: look
    // until the window shows something other than the bare screen around it.
    QImage screen;
    const bool roomShown = QTest::qWaitFor(
        [&] {
            output += xvfb.readAll();
            screen = readFramebuffer(framebuffer + QStringLiteral("/Xvfb_screen0"));
            return !screen.isNull() && screen.pixelColor(1000, 700) != screen.pixelColor(1200, 1000);
        },
        30000);
    ASSERT_FALSE(screen.isNull());
    EXPECT_TRUE(roomShown) << "the window never drew more than the bare screen";
    const QString artifacts = QStringLiteral(GLOWMILL_ARTIFACTS);
    ASSERT_TRUE(QDir().mkpath(artifacts));
    EXPECT_TRUE(screen.save(artifacts + QStringLiteral("/glowmill-demo.png")));
    // The main window sits at the top left with no window manager: its room fills it, at least as
    // bright and as warm as the bare night (how much more depends on how far the demo's light rose).
    const QColor night = QColor::fromRgbF(0.055f, 0.047f, 0.043f);
    const QColor inside = screen.pixelColor(1000, 700);
    const QColor outside = screen.pixelColor(1200, 1000);
    EXPECT_NE(inside, outside) << inside.name().toStdString();
    EXPECT_GE(inside.red(), night.red() - 2) << inside.name().toStdString();
    EXPECT_GT(inside.red(), inside.blue()) << inside.name().toStdString();

    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    const int program = pid.readAll().trimmed().toInt();
    ASSERT_GT(program, 0);
    ASSERT_EQ(kill(program, SIGTERM), 0);
    ASSERT_TRUE(xvfb.waitForFinished(60000));
    output += xvfb.readAll();
    EXPECT_EQ(xvfb.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(xvfb.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains("qrc:/qt-project.org/imports/Glowmill/")) << "QML warnings:\n" << output.toStdString();
}

// A named pipe where the light-recovery record belongs: opening it would wait for a writer forever,
// before the event loop runs, so that only SIGKILL could end the program. It is set aside as unreadable
// instead, the window comes up saying so, and SIGTERM ends it cleanly.
TEST(Program, ANamedPipeInPlaceOfTheRecoveryRecordIsSetAsideAndTheProgramStillQuits)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString config = home.filePath(QStringLiteral("config"));
    const QString recoveryFolder = home.filePath(QStringLiteral("data/Glowmill"));
    const QString record = recoveryFolder + QStringLiteral("/recovery.json");
    const QString framebuffer = home.filePath(QStringLiteral("framebuffer"));
    ASSERT_TRUE(QDir().mkpath(config + QStringLiteral("/tallowby")) && QDir().mkpath(recoveryFolder) &&
                QDir().mkpath(framebuffer));
    {
        QFile preferences(config + QStringLiteral("/tallowby/glowmill.conf"));
        ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
        preferences.write("[General]\nhideQuickStartOnLaunch=true\n");
    }
    ASSERT_EQ(mkfifo(QFile::encodeName(record).constData(), 0600), 0);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.scenegraph.time.renderloop=true"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));

    const QString pidFile = home.filePath(QStringLiteral("pid"));
    QProcess xvfb;
    xvfb.setProcessEnvironment(environment);
    xvfb.setProcessChannelMode(QProcess::MergedChannels);
    xvfb.start(QStringLiteral("xvfb-run"),
               {QStringLiteral("-a"), QStringLiteral("-s"),
                QStringLiteral("-screen 0 1280x1024x24 -fbdir ") + framebuffer, QStringLiteral("sh"),
                QStringLiteral("-c"), QStringLiteral("echo $$ > \"$0\"; exec \"$1\" --demo"), pidFile,
                QStringLiteral(GLOWMILL_PROGRAM)});
    ASSERT_TRUE(xvfb.waitForStarted(20000)) << "xvfb-run is missing: run scripts/bootstrap";
    // A program stuck on the pipe hears no SIGTERM: whatever happens here, it must not outlive the test.
    const auto programPid = [&] {
        QFile pid(pidFile);
        return pid.open(QIODevice::ReadOnly) ? pid.readAll().trimmed().toInt() : 0;
    };
    struct Killer {
        QProcess& xvfb;
        std::function<int()> pid;
        ~Killer()
        {
            // xvfb-run then ends its X server itself.
            if (const int program = pid(); program > 0 && xvfb.state() != QProcess::NotRunning) {
                kill(program, SIGKILL);
                xvfb.waitForFinished(20000);
            }
        }
    } killer{xvfb, programPid};

    QByteArray output;
    const bool drawn = QTest::qWaitFor(
        [&] {
            output += xvfb.readAll();
            return output.contains("frame rendered") || xvfb.state() == QProcess::NotRunning;
        },
        60000);
    ASSERT_TRUE(drawn && output.contains("frame rendered")) << "the window never came up\n" << output.toStdString();
    EXPECT_TRUE(output.contains("Saved light recovery couldn't be read")) << output.toStdString();
    EXPECT_TRUE(output.contains("is a named pipe, not a file")) << output.toStdString();
    struct stat kept {};
    ASSERT_EQ(::lstat(QFile::encodeName(record + QStringLiteral(".unreadable")).constData(), &kept), 0);
    EXPECT_TRUE(S_ISFIFO(kept.st_mode)) << "the pipe itself is kept, under a name of its own";
    EXPECT_FALSE(QFileInfo::exists(record));
    QImage screen;
    const bool roomShown = QTest::qWaitFor(
        [&] {
            output += xvfb.readAll();
            screen = readFramebuffer(framebuffer + QStringLiteral("/Xvfb_screen0"));
            return !screen.isNull() && screen.pixelColor(1000, 700) != screen.pixelColor(1200, 1000);
        },
        30000);
    ASSERT_TRUE(roomShown && !screen.isNull()) << "the window never drew more than the bare screen";
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(GLOWMILL_ARTIFACTS)));
    EXPECT_TRUE(screen.save(QStringLiteral(GLOWMILL_ARTIFACTS) + QStringLiteral("/glowmill-recovery-pipe.png")));
    // The error banner under the title bar: its warning sign is the one strong red at the window's top left.
    const auto warningSignShown = [&] {
        for (int y = 50; y < 100; ++y)
            for (int x = 20; x < 80; ++x) {
                const QColor c = screen.pixelColor(x, y);
                if (c.red() > 180 && c.green() < 110 && c.blue() < 110)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(warningSignShown()) << "no error banner: see glowmill-recovery-pipe.png";

    const int program = programPid();
    ASSERT_GT(program, 0);
    ASSERT_EQ(kill(program, SIGTERM), 0);
    ASSERT_TRUE(xvfb.waitForFinished(60000)) << "SIGTERM did not end the program";
    output += xvfb.readAll();
    EXPECT_EQ(xvfb.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(xvfb.exitCode(), 0) << output.toStdString();
}

// Without a display, both the program and the run command say so in one line and fail, before
// anything is built or drawn.
TEST(Program, WithoutADisplaySaysSoInOneLine)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));

    const QStringList commands[] = {
        {QStringLiteral(GLOWMILL_PROGRAM), QStringLiteral("--demo")},
        {QStringLiteral(GLOWMILL_SOURCE_DIR "/scripts/play"), QStringLiteral("--demo")},
    };
    for (const QStringList& command : commands) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(command.first(), command.mid(1));
        ASSERT_TRUE(process.waitForFinished(60000)) << command.first().toStdString();
        const QByteArray error = process.readAllStandardError();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << command.first().toStdString();
        EXPECT_NE(process.exitCode(), 0) << command.first().toStdString();
        EXPECT_EQ(error.count('\n'), 1) << error.toStdString();
        EXPECT_TRUE(error.contains("no display")) << error.toStdString();
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty()) << command.first().toStdString();
    }
}

} // namespace
