/*
 * Checks that DesktopProcessActivity holds an idle inhibitor at the desktop portal and at logind
 * from begin() to end(). Both services are mocks, the portal on a private session bus and logind
 * on a private system bus. The tests ask the mocks what is held now and how often Inhibit was
 * called. Requests and releases travel asynchronously, so a state is waited for, and a round trip
 * comes before a check that nothing more has happened.
 */
#include "Platform/DesktopProcessActivity.h"

#include "support/PrivateBus.h"

#include <QDBusArgument>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString logind = QStringLiteral("org.freedesktop.login1");
const QString reason = QStringLiteral("Keep the generator's light stream running during a session");

struct Inhibition {
    uint flags = 0;
    QString reason;
};

// An error reply gives an empty list, the same as a portal that holds nothing.
QList<Inhibition> portalInhibitions(PrivateBus& sessionBus)
{
    const QDBusMessage reply = sessionBus.mock(portal, portalPath, QStringLiteral("ListInhibitions"));
    QList<Inhibition> listed;
    if (reply.type() != QDBusMessage::ReplyMessage)
        return listed;
    // The reply is an array of structures without a registered C++ type, so it arrives as a
    // QDBusArgument and is read in order: flags first, then the reason, with each begin matched by
    // its end.
    const QDBusArgument argument = reply.arguments().first().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        Inhibition inhibition;
        argument.beginStructure();
        argument >> inhibition.flags >> inhibition.reason;
        argument.endStructure();
        listed.append(inhibition);
    }
    argument.endArray();
    return listed;
}

// How often the service under `busName` has been asked to inhibit.
int inhibitCalls(PrivateBus& bus, const QString& busName, const QString& path)
{
    const QDBusMessage reply = bus.mock(busName, path, QStringLiteral("GetCalls"));
    // -1 equals no count a test expects, so a failed call is not mistaken for zero requests.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return -1;
    const QDBusArgument argument = reply.arguments().first().value<QDBusArgument>();
    int count = 0;
    argument.beginArray();
    while (!argument.atEnd()) {
        qulonglong time = 0;
        QString method;
        QVariantList arguments;
        argument.beginStructure();
        // All three fields are read although only the method is used, because the structure can
        // only be read from front to back.
        argument >> time >> method >> arguments;
        argument.endStructure();
        count += method == QLatin1String("Inhibit");
    }
    argument.endArray();
    return count;
}

class DesktopProcessActivityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One bus alone is not enough: each test builds the activity from both connections.
        for (PrivateBus* bus : {&m_session, &m_system})
            if (const auto reason = bus->start())
                GTEST_SKIP() << "no private bus: " << reason->toStdString();
    }

    void startPortal()
    {
        ASSERT_TRUE(m_session.startTemplate(portal, QStringLiteral("desktop_portal.py")))
            << m_session.error().toStdString();
    }
    void startLogind()
    {
        ASSERT_TRUE(m_system.startTemplate(logind, QStringLiteral("logind"))) << m_system.error().toStdString();
    }

    // Counts only inhibitors that block idleness. One that merely delays, or that is about
    // something else such as sleep, is left out.
    int idleBlocks()
    {
        int count = 0;
        for (const ListedInhibitor& inhibitor : logindInhibitors(m_system))
            count += inhibitor.what == QLatin1String("idle") && inhibitor.mode == QLatin1String("block");
        return count;
    }

    // The buses belong to the fixture and so outlive the activity objects, which are locals of the
    // test bodies.
    PrivateBus m_session;
    PrivateBus m_system;
};

TEST_F(DesktopProcessActivityTest, HoldsThePortalAndLogindIdleInhibitorsFromBeginToEnd)
{
    startPortal();
    startLogind();
    DesktopProcessActivity activity(m_session.connection(), m_system.connection());

    activity.begin(reason);
    // The two services answer independently, so the wait ends only when both hold an inhibitor at
    // the same time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return idleBlocks() == 1 && portalInhibitions(m_session).size() == 1; }, 20000));
    const QList<ListedInhibitor> listed = logindInhibitors(m_system);
    ASSERT_EQ(listed.size(), 1) << "only an idle block: the user's own suspend is never blocked";
    EXPECT_EQ(listed.first().what, QStringLiteral("idle"));
    EXPECT_EQ(listed.first().why, reason);
    const Inhibition inhibition = portalInhibitions(m_session).first();
    EXPECT_EQ(inhibition.flags, 4u | 8u) << "suspend and idle";
    EXPECT_EQ(inhibition.reason, reason);

    activity.begin(reason);
    // The round trips give a wrong second request time to reach the mocks before the calls are
    // counted.
    ASSERT_TRUE(m_session.roundTrip(portal));
    ASSERT_TRUE(m_system.roundTrip(logind));
    // Calls are counted, not held inhibitors: a second one taken and released at once would not
    // show in the lists.
    EXPECT_EQ(inhibitCalls(m_session, portal, portalPath), 1) << "begin() while held takes nothing more";
    EXPECT_EQ(inhibitCalls(m_system, logind, QStringLiteral("/org/freedesktop/login1")), 1);

    activity.end();
    EXPECT_TRUE(QTest::qWaitFor([&] { return idleBlocks() == 0 && portalInhibitions(m_session).isEmpty(); }, 20000));
    // A second end() with nothing held has to be harmless; there is no state left to check.
    activity.end();
}

TEST_F(DesktopProcessActivityTest, ReleasesWhatArrivesAfterTheEnd)
{
    startPortal();
    startLogind();
    DesktopProcessActivity activity(m_session.connection(), m_system.connection());

    // Waits until both mocks have seen the given number of requests. The count runs over the whole
    // test and does not fall when an inhibitor is released.
    const auto inhibitCallsAre = [&](int count) {
        return QTest::qWaitFor(
            [&] {
                return inhibitCalls(m_session, portal, portalPath) == count &&
                       inhibitCalls(m_system, logind, QStringLiteral("/org/freedesktop/login1")) == count;
            },
            20000);
    };

    // The answers are still on their way when end() comes.
    activity.begin(reason);
    activity.end();
    // Right after end() nothing may be held simply because the requests have not arrived yet.
    // Waiting for them first makes the check for zero below mean that they were taken and then
    // released.
    ASSERT_TRUE(inhibitCallsAre(1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return idleBlocks() == 0 && portalInhibitions(m_session).isEmpty(); }, 20000));

    // Only the answers to the latest begin() are kept.
    activity.begin(reason);
    activity.end();
    activity.begin(reason);
    // One request from the first part and two from the begin() calls just above make three.
    ASSERT_TRUE(inhibitCallsAre(3));
    EXPECT_TRUE(QTest::qWaitFor([&] { return idleBlocks() == 1 && portalInhibitions(m_session).size() == 1; }, 20000));
    // A count of one may be a passing state while an outdated answer is still on its way, so both
    // counts are taken again after a round trip.
    ASSERT_TRUE(m_session.roundTrip(portal));
    ASSERT_TRUE(m_system.roundTrip(logind));
    EXPECT_EQ(portalInhibitions(m_session).size(), 1);
    EXPECT_EQ(idleBlocks(), 1);

    activity.end();
    EXPECT_TRUE(QTest::qWaitFor([&] { return idleBlocks() == 0 && portalInhibitions(m_session).isEmpty(); }, 20000));
}

TEST_F(DesktopProcessActivityTest, TakesWhatIsThereWhenOneServiceIsMissing)
{
    {
        startLogind();
        DesktopProcessActivity activity(m_session.connection(), m_system.connection());
        activity.begin(reason);
        EXPECT_TRUE(QTest::qWaitFor([&] { return idleBlocks() == 1; }, 20000)) << "logind without a portal";
        activity.end();
        EXPECT_TRUE(QTest::qWaitFor([&] { return idleBlocks() == 0; }, 20000));
    }
    // The first activity is already destroyed with its scope. logind goes before the portal
    // starts, so the second half sees a portal alone.
    ASSERT_TRUE(m_system.stopService(logind));
    startPortal();
    DesktopProcessActivity activity(m_session.connection(), m_system.connection());
    activity.begin(reason);
    EXPECT_TRUE(QTest::qWaitFor([&] { return portalInhibitions(m_session).size() == 1; }, 20000))
        << "a portal without logind";
    activity.end();
    EXPECT_TRUE(QTest::qWaitFor([&] { return portalInhibitions(m_session).isEmpty(); }, 20000));
}

TEST_F(DesktopProcessActivityTest, DestroyingItReleasesEverything)
{
    startPortal();
    startLogind();
    {
        // end() is never called in this scope; the destructor alone has to let go of both
        // inhibitors.
        DesktopProcessActivity activity(m_session.connection(), m_system.connection());
        activity.begin(reason);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return idleBlocks() == 1 && portalInhibitions(m_session).size() == 1; }, 20000));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return idleBlocks() == 0 && portalInhibitions(m_session).isEmpty(); }, 20000));
}

} // namespace
