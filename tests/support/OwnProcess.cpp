/*
 * Reruns the current test alone in a child process of the same executable and turns the child's
 * result into this test's. The marker variable carries the test's name to the child, where the
 * same call returns false, so the body runs there and no further process is started. Once a launch
 * has been tried the parent returns true, even on failure, so its own body stays unrun.
 */
#include "support/OwnProcess.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Names the test a new process was started for; that process runs it here.
constexpr const char* marker = "GLOWMILL_OWN_PROCESS_TEST";

// A test in its own process may wait for up to a minute or two on a busy machine.
constexpr int childDeadline = 600000;

void passOn(const QByteArray& output)
{
    for (const QByteArray& line : output.split('\n'))
        std::printf("    | %s\n", line.constData());
    std::fflush(stdout);
}

} // namespace

bool ranInOwnProcess()
{
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    const ::testing::TestInfo& test = *unit.current_test_info();
    // The Suite.Name form serves as marker value, as filter and as the text looked for in the
    // child's report.
    const QByteArray name = QByteArray(test.test_suite_name()) + '.' + test.name();
    if (qgetenv(marker) == name || (unit.test_to_run_count() == 1 && GTEST_FLAG_GET(repeat) == 1))
        return false;

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(marker), QString::fromLatin1(name));
    // Once, and without writing over this process's report.
    environment.remove(QStringLiteral("GTEST_REPEAT"));
    environment.remove(QStringLiteral("GTEST_OUTPUT"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QString::fromLatin1(name)});
    if (!child.waitForStarted(60000)) {
        ADD_FAILURE() << "cannot run the test in its own process: " << child.errorString().toStdString();
        return true;
    }
    // waitForFinished() also gives false for a process that has already ended, so the state
    // decides.
    const bool ended = child.waitForFinished(childDeadline) || child.state() == QProcess::NotRunning;
    if (!ended) {
        child.kill();
        child.waitForFinished(10000);
    }
    const QByteArray output = child.readAll();
    passOn(output);
    if (!ended) {
        ADD_FAILURE() << "the test's own process did not end within " << childDeadline / 1000 << " s";
    } else if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        ADD_FAILURE() << "the test failed in its own process (exit code " << child.exitCode()
                      << (child.exitStatus() == QProcess::CrashExit ? ", crashed" : "") << "), above";
    } else if (output.contains("[  SKIPPED ] " + name)) {
        // GTEST_SKIP() contains a plain return, which a bool function cannot hold; the lambda
        // takes it.
        [] { GTEST_SKIP() << "skipped in its own process, above"; }();
    } else if (!output.contains("[       OK ] " + name)) {
        // A filter that matches no test can still exit with 0, so success needs the test's own OK
        // line.
        ADD_FAILURE() << "the test did not run in its own process";
    }
    return true;
}
