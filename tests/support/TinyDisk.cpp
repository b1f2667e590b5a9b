/*
 * Re-runs the current gtest case in a child process under `unshare`, where the test can mount a
 * small tmpfs and fill it up. An environment variable tells the two processes apart: run() sets it
 * for the child, and there run() returns at once, so the test body goes on instead of starting
 * another copy. The child answers through its exit code and merged output, which run() turns into
 * an Outcome and expectPassed() into a gtest result.
 */
#include "support/TinyDisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/mount.h>
#include <unistd.h>

namespace {

constexpr const char* insideVariable = "GLOWMILL_TINY_DISK_INSIDE";
// The copy's exit code when it could not mount: the test is skipped, not failed.
constexpr int notHere = 77;
constexpr const char* notHereMark = "tiny disk unavailable: ";

} // namespace

bool TinyDisk::inside()
{
    return qEnvironmentVariableIsSet(insideVariable);
}

TinyDisk::Outcome TinyDisk::run()
{
    if (inside())
        return {};
    // Null outside a running test, so run() must be called from a test body.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromLatin1(test->test_suite_name()), QString::fromLatin1(test->name()));
    QStringList arguments;
    // Without root, a user namespace that maps this user to root gives the right to mount.
    if (geteuid() != 0)
        arguments << QStringLiteral("--user") << QStringLiteral("--map-root-user");
    arguments << QStringLiteral("--mount") << QStringLiteral("--propagation") << QStringLiteral("private")
              << QCoreApplication::applicationFilePath() << filter;

    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(insideVariable), QStringLiteral("1"));
    copy.setProcessEnvironment(environment);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(QStringLiteral("unshare"), arguments);
    Outcome outcome;
    if (!copy.waitForStarted(20000)) {
        outcome.skipped = QStringLiteral("unshare could not be started: ") + copy.errorString();
        return outcome;
    }
    // A copy killed here did not exit normally, so its exit code becomes -1 and the test fails
    // rather than skips.
    if (!copy.waitForFinished(100000)) {
        copy.kill();
        copy.waitForFinished(10000);
    }
    outcome.output = copy.readAll();
    outcome.exitCode = copy.exitStatus() == QProcess::NormalExit ? copy.exitCode() : -1;
    if (outcome.output.startsWith("unshare: "))
        outcome.skipped =
            QStringLiteral("no mount namespace here: ") + QString::fromLocal8Bit(outcome.output).trimmed();
    else if (outcome.exitCode == notHere)
        outcome.skipped = QString::fromLocal8Bit(outcome.output.mid(outcome.output.indexOf(notHereMark))).trimmed();
    return outcome;
}

void TinyDisk::expectPassed(const Outcome& outcome)
{
    if (outcome.skipped)
        GTEST_SKIP() << outcome.skipped->toStdString();
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
    // Exit code 0 alone is not enough: gtest also returns it when the filter matches no test.
    EXPECT_TRUE(outcome.output.contains("[  PASSED  ] 1 test")) << outcome.output.toStdString();
}

TinyDisk::Mount::Mount(QString folder, int kib) : m_folder(std::move(folder))
{
    if (!inside()) {
        m_failure = QStringLiteral("a tmpfs is only mounted inside the namespace of the test's own");
        return;
    }
    // Only ever over a folder of the test's own, made for it, under the temporary folder.
    if (!QDir::cleanPath(m_folder).startsWith(QDir::tempPath() + QLatin1Char('/'))) {
        m_failure = QStringLiteral("%1 is not under the temporary folder %2").arg(m_folder, QDir::tempPath());
        return;
    }
    const QDir dir(m_folder);
    if (!dir.exists() || !dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        m_failure = QStringLiteral("%1 is not an empty folder").arg(m_folder);
        return;
    }
    // The default of 16 gives "size=16k,mode=0755".
    const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0755";
    if (::mount("glowmill-tiny-disk", QFile::encodeName(m_folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) == 0)
        return;
    // Saved at once, since later calls may overwrite errno.
    const int code = errno;
    if (code == EPERM || code == EACCES) {
        std::printf("%s%s\n", notHereMark, std::strerror(code));
        // _exit() does not flush stdio, so without this the reason could be lost in the pipe's
        // buffer.
        std::fflush(stdout);
        _exit(notHere);
    }
    m_failure = QStringLiteral("mounting a tmpfs over %1 failed: %2")
                    .arg(m_folder, QString::fromLocal8Bit(std::strerror(code)));
}

TinyDisk::Mount::~Mount()
{
    // Unmounts only what this object mounted; MNT_DETACH works even while files there are still
    // open.
    if (!m_failure)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

QString TinyDisk::fill(const QString& folder)
{
    const QString path = folder + QStringLiteral("/filler");
    QFile file(path);
    // Unbuffered, so a full disk shows in the result of the write itself.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return path;
    const QByteArray block(4096, '\0');
    // Stops at the first short or failed write; the byte loop then writes the literal's
    // terminating zero until nothing fits.
    while (file.write(block) == block.size()) {
    }
    // The last part-block, a byte at a time.
    while (file.write("", 1) == 1) {
    }
    return path;
}
