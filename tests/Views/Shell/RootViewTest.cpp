/*
 * Drives the main window with mouse clicks and controller calls, then reads back what is shown,
 * looking items up by object name. RootViewRig adds item lookup, clicking and a silent Bridge to
 * ShellRig; the parameterized suites inherit it as their fixture, while the plain tests create one
 * as a local. Either way the window has to be open before an item is looked up, since the search
 * starts at the main window. A change made on the model is usually followed by processEvents(), so
 * that the scene has caught up before it is read.
 */
#include "App/Demo.h"
#include "App/RecoveryRecord.h"
#include "ShellRig.h"

#include <QQuickItem>
#include <QTcpServer>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <functional>
#include <ostream>

// A static QML plugin needs a reference from the binary; without one the linker can drop it and
// the engine would not find the module's types.
Q_IMPORT_QML_PLUGIN(GlowmillPlugin)

namespace {

// The main window's root view on the real controller: its banners, the title bar's plugs and badge,
// and the switch between the setup and stage screens.
class RootViewRig : public ShellRig {
public:
    // Searches the whole object tree below the window and gives null when nothing of that name is
    // built, so a caller that dereferences the result must know the item exists.
    QQuickItem* item(const char* name) const { return mainWindow()->findChild<QQuickItem*>(QString::fromLatin1(name)); }

    // Hides ShellRig::shows, which takes a window's identifier rather than an item's object name.
    // An item that is not built counts as not shown, and so does one whose parent is hidden,
    // because isVisible() is the effective visibility.
    bool shows(const char* name) const
    {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }

    // Does not ask whether the item is enabled: several tests click a disabled one on purpose to
    // see that nothing happens. A failed ASSERT leaves only this helper, and the calling test runs
    // on.
    void click(const char* name)
    {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name;
        // Rows and columns place what just appeared only when the window polishes before its next
        // frame; on a busy machine that may not have come yet, and the click would land where the
        // item is not.
        ASSERT_TRUE(QQuickTest::qWaitForPolish(mainWindow(), 10000));
        // The click position is in window coordinates, so the item's own centre has to be mapped
        // first. An 80 by 30 item at (100, 10) is clicked at (140, 25).
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(mainWindow(), Qt::LeftButton, {}, centre.toPoint());
        QCoreApplication::processEvents();
    }

    // The title sits on the plug's contentItem, not on the plug itself. A missing plug reads as an
    // empty string, so the comparison fails instead of dereferencing null.
    QString plugTitle(const char* name) const
    {
        QQuickItem* plug = item(name);
        return plug ? plug->property("contentItem").value<QQuickItem*>()->property("title").toString() : QString();
    }

    // A Bridge that answers nothing, with the demo's three-lamp area, reconnected at launch. It takes
    // the connection and stays silent, so a restore the banner starts stays on the wire (nothing
    // listening would refuse it at once, in real time, and end the restore before a test looks).
    void openWithBridge(bool pendingRecovery)
    {
        // No port is given, so the system picks a free one; serverPort() is therefore read only
        // after this succeeds.
        ASSERT_TRUE(silentBridge.listen(QHostAddress::LocalHost));
        savedConnection = bridgeWith(clock, Demo::inventory(3), silentBridge.serverPort());
        // The record is written before open(), so that it is already there when the controller
        // launches.
        if (pendingRecovery)
            writeRecovery(
                RecoveryRecord{"001788fffe123456", QString::fromLatin1(Demo::areaID), std::nullopt, {}}.toJson());
        open();
        // Returning before the connection stands would leave the Bridge still missing, a state
        // that has its own test below.
        ASSERT_TRUE(runUntil([&] { return model->hueConnected(); }, 5));
    }

    // Top edges in the window, to read the banners' order.
    double top(const char* name) const { return item(name)->mapToScene(QPointF(0, 0)).y(); }

    QTcpServer silentBridge; // never accepts: the kernel completes the connection, and nothing answers
};

// --- banners

struct BannerCase {
    // Also becomes the suffix of the test's name, so it must be unique in the table and hold no
    // spaces.
    const char* name;
    bool pendingRecovery;
    bool demo;
    // Runs after the launch and the optional change to the demo, to bring about whatever condition
    // the flags cannot express.
    std::function<void(RootViewRig&)> reach;
    bool error, recovery;
};

// GoogleTest finds this by argument-dependent lookup; without it a failure would print the struct
// as raw bytes.
void PrintTo(const BannerCase& c, std::ostream* out)
{
    *out << c.name;
}

// The last two values of a row are the expected error and recovery banners. BothAtOnce, with true
// and true, is the only row that reaches the check of their order.
const BannerCase bannerCases[] = {
    {"NoneWithoutCause", false, false, [](RootViewRig&) {}, false, false},
    {"ErrorAlone", false, false, [](RootViewRig& rig) { rig.model->setError(QStringLiteral("Bridge said no")); }, true,
     false},
    {"RecoveryAloneWhileIdle", true, false, [](RootViewRig&) {}, false, true},
    {"BothAtOnce", true, false, [](RootViewRig& rig) { rig.model->setError(QStringLiteral("Bridge said no")); }, true,
     true},
    {"RecoveryHiddenInTheDemo", true, true, [](RootViewRig&) {}, false, false},
    {"RecoveryHiddenWhileARestoreRuns", true, false, [](RootViewRig& rig) { rig.model->recoverLights(); }, false,
     false},
    {"RecoveryHiddenDuringADemoRound", true, true, [](RootViewRig& rig) { rig.model->start(); }, false, false},
};

// GoogleTest builds a new fixture for each row, so no error, record or connection carries over
// from one case to the next.
class Banners : public ::testing::TestWithParam<BannerCase>, public RootViewRig {};

TEST_P(Banners, ShowUnderTheirConditionsErrorFirst)
{
    const BannerCase& c = GetParam();
    openWithBridge(c.pendingRecovery);
    // The demo is entered with the Bridge already connected, so these rows test the change into it
    // and not a launch with "--demo".
    if (c.demo)
        model->setDemo(true);
    c.reach(*this);
    QCoreApplication::processEvents();

    EXPECT_EQ(shows("errorBanner"), c.error);
    EXPECT_EQ(shows("recoveryBanner"), c.recovery);
    if (c.error && c.recovery) {
        // y grows downwards, so the smaller value is the banner nearer the top.
        EXPECT_LT(top("errorBanner"), top("recoveryBanner"));
    }
    if (c.error) {
        EXPECT_LT(top("titleBar"), top("errorBanner"));
    }
}

INSTANTIATE_TEST_SUITE_P(RootView, Banners, ::testing::ValuesIn(bannerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RootViewBanners, DismissClearsTheErrorAndALaterOneShowsAgain)
{
    RootViewRig rig;
    rig.open({"--demo"});
    rig.model->setError(QStringLiteral("first"));
    QCoreApplication::processEvents();
    rig.click("dismiss");
    // The button has to clear the model's error and not merely hide the banner, or the view and
    // the controller would disagree.
    EXPECT_FALSE(rig.model->error().has_value());
    EXPECT_FALSE(rig.shows("errorBanner"));

    rig.model->setError(QStringLiteral("second"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.shows("errorBanner"));
    EXPECT_EQ(rig.item("bannerText")->property("text").toString(), "second");
}

TEST(RootViewBanners, PutThemBackNeedsAConnectedFreeBridgeAndStartsTheRestore)
{
    RootViewRig rig;
    rig.holdSavedLoad = true; // the reconnect runs on: no Bridge yet, and busy
    rig.writeRecovery(RecoveryRecord{"001788fffe123456", QString::fromLatin1(Demo::areaID), std::nullopt, {}}.toJson());
    rig.open();
    // The banner's visibility and its button's enabled state are separate conditions: the record
    // alone shows the banner, even while nothing can be restored.
    ASSERT_TRUE(rig.shows("recoveryBanner"));
    EXPECT_FALSE(rig.item("recoverButton")->isEnabled());
    rig.click("recoverButton");
    EXPECT_EQ(rig.model->phase(), SessionPhase::idle) << "a disabled button does nothing";
}

TEST(RootViewBanners, PutThemBackRestoresWithTheBridgeConnected)
{
    RootViewRig rig;
    rig.openWithBridge(true);
    ASSERT_TRUE(rig.item("recoverButton")->isEnabled());
    EXPECT_TRUE(rig.model->canRecoverLights());
    rig.click("recoverButton");
    // The restore runs in the stopping phase, and the phase is still there to be read because the
    // Bridge never answers.
    EXPECT_EQ(rig.model->phase(), SessionPhase::stopping);
    EXPECT_FALSE(rig.shows("recoveryBanner"));
}

// --- title bar

TEST(RootViewTitleBar, DemoPlugsReadyAndTheLampsPlugOpensTheLampsPanel)
{
    RootViewRig rig;
    rig.open({"--demo"});
    rig.model->setScreen(Screen::stage);
    QCoreApplication::processEvents();

    ASSERT_TRUE(rig.shows("bikePlug"));
    EXPECT_EQ(rig.plugTitle("bikePlug"), "Demo bike");
    EXPECT_EQ(rig.item("bikePlug")->property("contentItem").value<QQuickItem*>()->property("ready"), true);
    // The count comes from the model, so the test does not depend on how many lamps the demo
    // selects: 1 gives "1 lamp", 3 gives "3 lamps". It needs at least one, since an empty
    // selection is titled "No lamps".
    EXPECT_EQ(rig.plugTitle("lampsPlug"), rig.model->selectedLights().size() == 1
                                              ? QStringLiteral("1 lamp")
                                              : QString::number(rig.model->selectedLights().size()) + " lamps");
    EXPECT_TRUE(rig.shows("demoBadge"));

    rig.click("lampsPlug");
    EXPECT_EQ(rig.model->screen(), Screen::setup);
    EXPECT_EQ(rig.model->setupFocus(), SetupItem::lamps);
    EXPECT_FALSE(rig.shows("bikePlug")) << "the plugs show only on the stage";
}

TEST(RootViewTitleBar, WithoutABridgeTheLampsPlugOpensTheBridgePanel)
{
    RootViewRig rig;
    rig.open();
    rig.model->setScreen(Screen::stage);
    QCoreApplication::processEvents();

    EXPECT_EQ(rig.plugTitle("bikePlug"), "No bike");
    EXPECT_EQ(rig.plugTitle("lampsPlug"), "No bridge");
    EXPECT_FALSE(rig.shows("demoBadge"));
    rig.click("lampsPlug");
    EXPECT_EQ(rig.model->screen(), Screen::setup);
    // The same click leads to the lamps panel in the demo; here the missing Bridge has to be dealt
    // with first, so the focus differs.
    EXPECT_EQ(rig.model->setupFocus(), SetupItem::bridge);
}

TEST(RootViewTitleBar, BikePlugOpensTheBikePanelOnlyWhileIdle)
{
    RootViewRig rig;
    rig.open({"--demo"});
    rig.model->setScreen(Screen::stage);
    // Starts from a focus other than the bike, so that a click that wrongly got through would be
    // seen as a change.
    rig.model->setSetupFocus(SetupItem::lamps);
    rig.model->start();
    QCoreApplication::processEvents();
    ASSERT_EQ(rig.model->phase(), SessionPhase::countdown);

    EXPECT_FALSE(rig.item("bikePlug")->isEnabled());
    EXPECT_FALSE(rig.item("lampsPlug")->isEnabled());
    EXPECT_FALSE(rig.item("demoBadge")->isEnabled());
    rig.click("bikePlug");
    EXPECT_EQ(rig.model->screen(), Screen::stage);
    EXPECT_EQ(rig.model->setupFocus(), SetupItem::lamps);

    rig.model->stop();
    // stop() need not reach idle at once, and the plugs stay disabled until it does, so the second
    // click has to wait for it.
    ASSERT_TRUE(rig.runUntil([&] { return rig.model->phase() == SessionPhase::idle; }, 10));
    QCoreApplication::processEvents();
    rig.click("bikePlug");
    EXPECT_EQ(rig.model->screen(), Screen::setup);
    EXPECT_EQ(rig.model->setupFocus(), SetupItem::bike);
}

TEST(RootViewTitleBar, DemoBadgeLeavesTheDemoAndSettingsOpensItsWindow)
{
    RootViewRig rig;
    rig.open({"--demo"});
    rig.click("demoBadge");
    EXPECT_FALSE(rig.model->demo());
    EXPECT_FALSE(rig.shows("demoBadge"));

    // The cast reaches the base's window lookup; RootViewRig::shows would search for an item
    // called "settings" instead.
    EXPECT_FALSE(static_cast<ShellRig&>(rig).shows("settings"));
    rig.click("settingsButton");
    EXPECT_TRUE(static_cast<ShellRig&>(rig).shows("settings"));
}

// --- backdrop

TEST(RootViewBackdrop, RestsDimOnSetupAndFollowsTheDisplayOnTheStage)
{
    RootViewRig rig;
    rig.open({"--demo"});
    // The pointer is used again after the screen changes, so the backdrop must belong to the root
    // and not to either screen.
    QQuickItem* backdrop = rig.item("backdrop");
    rig.model->setScreen(Screen::setup);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(backdrop->property("brightness").toDouble(), 0.12);

    rig.model->setScreen(Screen::stage);
    rig.run(1.0); // the demo pedal's watts reach the preview
    QCoreApplication::processEvents();
    // Guards the comparison that follows: a display still at 0.12 could not be told apart from a
    // backdrop stuck at its setup value.
    ASSERT_GT(rig.model->displayBrightness(), 0.12);
    EXPECT_DOUBLE_EQ(backdrop->property("brightness").toDouble(), rig.model->displayBrightness());
}

struct FlashCase {
    const char* name;
    bool gentleEffects;
    bool reduceMotion;
    bool flash;
};

void PrintTo(const FlashCase& c, std::ostream* out)
{
    *out << c.name;
}

class BlowOutFlash : public ::testing::TestWithParam<FlashCase>, public RootViewRig {};

TEST_P(BlowOutFlash, ShowsOnlyWithoutGentleEffectsOrReduceMotion)
{
    const FlashCase& c = GetParam();
    // Set before open(), so that the window is built with the preference already in force.
    motion.set(c.reduceMotion);
    open({"--demo"});
    GeneratorSettings settings = model->settings();
    settings.mode = GeneratorMode::challenge;
    settings.smoothing = 0;
    settings.gentleEffects = c.gentleEffects;
    model->setSettings(settings);
    model->setScreen(Screen::stage);
    model->setDemoWatts(150);
    run(0.4);
    model->start();
    run(6);
    model->setDemoWatts(400);
    // Every case has to reach the blow-out, including the two without a flash; otherwise those
    // would pass simply because nothing had happened.
    ASSERT_TRUE(runUntil([&] { return model->poofAt().has_value(); }, 60));
    QCoreApplication::processEvents();

    QQuickItem* backdrop = item("backdrop");
    // Either property can suppress the flash. With ReduceMotion the second half is false whatever
    // hasPoof says; GentleEffects leaves reduced motion off, so there hasPoof itself is expected
    // to be false.
    const bool flashes = backdrop->property("hasPoof").toBool() && !backdrop->property("reduceMotion").toBool();
    EXPECT_EQ(flashes, c.flash);
}

const FlashCase flashCases[] = {
    {"Plain", false, false, true},
    {"GentleEffects", true, false, false},
    {"ReduceMotion", false, true, false},
};

INSTANTIATE_TEST_SUITE_P(RootView, BlowOutFlash, ::testing::ValuesIn(flashCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- screens

QQuickItem* screenItem(const RootViewRig& rig, const char* slot)
{
    // The slot item stays while the screen inside it comes and goes, so null here means that the
    // screen is not built.
    return rig.item(slot)->property("item").value<QQuickItem*>();
}

TEST(RootViewScreens, SwitchSlidesTheScreensAndEndsWithOneBuilt)
{
    RootViewRig rig;
    rig.open({"--demo"});
    rig.model->setScreen(Screen::setup);
    // Lets any slide from the launch finish first, so that the next switch starts with the setup
    // screen alone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenItem(rig, "stageScreen") == nullptr; }, 5000));
    ASSERT_NE(screenItem(rig, "setupScreen"), nullptr);

    // Looked at before the event loop turns: on a busy machine one turn can outlast the whole slide.
    rig.model->setScreen(Screen::stage);
    ASSERT_NE(screenItem(rig, "stageScreen"), nullptr);
    EXPECT_NE(screenItem(rig, "setupScreen"), nullptr) << "the leaving screen slides out";
    EXPECT_TRUE(QTest::qWaitFor([&] { return screenItem(rig, "setupScreen") == nullptr; }, 5000));
    // The arriving screen must come to rest exactly at the left edge once the other has gone.
    EXPECT_EQ(rig.item("stageScreen")->x(), 0);
}

TEST(RootViewScreens, ReduceMotionSwitchesAtOnce)
{
    RootViewRig rig;
    rig.motion.set(true);
    rig.open({"--demo"});
    rig.model->setScreen(Screen::setup);
    QCoreApplication::processEvents();
    // One turn of the event loop has to be enough here, so there is no wait as in the sliding
    // case.
    EXPECT_EQ(screenItem(rig, "stageScreen"), nullptr);

    rig.model->setScreen(Screen::stage);
    QCoreApplication::processEvents();
    EXPECT_NE(screenItem(rig, "stageScreen"), nullptr);
    EXPECT_EQ(screenItem(rig, "setupScreen"), nullptr);
    EXPECT_EQ(rig.item("stageScreen")->x(), 0);
}

} // namespace
