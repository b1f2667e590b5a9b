#include "support/PrivateBus.h"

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
#include <memory>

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

// A home of the test's own for the program: preferences that keep Quick Start closed (each run looks
// at the main window alone), data and runtime folders, and the session bus it is given (a private
// one, or a socket nobody listens on).
class ProgramHome {
public:
    ProgramHome()
    {
        m_valid = m_dir.isValid() && QDir().mkpath(path("config/tallowby")) && QDir().mkpath(path("data")) &&
                  QDir().mkpath(path("runtime")) &&
                  QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile preferences(path("config/tallowby/glowmill.conf"));
        m_valid = m_valid && preferences.open(QIODevice::WriteOnly) &&
                  preferences.write("[General]\nhideQuickStartOnLaunch=true\n") > 0;
    }

    bool valid() const { return m_valid; }
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QProcessEnvironment environment(const QByteArray& sessionBus) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DESKTOP_STARTUP_ID",
                                 "XDG_ACTIVATION_TOKEN"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("HOME"), m_dir.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(sessionBus));
        // Qt's input-method plugins keep allocations past exit under X; the program's own code is
        // checked for leaks by the other tests.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        return environment;
    }

    // A bus address where no bus listens.
    QByteArray noBus() const { return "unix:path=" + QFile::encodeName(path("no-bus-here")); }

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};

// Glowmill on an X server of the test's own (xvfb-run), started by a shell that first writes down its
// process id, display and X authority, so that the test can signal it and start another launch on the
// same display.
class XvfbProgram {
public:
    XvfbProgram(const ProgramHome& home, QProcessEnvironment environment, const QStringList& arguments,
                const QString& serverArguments = QStringLiteral("-screen 0 1280x1024x24"))
        : m_home(home)
    {
        // The render loop reports each frame it draws: the first report is the first frame.
        if (!environment.contains(QStringLiteral("QT_LOGGING_RULES")))
            environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                               QStringLiteral("qt.scenegraph.time.renderloop=true"));
        m_xvfb.setProcessEnvironment(environment);
        m_xvfb.setProcessChannelMode(QProcess::MergedChannels);
        m_xvfb.start(QStringLiteral("xvfb-run"),
                     QStringList{QStringLiteral("-a"), QStringLiteral("-s"), serverArguments, QStringLiteral("sh"),
                                 QStringLiteral("-c"),
                                 QStringLiteral("printf '%s\\n%s\\n%s\\n' $$ \"$DISPLAY\" \"$XAUTHORITY\" > \"$0\"; "
                                                "exec \"$@\""),
                                 home.path("launched"), QStringLiteral(GLOWMILL_PROGRAM)} +
                         arguments);
    }

    ~XvfbProgram()
    {
        if (m_xvfb.state() == QProcess::NotRunning)
            return;
        if (const int program = pid(); program > 0)
            kill(program, SIGKILL);
        m_xvfb.waitForFinished(30000);
    }

    bool started() { return m_xvfb.waitForStarted(20000); }
    bool running() const { return m_xvfb.state() == QProcess::Running && pid() > 0 && kill(pid(), 0) == 0; }

    // Waits until the output holds `text` or the program has ended.
    bool waitForOutput(const QByteArray& text, int milliseconds = 60000)
    {
        return QTest::qWaitFor(
                   [&] {
                       m_output += m_xvfb.readAll();
                       return m_output.contains(text) || m_xvfb.state() == QProcess::NotRunning;
                   },
                   milliseconds) &&
               m_output.contains(text);
    }
    QByteArray output()
    {
        m_output += m_xvfb.readAll();
        return m_output;
    }

    // SIGTERM, as the desktop's logout sends it; true when the program then ended with 0.
    bool terminate()
    {
        if (pid() <= 0 || kill(pid(), SIGTERM) != 0 || !m_xvfb.waitForFinished(60000))
            return false;
        return m_xvfb.exitStatus() == QProcess::NormalExit && m_xvfb.exitCode() == 0;
    }

    int pid() const { return launched(0).toInt(); }
    // The environment of another launch on the same display: the X server and its authority.
    QProcessEnvironment sameDisplay(QProcessEnvironment environment) const
    {
        environment.insert(QStringLiteral("DISPLAY"), launched(1));
        environment.insert(QStringLiteral("XAUTHORITY"), launched(2));
        return environment;
    }

private:
    QString launched(int line) const
    {
        QFile file(m_home.path("launched"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n')).value(line);
    }

    const ProgramHome& m_home;
    QProcess m_xvfb;
    QByteArray m_output;
};

// Glowmill itself, started the way a person starts it, on an X server of the test's own.
TEST(Program, DemoShowsTheMainWindowAndEndsCleanlyOnSigterm)
{
    ProgramHome home;
    ASSERT_TRUE(home.valid());
    const QString framebuffer = home.path("framebuffer");
    ASSERT_TRUE(QDir().mkpath(framebuffer));

    XvfbProgram program(home, home.environment(home.noBus()), {QStringLiteral("--demo")},
                        QStringLiteral("-screen 0 1280x1024x24 -fbdir ") + framebuffer);
    ASSERT_TRUE(program.started()) << "xvfb-run is missing: run scripts/bootstrap";
    ASSERT_TRUE(program.waitForOutput("frame rendered")) << program.output().toStdString();
    // The first frames can come before the room is drawn, and a busy machine takes its time: look
    // until the window shows something other than the bare screen around it.
    QImage screen;
    const bool roomShown = QTest::qWaitFor(
        [&] {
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

    EXPECT_TRUE(program.terminate()) << program.output().toStdString();
    EXPECT_FALSE(program.output().contains("qrc:/qt-project.org/imports/Glowmill/")) << "QML warnings:\n"
                                                                                     << program.output().toStdString();
}

// A light-recovery record as a session writes it before the Bridge streams: while its session runs,
// the record is that session's, and only its own program may act on it.
const QByteArray liveRecord =
    R"({"bridgeID":"001788fffe4a5b6c","areaID":"a18a17d0-1d79-432d-84a9-5c531b1187bd",)"
    R"("ownerID":"3c0e9a42-7d11-4b8e-9f6a-2f4b1c0d9e77",)"
    R"("lights":[{"id":"7f1e2d3c-0000-4000-8000-000000000001","on":true,"brightness":40,"mirek":300}]})";

// What the data folder holds, name and bytes, to see that a second launch changed nothing there.
QMap<QString, QByteArray> dataFiles(const ProgramHome& home)
{
    QMap<QString, QByteArray> files;
    const QDir folder(home.path("data/Glowmill"));
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        QFile file(folder.filePath(name));
        files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

struct SecondLaunch {
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
    QByteArray error;
};

// A plain launch (no --demo: the one that reads the recovery record) on the first one's display.
SecondLaunch launchAgain(const XvfbProgram& first, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(first.sameDisplay(environment));
    process.start(QStringLiteral(GLOWMILL_PROGRAM), QStringList{});
    SecondLaunch launch;
    launch.finished = process.waitForStarted(20000) && process.waitForFinished(60000);
    if (!launch.finished) {
        process.kill();
        process.waitForFinished(10000);
    }
    launch.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    launch.output = process.readAllStandardOutput();
    launch.error = process.readAllStandardError();
    return launch;
}

// Two real launches on one private session bus: the second asks the first to come forward over the
// bus and ends with 0 before it builds anything, so the first's session and its record are untouched.
TEST(Program, ASecondLaunchBringsTheRunningOneForwardAndTouchesNothing)
{
    PrivateBus bus;
    if (const auto reason = bus.start())
        GTEST_SKIP() << "no private bus: " << reason->toStdString();
    ProgramHome home;
    ASSERT_TRUE(home.valid());
    ASSERT_TRUE(QDir().mkpath(home.path("data/Glowmill")));
    QFile record(home.path("data/Glowmill/recovery.json"));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly) && record.write(liveRecord) == liveRecord.size());
    record.close();
    const QMap<QString, QByteArray> before = dataFiles(home);

    QProcessEnvironment environment = home.environment(bus.address());
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("qt.scenegraph.time.renderloop=true;com.tallowby.glowmill.views.info=true"));
    XvfbProgram first(home, environment, {QStringLiteral("--demo")});
    ASSERT_TRUE(first.started()) << "xvfb-run is missing: run scripts/bootstrap";
    ASSERT_TRUE(first.waitForOutput("frame rendered")) << first.output().toStdString();
    EXPECT_TRUE(bus.hasOwner(QStringLiteral("com.tallowby.glowmill")));

    QProcessEnvironment second = environment;
    second.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("token-of-the-second-launch"));
    const SecondLaunch launch = launchAgain(first, second);
    ASSERT_TRUE(launch.finished) << "the second launch kept running";
    EXPECT_EQ(launch.exitCode, 0) << launch.error.toStdString();
    EXPECT_TRUE(launch.output.isEmpty()) << launch.output.toStdString();
    EXPECT_TRUE(launch.error.isEmpty()) << launch.error.toStdString();

    EXPECT_TRUE(first.waitForOutput("main window brought forward for another launch")) << first.output().toStdString();
    EXPECT_EQ(dataFiles(home), before);
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(first.terminate()) << first.output().toStdString();
    EXPECT_EQ(dataFiles(home), before);
}

// Where there is no session bus, a lock in the runtime folder keeps the second launch out; it cannot
// reach the first, so it says so and ends with 0.
TEST(Program, WithoutABusASecondLaunchSaysGlowmillIsAlreadyRunning)
{
    ProgramHome home;
    ASSERT_TRUE(home.valid());
    ASSERT_TRUE(QDir().mkpath(home.path("data/Glowmill")));
    QFile record(home.path("data/Glowmill/recovery.json"));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly) && record.write(liveRecord) == liveRecord.size());
    record.close();
    const QMap<QString, QByteArray> before = dataFiles(home);

    const QProcessEnvironment environment = home.environment(home.noBus());
    XvfbProgram first(home, environment, {QStringLiteral("--demo")});
    ASSERT_TRUE(first.started()) << "xvfb-run is missing: run scripts/bootstrap";
    ASSERT_TRUE(first.waitForOutput("frame rendered")) << first.output().toStdString();
    EXPECT_TRUE(QFile::exists(home.path("runtime/com.tallowby.glowmill.lock")));

    const SecondLaunch launch = launchAgain(first, environment);
    ASSERT_TRUE(launch.finished) << "the second launch kept running";
    EXPECT_EQ(launch.exitCode, 0) << launch.error.toStdString();
    EXPECT_TRUE(launch.output.isEmpty()) << launch.output.toStdString();
    EXPECT_EQ(launch.error, "Glowmill is already running.\n");

    EXPECT_EQ(dataFiles(home), before);
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(first.terminate()) << first.output().toStdString();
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
