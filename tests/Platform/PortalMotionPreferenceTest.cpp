/*
 * Checks how the desktop portal's enable-animations setting becomes a reduce-motion flag, using a
 * mock portal on a private session bus. The flag is the setting turned round: animations off means
 * reduce motion. It is read when the object is made, follows SettingChanged signals from the
 * portal, and falls back to allowing motion while the portal is gone. Changes are waited for by
 * polling; where nothing should change, a round trip gives a wrong reaction time to show.
 */
#include "Platform/PortalMotionPreference.h"

#include "support/PrivateBus.h"

#include <QDBusVariant>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString animations = QStringLiteral("enable-animations");

// Nests the settings two levels deep: {enable-animations: false} becomes {settings:
// {org.gnome.desktop.interface: {enable-animations: false}}}.
QJsonObject portalWith(const QJsonObject& interfaceSettings)
{
    return {{QStringLiteral("settings"), QJsonObject{{interfaceGroup, interfaceSettings}}}};
}

class PortalMotionPreferenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const auto reason = m_session.start())
            GTEST_SKIP() << "no private bus: " << reason->toStdString();
    }

    void startPortal(const QJsonObject& parameters)
    {
        ASSERT_TRUE(m_session.startTemplate(portal, QStringLiteral("desktop_portal.py"), parameters))
            << m_session.error().toStdString();
    }

    // The value is wrapped in a QDBusVariant so that it travels as a D-Bus variant whatever its
    // own type. An error reply gives false.
    bool setSetting(const QString& group, const QString& key, const QVariant& value)
    {
        return m_session
                   .mock(portal, portalPath, QStringLiteral("SetSetting"),
                         {group, key, QVariant::fromValue(QDBusVariant(value))})
                   .type() == QDBusMessage::ReplyMessage;
    }

    PrivateBus m_session;
};

// One portal set-up and the flag it should lead to. The name ends up in the test's name, so it may
// hold only letters, digits and underscores.
struct StartCase {
    const char* name;
    QJsonObject parameters;
    bool reduceMotion;
};

class PortalMotionPreferenceStartTest : public PortalMotionPreferenceTest,
                                        public ::testing::WithParamInterface<StartCase> {};

TEST_P(PortalMotionPreferenceStartTest, ReadsTheSettingAtStart)
{
    startPortal(GetParam().parameters);
    PortalMotionPreference motion(m_session.connection());
    // False is also the answer when nothing has been read, so only true can be waited for; the
    // false cases depend on the round trips.
    if (GetParam().reduceMotion) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return motion.reduceMotion(); }, 20000));
    }
    // The read's answer has come in by the time the portal answers a later ping.
    ASSERT_TRUE(m_session.roundTrip(portal));
    ASSERT_TRUE(m_session.roundTrip(portal));
    EXPECT_EQ(motion.reduceMotion(), GetParam().reduceMotion);
}

// Only a real boolean false reduces motion: the text "false" and a missing key count as animations
// on.
INSTANTIATE_TEST_SUITE_P(
    Settings, PortalMotionPreferenceStartTest,
    ::testing::Values(StartCase{"animationsOffReduceMotion", portalWith({{animations, false}}), true},
                      StartCase{"animationsOnAllowMotion", portalWith({{animations, true}}), false},
                      StartCase{"aPortalWithoutTheKeyAllowsMotion",
                                portalWith({{QStringLiteral("gtk-theme"), QStringLiteral("Adwaita")}}), false},
                      StartCase{"aValueThatIsNotABooleanAllowsMotion",
                                portalWith({{animations, QStringLiteral("false")}}), false}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

TEST_F(PortalMotionPreferenceTest, FollowsSettingChangedOfThatKeyOnly)
{
    startPortal(portalWith({{animations, false}}));
    PortalMotionPreference motion(m_session.connection());
    ASSERT_TRUE(QTest::qWaitFor([&] { return motion.reduceMotion(); }, 20000));
    // Created once the first read is in, so that change is not counted: 1 after animations go on,
    // 2 after they go off.
    QSignalSpy changed(&motion, &MotionPreference::reduceMotionChanged);

    ASSERT_TRUE(setSetting(interfaceGroup, animations, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !motion.reduceMotion(); }, 20000));
    EXPECT_EQ(changed.size(), 1);

    // Each of these differs from the followed setting in one part, first the group, then the key,
    // and would turn the flag on if that part were ignored.
    ASSERT_TRUE(setSetting(QStringLiteral("org.example.other"), animations, false));
    ASSERT_TRUE(setSetting(interfaceGroup, QStringLiteral("gtk-enable-animations"), false));
    ASSERT_TRUE(m_session.roundTrip(portal));
    EXPECT_FALSE(motion.reduceMotion()) << "another group's or another key's change";

    ASSERT_TRUE(setSetting(interfaceGroup, animations, false));
    EXPECT_TRUE(QTest::qWaitFor([&] { return motion.reduceMotion(); }, 20000));
    EXPECT_EQ(changed.size(), 2);
}

TEST_F(PortalMotionPreferenceTest, AllowsMotionWhileThePortalIsGoneAndReadsItAgainWhenItReturns)
{
    startPortal(portalWith({{animations, false}}));
    PortalMotionPreference motion(m_session.connection());
    ASSERT_TRUE(QTest::qWaitFor([&] { return motion.reduceMotion(); }, 20000));

    ASSERT_TRUE(m_session.stopService(portal));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !motion.reduceMotion(); }, 20000));

    // The flag has just dropped to false, so true can come only from reading the restarted portal.
    startPortal(portalWith({{animations, false}}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return motion.reduceMotion(); }, 20000));
}

TEST_F(PortalMotionPreferenceTest, IgnoresSettingChangedFromAnyoneButThePortal)
{
    // Starts with animations on, so accepting the stranger's false would flip the flag and show.
    // Path and interface match the portal's; the sender alone differs.
    startPortal(portalWith({{animations, true}}));
    ASSERT_TRUE(m_session.startObject(QStringLiteral("org.example.Stranger"), portalPath,
                                      QStringLiteral("org.freedesktop.portal.Settings")));
    PortalMotionPreference motion(m_session.connection());
    ASSERT_TRUE(m_session.roundTrip(portal));

    ASSERT_TRUE(m_session.emitSignal(QStringLiteral("org.example.Stranger"), portalPath,
                                     QStringLiteral("org.freedesktop.portal.Settings"),
                                     QStringLiteral("SettingChanged"), QStringLiteral("ssv"),
                                     {interfaceGroup, animations, QVariant::fromValue(QDBusVariant(false))}));
    ASSERT_TRUE(m_session.roundTrip(QStringLiteral("org.example.Stranger")));
    EXPECT_FALSE(motion.reduceMotion());
}

} // namespace
