#include "Platform/SingleInstance.h"

#include "support/PrivateBus.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

namespace {

const QString applicationName = QStringLiteral("com.tallowby.glowmill");

// A connection of its own to `address`, as another process would have, closed with this object.
class OtherConnection {
public:
    explicit OtherConnection(const QByteArray& address)
        : m_name(QStringLiteral("glowmill-other-launch-%1").arg(++s_count)),
          m_connection(QDBusConnection::connectToBus(QString::fromLatin1(address), m_name))
    {}
    ~OtherConnection() { QDBusConnection::disconnectFromBus(m_name); }
    QDBusConnection connection() const { return m_connection; }

private:
    static inline int s_count = 0;
    QString m_name;
    QDBusConnection m_connection;
};

// Another launch's claim, from its own connection and on a thread of its own: the claim blocks until
// the running one answers, and that one answers from this thread's event loop.
std::optional<SingleInstance::Claim> claimFromAnotherLaunch(const QByteArray& address, const QVariantMap& platformData)
{
    std::optional<SingleInstance::Claim> claim;
    std::atomic<bool> done = false;
    std::thread launch([&] {
        {
            const OtherConnection other(address);
            SingleInstance instance(other.connection(), nullptr);
            claim = instance.claim(platformData);
        }
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 60000)) << "the claim never ended";
    launch.join();
    return claim;
}

class SingleInstanceOnABusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const auto reason = m_bus.start())
            GTEST_SKIP() << "no private bus: " << reason->toStdString();
    }

    PrivateBus m_bus;
};

// The first claim owns the name; a later one asks it to come forward, with the launcher's token, and
// learns that it was answered.
TEST_F(SingleInstanceOnABusTest, ALaterLaunchActivatesTheFirstWithItsToken)
{
    // The runtime folder is the bus-less stand-in; with a bus it is never even looked up.
    bool folderAsked = false;
    SingleInstance first(m_bus.connection(), [&folderAsked] {
        folderAsked = true;
        return QString();
    });
    ASSERT_EQ(first.claim({}), SingleInstance::Claim::first);
    EXPECT_FALSE(folderAsked);
    EXPECT_TRUE(m_bus.hasOwner(applicationName));
    QSignalSpy activations(&first, &SingleInstance::activationRequested);

    const struct {
        const char* name;
        QVariantMap platformData;
        QString token;
    } cases[] = {
        {"no token", {}, QString()},
        {"X11 startup id",
         {{QStringLiteral("desktop-startup-id"), QStringLiteral("x11-id")}},
         QStringLiteral("x11-id")},
        {"both: the Wayland token",
         {{QStringLiteral("desktop-startup-id"), QStringLiteral("x11-id")},
          {QStringLiteral("activation-token"), QStringLiteral("wayland-token")}},
         QStringLiteral("wayland-token")},
    };
    for (const auto& c : cases) {
        activations.clear();
        EXPECT_EQ(claimFromAnotherLaunch(m_bus.address(), c.platformData), SingleInstance::Claim::activatedOther)
            << c.name;
        ASSERT_EQ(activations.size(), 1) << c.name;
        EXPECT_EQ(activations.first().first().toString(), c.token) << c.name;
    }
    // The later launches left the name where it was.
    const QDBusReply<QString> owner = m_bus.connection().interface()->serviceOwner(applicationName);
    EXPECT_EQ(owner.value(), m_bus.connection().baseService());
}

// Once the first is gone, the next launch is the first again.
TEST_F(SingleInstanceOnABusTest, TheNameIsFreeOnceTheFirstIsGone)
{
    auto first = std::make_unique<SingleInstance>(m_bus.connection(), nullptr);
    ASSERT_EQ(first->claim({}), SingleInstance::Claim::first);
    first.reset();

    const OtherConnection other(m_bus.address());
    SingleInstance next(other.connection(), nullptr);
    EXPECT_EQ(next.claim({}), SingleInstance::Claim::first);
    EXPECT_TRUE(m_bus.hasOwner(applicationName));
}

// An update's relaunch: the running one lets go of the name while it still ends, and the new program
// is the first.
TEST_F(SingleInstanceOnABusTest, ReleasedTheNameIsTheNextLaunchsAtOnce)
{
    SingleInstance first(m_bus.connection(), nullptr);
    ASSERT_EQ(first.claim({}), SingleInstance::Claim::first);
    first.release();
    EXPECT_FALSE(m_bus.hasOwner(applicationName));
    EXPECT_EQ(claimFromAnotherLaunch(m_bus.address(), {}), SingleInstance::Claim::first);
}

// A process that holds the name but does not answer Activate: the launch does not take over and does
// not wait for ever; it reports that another runs.
TEST_F(SingleInstanceOnABusTest, AnOwnerWithoutActivateIsReportedAsRunning)
{
    ASSERT_TRUE(m_bus.startObject(applicationName, QStringLiteral("/com/tallowby/glowmill"),
                                  QStringLiteral("org.example.SomethingElse")))
        << m_bus.error().toStdString();
    SingleInstance instance(m_bus.connection(), nullptr);
    EXPECT_EQ(instance.claim({}), SingleInstance::Claim::otherRunning);
}

TEST(SingleInstancePlatformData, TakesTheLaunchersTokensFromTheEnvironment)
{
    QProcessEnvironment environment;
    EXPECT_EQ(SingleInstance::platformData(environment), QVariantMap());
    environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QStringLiteral("x11-id"));
    environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("wayland-token"));
    const QVariantMap expected{{QStringLiteral("desktop-startup-id"), QStringLiteral("x11-id")},
                               {QStringLiteral("activation-token"), QStringLiteral("wayland-token")}};
    EXPECT_EQ(SingleInstance::platformData(environment), expected);
}

// Without a bus: the lock in the runtime folder.
class SingleInstanceWithoutABusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        ASSERT_FALSE(m_none.isConnected());
    }
    ~SingleInstanceWithoutABusTest() override { QDBusConnection::disconnectFromBus(m_noneName); }

    QString lockPath() const { return SingleInstance::lockPath(m_runtime.path()); }
    std::function<QString()> runtimeFolder() const
    {
        return [path = m_runtime.path()] { return path; };
    }

    QTemporaryDir m_runtime;
    const QString m_noneName = QStringLiteral("glowmill-no-bus");
    const QDBusConnection m_none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=") + m_runtime.filePath(QStringLiteral("no-bus-here")), m_noneName);
};

// The lock holds for as long as the first runs, however long that is, and is free once it ends.
TEST_F(SingleInstanceWithoutABusTest, TheLockKeepsOthersOutForTheWholeRun)
{
    auto first = std::make_unique<SingleInstance>(m_none, runtimeFolder());
    ASSERT_EQ(first->claim({}), SingleInstance::Claim::first);
    EXPECT_EQ(lockPath(), m_runtime.filePath(QStringLiteral("com.tallowby.glowmill.lock")));
    ASSERT_TRUE(QFile::exists(lockPath()));

    SingleInstance second(m_none, runtimeFolder());
    EXPECT_EQ(second.claim({}), SingleInstance::Claim::otherRunning);

    // A session of hours: the lock's age alone never makes it stale.
    QFile lock(lockPath());
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3 * 3600), QFileDevice::FileModificationTime));
    lock.close();
    SingleInstance third(m_none, runtimeFolder());
    EXPECT_EQ(third.claim({}), SingleInstance::Claim::otherRunning);

    first.reset();
    EXPECT_FALSE(QFile::exists(lockPath()));
    SingleInstance next(m_none, runtimeFolder());
    EXPECT_EQ(next.claim({}), SingleInstance::Claim::first);
}

// The same without a bus: the released lock is gone before the first ends.
TEST_F(SingleInstanceWithoutABusTest, ReleasedTheLockIsTheNextLaunchsAtOnce)
{
    SingleInstance first(m_none, runtimeFolder());
    ASSERT_EQ(first.claim({}), SingleInstance::Claim::first);
    first.release();
    EXPECT_FALSE(QFile::exists(lockPath()));
    SingleInstance next(m_none, runtimeFolder());
    EXPECT_EQ(next.claim({}), SingleInstance::Claim::first);
}

// A lock left by a Glowmill that died (its process is gone) does not keep the next launch out.
TEST_F(SingleInstanceWithoutABusTest, ALockLeftByADeadProcessIsTakenOver)
{
    QProcess gone;
    gone.start(QStringLiteral("true"), QStringList{});
    ASSERT_TRUE(gone.waitForStarted(20000));
    const qint64 deadPid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished(20000));

    // Qt's own lock file, with the process id of one that has ended.
    QByteArray left;
    {
        QLockFile lock(lockPath());
        ASSERT_TRUE(lock.tryLock(0));
        QFile file(lockPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        left = file.readAll();
    }
    left = QByteArray::number(deadPid) + left.mid(left.indexOf('\n'));
    QFile file(lockPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(left) == left.size());
    file.close();

    SingleInstance next(m_none, runtimeFolder());
    EXPECT_EQ(next.claim({}), SingleInstance::Claim::first);
    SingleInstance after(m_none, runtimeFolder());
    EXPECT_EQ(after.claim({}), SingleInstance::Claim::otherRunning);
}

// A runtime folder that cannot hold the lock (or none at all): Glowmill still starts.
TEST_F(SingleInstanceWithoutABusTest, WithoutAUsableRuntimeFolderItRunsUnguarded)
{
    for (const QString& folder : {QString(), m_runtime.filePath(QStringLiteral("missing/folder"))}) {
        SingleInstance instance(m_none, [folder] { return folder; });
        EXPECT_EQ(instance.claim({}), SingleInstance::Claim::first) << folder.toStdString();
    }
}

} // namespace
