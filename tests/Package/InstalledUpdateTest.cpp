#include "PackageRig.h"
#include "support/FakeHueBridge.h"
#include "support/TestCertificates.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <unistd.h>

namespace {

const QString source = QStringLiteral(GLOWMILL_SOURCE_DIR);
constexpr int buildTimeoutMs = 30 * 60 * 1000;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size();
}

QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Each entry below `folder` (links not followed) with what it is: a folder, a link and its target, or a
// file and its contents' hash; entries at or below `except` are left out.
QStringList digest(const QString& folder, const QStringList& except = {})
{
    QStringList entries;
    for (const QString& entry : entriesBelow(folder)) {
        if (std::any_of(except.cbegin(), except.cend(), [&entry](const QString& skipped) {
                return entry == skipped || entry.startsWith(skipped + QLatin1Char('/'));
            }))
            continue;
        const QFileInfo info(folder + QLatin1Char('/') + entry);
        if (info.isSymLink())
            entries.append(entry + QStringLiteral(" -> ") + info.symLinkTarget());
        else if (info.isDir())
            entries.append(entry + QLatin1Char('/'));
        else
            entries.append(entry + QLatin1Char(' ') + QString::fromLatin1(sha256(readAll(info.filePath()))));
    }
    return entries;
}

// The release builds reach ccache as scripts/test's build of the test tree did: paths below the source
// tree hashed relative to it, and the build folder left out of the debug information's hash. What Qt
// generates in the build folder (the QML compiled to C++, the resources) differs from folder to folder
// and is compiled again.
QProcessEnvironment buildEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CCACHE_BASEDIR"), source);
    environment.insert(QStringLiteral("CCACHE_NOHASHDIR"), QStringLiteral("1"));
    return environment;
}

struct Release {
    QString tarball;
    QByteArray program; // bin/glowmill as the tarball holds it
};

// Builds this tree in `tree` in the test build tree's own configuration with `version`, `build` and the
// feed compiled in, then packs it and signs its manifest with `key` into `out` as a release does.
// `tree` lies beside the test build tree, so that only the object holding the compiled-in values is
// compiled afresh and the rest comes from ccache.
Release buildRelease(const QString& tree, const QString& out, const QString& version, int build, const QString& feed,
                     const QString& publicKey, const QString& key)
{
    const QStringList settings{QStringLiteral("-S"),
                               source,
                               QStringLiteral("-B"),
                               tree,
                               QStringLiteral("-G"),
                               QStringLiteral(GLOWMILL_TEST_GENERATOR),
                               QStringLiteral("-DCMAKE_CXX_COMPILER=" GLOWMILL_TEST_COMPILER),
                               QStringLiteral("-DCMAKE_BUILD_TYPE=" GLOWMILL_TEST_BUILD_TYPE),
                               QStringLiteral("-DGLOWMILL_SANITIZE=" GLOWMILL_TEST_SANITIZE),
                               QStringLiteral("-DGLOWMILL_TESTS=OFF"),
                               QStringLiteral("-DGLOWMILL_BENCHMARKS=OFF"),
                               QStringLiteral("-DGLOWMILL_VERSION=") + version,
                               QStringLiteral("-DGLOWMILL_BUILD_NUMBER=%1").arg(build),
                               QStringLiteral("-DGLOWMILL_UPDATE_FEED=") + feed,
                               QStringLiteral("-DGLOWMILL_UPDATE_PUBLIC_KEY=") + publicKey};
    const CommandResult configured = runCommand(QStringLiteral("cmake"), settings, buildEnvironment(), buildTimeoutMs);
    EXPECT_EQ(configured.exitCode, 0) << configured.output.toStdString();
    const CommandResult built =
        runCommand(QStringLiteral("cmake"),
                   {QStringLiteral("--build"), tree, QStringLiteral("--parallel"),
                    qEnvironmentVariable("GLOWMILL_JOBS", QString::number(QThread::idealThreadCount()))},
                   buildEnvironment(), buildTimeoutMs);
    EXPECT_EQ(built.exitCode, 0) << built.output.right(4000).toStdString();
    const CommandResult packed =
        runCommand(source + QStringLiteral("/scripts/tarball"),
                   {QStringLiteral("--from"), tree, QStringLiteral("--key"), key, QStringLiteral("--out"), out});
    EXPECT_EQ(packed.exitCode, 0) << packed.output.toStdString();
    if (configured.exitCode != 0 || built.exitCode != 0 || packed.exitCode != 0)
        return {};
    const QString tarball = QString::fromUtf8(packed.output.split('\n').first());
    const CommandResult program =
        runCommand(QStringLiteral("tar"), {QStringLiteral("-xzOf"), tarball, QStringLiteral("bin/glowmill")});
    EXPECT_EQ(program.exitCode, 0);
    return {tarball, program.output};
}

// An X server of the test's own, on the first free display, for as long as this lives.
class XServer {
public:
    XServer()
    {
        m_process.start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
        if (m_process.waitForStarted(20000) &&
            QTest::qWaitFor([this] { return m_process.canReadLine() || m_process.state() != QProcess::Running; },
                            30000))
            display = QLatin1Char(':') + QString::fromLatin1(m_process.readLine().trimmed());
    }
    ~XServer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished();
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    QString display; // ":N"; ":" alone when the server did not start

private:
    QProcess m_process;
};

// unshare's arguments for a mount namespace of the test's own where the system's CA folder holds the
// certificates in `roots` alone, then `command`: the program's own system-CA loading then trusts the
// test's root and nothing else. As root a mount namespace is enough; anyone else is root in a user
// namespace of their own.
QStringList withTestRoots(const QString& roots, const QStringList& command)
{
    QStringList arguments;
    if (::geteuid() != 0)
        arguments << QStringLiteral("--user") << QStringLiteral("--map-root-user");
    arguments << QStringLiteral("--mount") << QStringLiteral("--propagation") << QStringLiteral("private")
              << QStringLiteral("sh") << QStringLiteral("-c")
              << QStringLiteral("mount --bind \"$0\" /etc/ssl/certs && exec \"$@\"") << roots;
    return arguments + command;
}

// The child of this process (its subreaper) that runs exactly `program`, not a deleted file of that
// name; 0 when there is none.
pid_t childRunning(const QString& program, pid_t except)
{
    const QByteArray wanted = QFile::encodeName(program);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isNumber = false;
        const pid_t pid = entry.toInt(&isNumber);
        if (!isNumber || pid == except)
            continue;
        // The parent is the second field after the command name in parentheses.
        const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2 || fields[1].toInt() != ::getpid())
            continue;
        char target[4096];
        const ssize_t length =
            ::readlink(QStringLiteral("/proc/%1/exe").arg(pid).toLocal8Bit().constData(), target, sizeof target);
        if (length > 0 && QByteArray(target, int(length)) == wanted)
            return pid;
    }
    return 0;
}

// A process this one adopted: waited for here, and killed if the test ends while it runs.
struct Adopted {
    pid_t pid = 0;

    // Its exit code once it has ended within `timeoutMs`; -1 for a signal, nothing while it runs.
    std::optional<int> waitForExit(int timeoutMs)
    {
        int status = 0;
        pid_t ended = 0;
        (void)QTest::qWaitFor([&] { return (ended = ::waitpid(pid, &status, WNOHANG)) != 0; }, timeoutMs);
        if (ended != pid)
            return std::nullopt;
        pid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~Adopted()
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
};

// The whole update path as a user meets it. An older and a newer release of this very tree are built
// with a loopback feed and a key of the test's own compiled in; the older one is installed under a
// home of the test's own beside the user's own files and started from its launcher on an X server of
// the test's own, trusting the feed's test root through the system CA folder it reads. "Check for
// Updates…" finds the newer release, "Install and Relaunch" installs it on the way out, and the new
// build comes up from the same place: its program is the newer release's, the old build is gone
// without a trace, the user's files are as they were, and SIGTERM ends the new one cleanly.
TEST(InstalledUpdate, InstallsTheNewReleaseInPlaceAndRelaunchesIt)
{
    // The new program is started detached by the old one; as subreaper this process adopts it, so it
    // can be found, waited for, and its exit code read.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString roots = root.filePath(QStringLiteral("roots"));
    auto certificates = TestCertificates::make();
    ASSERT_TRUE(certificates);
    ASSERT_TRUE(write(roots + QStringLiteral("/test-root.pem"), certificates->root.toPem()));
    {
        const CommandResult probe =
            runCommand(QStringLiteral("unshare"), withTestRoots(roots, {QStringLiteral("true")}));
        if (probe.exitCode != 0)
            GTEST_SKIP() << "no mount namespace here: " << probe.output.toStdString();
    }

    const QString key = root.filePath(QStringLiteral("feed-key.pem"));
    ASSERT_EQ(runCommand(QStringLiteral("openssl"), {QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                                                     QStringLiteral("ed25519"), QStringLiteral("-out"), key})
                  .exitCode,
              0);
    const QString publicKey = QString::fromLatin1(
        runCommand(QStringLiteral("sh"),
                   {QStringLiteral("-c"),
                    QStringLiteral("openssl pkey -in \"$0\" -pubout -outform DER | tail -c 32 | base64"), key})
            .output.trimmed());
    FakeHueBridge feed(certificates->issue(QStringLiteral("127.0.0.1"), TestCertificates::Issuer::testRoot,
                                           QStringLiteral("IP:127.0.0.1")));
    const QString feedAddress = QStringLiteral("https://127.0.0.1:%1/glowmill-feed.json").arg(feed.port());

    // The two builds share one folder beside the test build tree: the second recompiles what the
    // compiled-in values change.
    QTemporaryDir tree(QFileInfo(QStringLiteral(GLOWMILL_BUILD_DIR)).path() + QStringLiteral("/.update-test-XXXXXX"));
    ASSERT_TRUE(tree.isValid());
    const Release old = buildRelease(tree.path(), root.filePath(QStringLiteral("old")), QStringLiteral("0.9.1"), 901,
                                     feedAddress, publicKey, key);
    ASSERT_FALSE(old.tarball.isEmpty());
    const QString published = root.filePath(QStringLiteral("feed"));
    const Release newer =
        buildRelease(tree.path(), published, QStringLiteral("0.9.2"), 902, feedAddress, publicKey, key);
    ASSERT_FALSE(newer.tarball.isEmpty());
    ASSERT_NE(sha256(old.program), sha256(newer.program));
    const QString tarballName = QFileInfo(newer.tarball).fileName();
    feed.route("GET", "/glowmill-feed.json",
               FakeHueBridge::Answer::json(readAll(published + QStringLiteral("/glowmill-feed.json"))));
    feed.route("GET", "/glowmill-feed.json.sig",
               FakeHueBridge::Answer::json(readAll(published + QStringLiteral("/glowmill-feed.json.sig"))));
    feed.route("GET", "/" + tarballName.toUtf8(), FakeHueBridge::Answer::json(readAll(newer.tarball)));

    // The older release installed as a user installs it, beside the user's own files.
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("home"))));
    const QString home = QFileInfo(root.filePath(QStringLiteral("home"))).canonicalFilePath();
    const QString prefix = home + QStringLiteral("/.local/opt/glowmill");
    QProcessEnvironment user = QProcessEnvironment::systemEnvironment();
    user.insert(QStringLiteral("HOME"), home);
    user.remove(QStringLiteral("XDG_DATA_HOME"));
    const CommandResult installed = runCommand(source + QStringLiteral("/scripts/install-home"), {old.tarball}, user);
    ASSERT_EQ(installed.exitCode, 0) << installed.output.toStdString();
    const struct {
        const char* path;
        QByteArray contents;
    } usersOwn[] = {
        {".local/share/keyrings/login.keyring", "the user's keyring\n"},
        {".local/share/Glowmill/recovery.json.unreadable", "a light recovery record set aside long ago\n"},
        {".local/bin/other-tool", "#!/bin/sh\necho another tool\n"},
        {".local/opt/other-app/bin/other-app", "#!/bin/sh\necho another application\n"},
        {".local/opt/other-app/.glowmill-install", "not Glowmill's, whatever it says\n"},
    };
    for (const auto& file : usersOwn)
        ASSERT_TRUE(write(home + QLatin1Char('/') + QLatin1String(file.path), file.contents));
    // Quick Start would open over the main window; the program's own settings and caches change as it runs.
    ASSERT_TRUE(
        write(home + QStringLiteral("/.config/tallowby/glowmill.conf"), "[General]\nhideQuickStartOnLaunch=true\n"));
    const QStringList programsOwn{QStringLiteral(".local/opt/glowmill"), QStringLiteral(".config"),
                                  QStringLiteral(".cache")};
    const QStringList outsideBefore = digest(home, programsOwn);

    XServer x;
    ASSERT_NE(x.display, QStringLiteral(":")) << "Xvfb is missing: run scripts/bootstrap";
    QProcessEnvironment xdotoolEnvironment = QProcessEnvironment::systemEnvironment();
    xdotoolEnvironment.insert(QStringLiteral("DISPLAY"), x.display);
    const auto xdotool = [&](const QStringList& arguments) {
        return runCommand(QStringLiteral("xdotool"), arguments, xdotoolEnvironment, 30000);
    };
    const auto window = [&](const QStringList& search) {
        return QString::fromLatin1(
            xdotool(QStringList{QStringLiteral("search"), QStringLiteral("--onlyvisible")} + search)
                .output.split('\n')
                .first());
    };

    // The bare environment of a desktop session without buses.
    const QString runtime = root.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    // Only its user may enter it, or Qt would fall back to a folder shared with every other program.
    ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment session;
    session.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    session.insert(QStringLiteral("HOME"), home);
    session.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    session.insert(QStringLiteral("DISPLAY"), x.display);
    session.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + runtime + QStringLiteral("/no-bus"));
    session.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + runtime + QStringLiteral("/no-bus"));
    session.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.scenegraph.time.renderloop=true"));
    // Qt's input-method plugins keep allocations past exit under X.
    session.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));

    // Both programs write to one log: the new one inherits the old one's output. Both are traced, for
    // the order of the hand-over: the programs started and the files removed, by process (strace pads
    // the process id with spaces).
    const QString log = root.filePath(QStringLiteral("program.log"));
    const QString trace = root.filePath(QStringLiteral("program.trace"));
    const auto output = [&] { return readAll(log).right(6000).toStdString(); };
    const auto traced = [&](const QString& pattern) {
        return QRegularExpression(pattern, QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(readAll(trace)));
    };
    const QString launcher = home + QStringLiteral("/.local/bin/glowmill");
    QProcess program;
    program.setProcessEnvironment(session);
    program.setWorkingDirectory(home);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(log);
    program.start(QStringLiteral("strace"),
                  QStringList{QStringLiteral("-f"), QStringLiteral("-q"), QStringLiteral("--seccomp-bpf"),
                              QStringLiteral("-o"), trace, QStringLiteral("-e"),
                              QStringLiteral("trace=execve,unlink,unlinkat"), QStringLiteral("unshare")} +
                      withTestRoots(roots, {launcher}));
    ASSERT_TRUE(program.waitForStarted(20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return readAll(log).contains("frame rendered"); }, 90000)) << output();
    const QString oldPid =
        traced(QStringLiteral("^(\\d+) +execve\\(\"%1\"").arg(QRegularExpression::escape(launcher))).captured(1);
    ASSERT_FALSE(oldPid.isEmpty());
    const QString main = window({QStringLiteral("--name"), QStringLiteral("^Glowmill$")});
    ASSERT_FALSE(main.isEmpty());

    // "Check for Updates…", the second item of the program's own menu, first in the menu bar.
    QString updateWindow;
    for (int attempt = 0; attempt < 3 && updateWindow.isEmpty(); ++attempt) {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), main, QStringLiteral("30"),
                 QStringLiteral("10"), QStringLiteral("click"), QStringLiteral("1")});
        QTest::qWait(1000);
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), main, QStringLiteral("60"),
                 QStringLiteral("66"), QStringLiteral("click"), QStringLiteral("1")});
        (void)QTest::qWaitFor(
            [&] {
                return !(updateWindow = window({QStringLiteral("--name"), QStringLiteral("^Software Update$")}))
                            .isEmpty();
            },
            20000);
        if (updateWindow.isEmpty())
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    }
    ASSERT_FALSE(updateWindow.isEmpty()) << output();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !feed.requests("GET", "/glowmill-feed.json.sig").isEmpty(); }, 60000))
        << "the program never asked the feed: " << output();

    // "Install and Relaunch", the last button at the window's bottom right, once the check has found it.
    const QByteArray download = "/" + tarballName.toUtf8();
    for (int attempt = 0; attempt < 5 && feed.requests("GET", download).isEmpty(); ++attempt) {
        QTest::qWait(1500);
        const QByteArray geometry =
            xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), updateWindow}).output;
        const auto value = [&geometry](const QByteArray& name) {
            for (const QByteArray& line : geometry.split('\n'))
                if (line.startsWith(name + '='))
                    return line.mid(name.size() + 1).toInt();
            return 0;
        };
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), updateWindow,
                 QString::number(value("WIDTH") - 60), QString::number(value("HEIGHT") - 36), QStringLiteral("click"),
                 QStringLiteral("1")});
        (void)QTest::qWaitFor([&] { return !feed.requests("GET", download).isEmpty(); }, 10000);
    }
    ASSERT_FALSE(feed.requests("GET", download).isEmpty()) << "the update was never downloaded: " << output();

    // The install runs on the way out; the old program ends by itself.
    const QString ended = QStringLiteral("^%1 +\\+\\+\\+ exited with (\\d+) \\+\\+\\+").arg(oldPid);
    ASSERT_TRUE(QTest::qWaitFor([&] { return traced(ended).hasMatch(); }, 120000)) << output();
    EXPECT_EQ(traced(ended).captured(1), QStringLiteral("0")) << output();

    // The new build runs from the same place and shows its main window.
    const QString installedProgram = prefix + QStringLiteral("/bin/glowmill");
    Adopted relaunched;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (relaunched.pid = childRunning(installedProgram, 0)) != 0; }, 60000))
        << "no relaunch: " << output();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return !window({QStringLiteral("--pid"), QString::number(relaunched.pid), QStringLiteral("--name"),
                            QStringLiteral("^Glowmill$")})
                        .isEmpty();
        },
        90000))
        << output();
    // However slowly the old program ends, the new one never finds it still holding the session: the
    // old one gave up its lock before it started the new one.
    const QRegularExpressionMatch started =
        traced(QStringLiteral("^\\d+ +execve\\(\"%1\"").arg(QRegularExpression::escape(installedProgram)));
    const QRegularExpressionMatch released =
        traced(QStringLiteral("^%1 +unlink(at)?\\([^\n]*\"%2\"")
                   .arg(oldPid, QRegularExpression::escape(runtime + QStringLiteral("/com.tallowby.glowmill.lock"))));
    ASSERT_TRUE(started.hasMatch());
    EXPECT_TRUE(released.hasMatch() && released.capturedStart() < started.capturedStart())
        << "the old program still held its lock when it started the new one";
    EXPECT_EQ(sha256(readAll(QStringLiteral("/proc/%1/exe").arg(relaunched.pid))), sha256(newer.program))
        << "the relaunched program is the new release's";

    // The install is the newer tarball, byte for byte, and nothing of the old build is left.
    QTemporaryDir unpacked;
    ASSERT_TRUE(unpacked.isValid());
    ASSERT_EQ(runCommand(QStringLiteral("tar"),
                         {QStringLiteral("-xzf"), newer.tarball, QStringLiteral("-C"), unpacked.path()})
                  .exitCode,
              0);
    EXPECT_EQ(digest(prefix), digest(unpacked.path()));
    EXPECT_EQ(QDir(home + QStringLiteral("/.local/opt"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("glowmill"), QStringLiteral("other-app")}))
        << "no staging, download or old install left beside it";
    const QString oldProgram = QString::fromLatin1(sha256(old.program));
    for (const QString& entry : digest(home))
        EXPECT_FALSE(entry.endsWith(oldProgram)) << entry.toStdString() << " is the old program";

    // The user's files, the launcher, the desktop entry and its icons are as they were.
    EXPECT_EQ(digest(home, programsOwn), outsideBefore);
    for (const auto& file : usersOwn)
        EXPECT_EQ(readAll(home + QLatin1Char('/') + QLatin1String(file.path)), file.contents) << file.path;
    EXPECT_EQ(QFileInfo(home + QStringLiteral("/.local/bin/glowmill")).canonicalFilePath(), installedProgram);

    ASSERT_EQ(::kill(relaunched.pid, SIGTERM), 0);
    EXPECT_EQ(relaunched.waitForExit(60000), std::optional<int>(0)) << output();
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 30000))
        << "the trace ends with the last program";
}

} // namespace
