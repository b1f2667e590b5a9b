#include "support/PrivateBus.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>

namespace {

const QString python = QStringLiteral("/usr/bin/python3");
const QString busLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
const QString client = QStringLiteral(GLOWMILL_SOURCE_DIR "/tests/Program/atspi_client.py");

// One object of the tree as a screen reader reads it.
struct Node {
    int depth = 0;
    std::string role;
    QString name;
    std::string description;
    QStringList states;
    std::optional<double> value, minimum, maximum, increment;
    std::optional<QString> text;
    QStringList actions;

    bool shown() const { return states.contains(QStringLiteral("showing")); }
    bool focusable() const { return states.contains(QStringLiteral("focusable")); }
};

std::string describe(const QList<Node>& tree)
{
    std::string lines;
    for (const Node& node : tree) {
        if (!node.shown())
            continue;
        lines += std::string(size_t(node.depth) * 2, ' ') + node.role + " \"" + node.name.toStdString() + "\"";
        if (!node.description.empty())
            lines += " (" + node.description + ")";
        if (node.value)
            lines += " value " + std::to_string(*node.value) + " of " + std::to_string(node.minimum.value_or(0)) +
                     ".." + std::to_string(node.maximum.value_or(0));
        lines += '\n';
    }
    return lines;
}

// Glowmill under Xvfb on a session bus of the test's own, with the accessibility bus that AT-SPI's
// launcher starts for that session (its registry is activated on it), read by a real AT-SPI client.
class AccessibleProgram {
public:
    AccessibleProgram() = default;
    AccessibleProgram(const AccessibleProgram&) = delete;
    AccessibleProgram& operator=(const AccessibleProgram&) = delete;

    ~AccessibleProgram()
    {
        if (m_xvfb.state() != QProcess::NotRunning) {
            if (const int program = pid(); program > 0)
                kill(program, SIGKILL);
            m_xvfb.waitForFinished(30000);
        }
        if (m_launcher.state() != QProcess::NotRunning) {
            m_launcher.terminate();
            if (!m_launcher.waitForFinished(10000)) {
                m_launcher.kill();
                m_launcher.waitForFinished(5000);
            }
        }
    }

    // Empty when the program is up and on the accessibility bus; else why not.
    QString start(const QStringList& arguments, bool quickStart = false)
    {
        if (const auto reason = m_bus.start())
            return QStringLiteral("no private bus: ") + *reason;
        for (const QString& tool : {busLauncher, python})
            if (!QFile::exists(tool))
                return tool + QStringLiteral(" is missing: run scripts/bootstrap");
        QProcess probe;
        probe.start(python, {QStringLiteral("-c"), QStringLiteral("import gi; gi.require_version('Atspi', '2.0')")});
        if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
            return QStringLiteral("no AT-SPI for Python (gir1.2-atspi-2.0, python3-gi): run scripts/bootstrap");
        if (!m_home.isValid() || !QDir().mkpath(path("config/tallowby")) || !QDir().mkpath(path("data")) ||
            !QDir().mkpath(path("runtime")) ||
            !QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return QStringLiteral("no home for the program");
        QFile preferences(path("config/tallowby/glowmill.conf"));
        if (!preferences.open(QIODevice::WriteOnly) ||
            preferences.write(quickStart ? "[General]\nhideQuickStartOnLaunch=false\n"
                                         : "[General]\nhideQuickStartOnLaunch=true\n") <= 0)
            return QStringLiteral("no preferences for the program");
        preferences.close();

        // The launcher owns org.a11y.Bus on the session bus and starts the accessibility bus. No screen
        // reader is said to run: the program then speaks nothing through the machine's speech engine.
        m_launcher.setProcessEnvironment(environment());
        m_launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_launcher.setStandardOutputFile(QProcess::nullDevice());
        m_launcher.start(busLauncher, {QStringLiteral("--launch-immediately"), QStringLiteral("--a11y=1"),
                                       QStringLiteral("--screen-reader=0")});
        if (!m_launcher.waitForStarted(20000) ||
            !QTest::qWaitFor([&] { return m_bus.hasOwner(QStringLiteral("org.a11y.Bus")); }, 20000))
            return QStringLiteral("the accessibility bus launcher never came up");

        QProcessEnvironment program = environment();
        // Qt's accessibility bridge, whether or not the desktop says a screen reader runs.
        program.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        program.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        m_xvfb.setProcessEnvironment(program);
        m_xvfb.setProcessChannelMode(QProcess::MergedChannels);
        m_xvfb.start(QStringLiteral("xvfb-run"),
                     QStringList{QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"),
                                 QStringLiteral("sh"), QStringLiteral("-c"),
                                 QStringLiteral("echo $$ > \"$0\"; exec \"$@\""), path("pid"),
                                 QStringLiteral(GLOWMILL_PROGRAM)} +
                         arguments);
        if (!m_xvfb.waitForStarted(20000))
            return QStringLiteral("xvfb-run is missing: run scripts/bootstrap");
        if (!QTest::qWaitFor([&] { return m_xvfb.state() == QProcess::NotRunning || !dump().isEmpty(); }, 60000))
            return QStringLiteral("Glowmill never appeared on the accessibility bus\n") + output() + m_clientError;
        if (m_xvfb.state() == QProcess::NotRunning)
            return QStringLiteral("Glowmill ended\n") + output();
        return {};
    }

    // The whole tree of the application, or nothing when it is not (yet) on the bus.
    QList<Node> dump()
    {
        QByteArray lines;
        if (run({QStringLiteral("dump")}, &lines) != 0)
            return {};
        QList<Node> tree;
        for (const QByteArray& line : lines.split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.isEmpty())
                continue;
            Node node;
            node.depth = object.value(QStringLiteral("depth")).toInt();
            node.role = object.value(QStringLiteral("role")).toString().toStdString();
            node.name = object.value(QStringLiteral("name")).toString();
            node.description = object.value(QStringLiteral("description")).toString().toStdString();
            for (const QJsonValue& state : object.value(QStringLiteral("states")).toArray())
                node.states << state.toString();
            if (const QJsonObject value = object.value(QStringLiteral("value")).toObject(); !value.isEmpty()) {
                node.value = value.value(QStringLiteral("current")).toDouble();
                node.minimum = value.value(QStringLiteral("minimum")).toDouble();
                node.maximum = value.value(QStringLiteral("maximum")).toDouble();
                node.increment = value.value(QStringLiteral("increment")).toDouble();
            }
            if (object.contains(QStringLiteral("text")))
                node.text = object.value(QStringLiteral("text")).toString();
            for (const QJsonValue& action : object.value(QStringLiteral("actions")).toArray())
                node.actions << action.toString();
            tree << node;
        }
        return tree;
    }

    // The tree once `done` holds for it (up to a busy machine's while), else the last one read.
    QList<Node> dumpWhen(const std::function<bool(const QList<Node>&)>& done)
    {
        QList<Node> tree;
        (void)QTest::qWaitFor(
            [&] {
                tree = dump();
                return done(tree);
            },
            30000);
        return tree;
    }

    bool press(const QString& name) { return run({QStringLiteral("press"), name}) == 0; }
    bool toggle(const QString& name) { return run({QStringLiteral("toggle"), name}) == 0; }
    bool setValue(const QString& name, double value)
    {
        return run({QStringLiteral("set-value"), name, QString::number(value)}) == 0;
    }

    QString output()
    {
        m_output += QString::fromLocal8Bit(m_xvfb.readAll());
        return m_output;
    }
    QString clientError() const { return m_clientError; }

    // The program's stored preferences as they are on disk now.
    QString preferences() const
    {
        QFile file(path("config/tallowby/glowmill.conf"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QString path(const char* name) const { return m_home.filePath(QString::fromLatin1(name)); }
    int pid() const
    {
        QFile file(path("pid"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
    }

    // A home of its own, the private session bus, and no system bus: no Bluetooth and no logind, as
    // on a machine without them.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "AT_SPI_BUS_ADDRESS",
                                 "DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN", "QT_ACCESSIBILITY"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(m_bus.address()));
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + path("no-system-bus"));
        return environment;
    }

    int run(const QStringList& arguments, QByteArray* out = nullptr)
    {
        QProcess process;
        // No display: the client finds the accessibility bus through the session bus alone.
        process.setProcessEnvironment(environment());
        process.start(python, QStringList{client, QStringLiteral("glowmill")} + arguments);
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished(5000);
            m_clientError = QStringLiteral("the AT-SPI client hung");
            return -1;
        }
        if (out)
            *out = process.readAllStandardOutput();
        m_clientError = QString::fromLocal8Bit(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QTemporaryDir m_home;
    PrivateBus m_bus;
    QProcess m_launcher;
    QProcess m_xvfb;
    QString m_output;
    QString m_clientError;
};

const Node* find(const QList<Node>& tree, const QString& name)
{
    for (const Node& node : tree)
        if (node.shown() && node.name == name)
            return &node;
    return nullptr;
}

bool shows(const QList<Node>& tree, const QString& name)
{
    return find(tree, name) != nullptr;
}

// An object on screen that a screen reader reads without a name (Qt's own menu bar row aside).
bool showsUnnamed(const QList<Node>& tree)
{
    for (const Node& node : tree)
        if (node.shown() && node.name.isEmpty() && node.role != "menu bar")
            return true;
    return false;
}

// The first object on screen whose name begins with `start`.
const Node* findStarting(const QList<Node>& tree, const QString& start)
{
    for (const Node& node : tree)
        if (node.shown() && node.name.startsWith(start))
            return &node;
    return nullptr;
}

#define START_PROGRAM(program, ...)                                                                                    \
    do {                                                                                                               \
        const QString reason = (program).start(__VA_ARGS__);                                                           \
        ASSERT_TRUE(reason.isEmpty()) << reason.toStdString();                                                         \
    } while (false)

// A machine with neither Bluetooth nor Avahi: the setup screen's headings, hints and errors are all read,
// and a disabled button says so.
TEST(AccessibilityTree, TheSetupScreenReadsItsTextsAndErrors)
{
    AccessibleProgram program;
    START_PROGRAM(program, {});

    QList<Node> tree =
        program.dumpWhen([](const QList<Node>& t) { return shows(t, "This computer has no Bluetooth LE."); });
    struct Expected {
        const char* name;
        const char* role;
        const char* description;
    };
    const Expected setup[] = {
        {"PLUG IT IN", "heading", ""},
        {"Bike", "push button", "Not connected"},
        {"Hue Bridge", "push button", "Not connected"},
        {"Lamps", "push button", "Not connected"},
        {"Wake up your bike", "heading", ""},
        {"Give the pedals a few turns.", "label", ""},
        {"This computer has no Bluetooth LE.", "label", ""},
        {"Just try the demo", "push button", ""},
    };
    for (const Expected& expected : setup) {
        const Node* node = find(tree, QString::fromUtf8(expected.name));
        ASSERT_NE(node, nullptr) << expected.name << " is not read\n" << describe(tree);
        EXPECT_EQ(node->role, expected.role) << expected.name;
        EXPECT_EQ(node->description, expected.description) << expected.name;
    }
    // Qt reports no disabled state: the description says it.
    const Node* go = find(tree, "Let's go");
    ASSERT_NE(go, nullptr) << describe(tree);
    EXPECT_EQ(go->description, "Unavailable");
    // The cables are drawings, and the heading is read once, not also as its upper-cased face.
    EXPECT_FALSE(shows(tree, "WAKE UP YOUR BIKE")) << describe(tree);

    // A screen reader's press moves the setup focus: the Bridge panel, whose saved Bridge cannot be read
    // without a keyring (which the message line says before discovery's own lack of Avahi).
    ASSERT_TRUE(program.press("Hue Bridge")) << program.clientError().toStdString();
    tree = program.dumpWhen([](const QList<Node>& t) { return shows(t, "Find your Hue Bridge"); });
    const Node* title = find(tree, "Find your Hue Bridge");
    ASSERT_NE(title, nullptr) << describe(tree);
    EXPECT_EQ(title->role, "heading");
    EXPECT_TRUE(shows(tree, "On the same local network as this computer.")) << describe(tree);
    const Node* error = findStarting(tree, "Saved Bridge unavailable: ");
    ASSERT_NE(error, nullptr) << describe(tree);
    EXPECT_EQ(error->role, "label");

    // Into the demo: its badge in the title bar is a named button that says what it does.
    ASSERT_TRUE(program.press("Just try the demo")) << program.clientError().toStdString();
    tree = program.dumpWhen([](const QList<Node>& t) { return shows(t, "DEMO \u2715"); });
    const Node* badge = find(tree, "DEMO \u2715");
    ASSERT_NE(badge, nullptr) << describe(tree);
    EXPECT_EQ(badge->role, "push button");
    EXPECT_EQ(badge->description, "Leave the demo");
    EXPECT_FALSE(showsUnnamed(tree)) << "an unnamed object is read:\n" << describe(tree);
}

// The stage's steppers and the demo pedal as a screen reader sets them: the controller takes the value
// (the limits that hang on it follow), and the controls show what the controller kept.
TEST(AccessibilityTree, ValuesSetOnTheStageReachTheController)
{
    AccessibleProgram program;
    START_PROGRAM(program, {QStringLiteral("--demo")});

    QList<Node> tree = program.dumpWhen([](const QList<Node>& t) { return shows(t, "Full light at"); });
    const Node* full = find(tree, "Full light at");
    ASSERT_NE(full, nullptr) << describe(tree);
    EXPECT_EQ(full->role, "spin button");
    EXPECT_TRUE(full->focusable());
    ASSERT_TRUE(full->value.has_value());
    EXPECT_LT(*full->minimum, *full->maximum);
    EXPECT_EQ(full->description, std::to_string(qint64(*full->value)) + " W");
    EXPECT_EQ(*full->increment, 10);
    EXPECT_FALSE(showsUnnamed(tree)) << "an unnamed object is read:\n" << describe(tree);

    // The challenge: its tile is pressed the way a screen reader presses it.
    ASSERT_TRUE(program.press("Don't blow it")) << program.clientError().toStdString();
    tree = program.dumpWhen([](const QList<Node>& t) { return shows(t, "Poof above"); });
    const Node* zone = find(tree, "Zone from");
    const Node* poof = find(tree, "Poof above");
    ASSERT_TRUE(zone && poof) << describe(tree);
    const double zoneMaximum = *zone->maximum;
    ASSERT_GT(*poof->maximum, *poof->value + 100) << describe(tree);

    // The zone's limit and the pedal's range hang on the controller's "Poof above".
    const double poofTo = *poof->value + 100;
    ASSERT_TRUE(program.setValue("Poof above", poofTo)) << program.clientError().toStdString();
    tree = program.dumpWhen([&](const QList<Node>& t) {
        const Node* z = find(t, "Zone from");
        return z && *z->maximum != zoneMaximum;
    });
    poof = find(tree, "Poof above");
    zone = find(tree, "Zone from");
    ASSERT_TRUE(zone && poof) << describe(tree);
    EXPECT_EQ(*poof->value, poofTo);
    EXPECT_EQ(poof->description, std::to_string(qint64(poofTo)) + " W");
    EXPECT_GT(*zone->maximum, zoneMaximum) << "the controller never took the value";
    const Node* pedal = find(tree, "Simulated watts");
    ASSERT_NE(pedal, nullptr) << describe(tree);
    EXPECT_EQ(*pedal->maximum, std::max(std::floor(poofTo * 1.5), 350.0));

    // Beyond the stepper's bound: the controller gets the bound, and the stepper reads it.
    ASSERT_TRUE(program.setValue("Poof above", 100000)) << program.clientError().toStdString();
    tree = program.dumpWhen([&](const QList<Node>& t) {
        const Node* p = find(t, "Poof above");
        return p && *p->value == *p->maximum;
    });
    poof = find(tree, "Poof above");
    ASSERT_NE(poof, nullptr);
    EXPECT_EQ(*poof->value, *poof->maximum);
    EXPECT_EQ(poof->description, std::to_string(qint64(*poof->maximum)) + " W");

    // The demo pedal, once the automatic pedal is off: the stage's power follows the value set.
    if (const Node* automatic = find(tree, "Auto"); automatic && automatic->states.contains("checked")) {
        ASSERT_TRUE(program.press("Auto")) << program.clientError().toStdString();
    }
    ASSERT_TRUE(program.setValue("Simulated watts", 200)) << program.clientError().toStdString();
    tree = program.dumpWhen([](const QList<Node>& t) {
        const Node* power = find(t, "Power");
        return power && power->description == "200 watts";
    });
    const Node* power = find(tree, "Power");
    ASSERT_NE(power, nullptr) << describe(tree);
    EXPECT_EQ(power->description, "200 watts") << "the controller never took the pedal's value";
    pedal = find(tree, "Simulated watts");
    ASSERT_NE(pedal, nullptr);
    EXPECT_EQ(*pedal->value, 200);
}

// The Settings window as a screen reader reaches it: its sliders have their ranges, and a value set on
// one is the controller's (its spoken value is the controller's reading).
TEST(AccessibilityTree, SettingsSlidersHaveRangesAndReachTheController)
{
    AccessibleProgram program;
    START_PROGRAM(program, {QStringLiteral("--demo")});

    QList<Node> tree = program.dumpWhen([](const QList<Node>& t) { return shows(t, "Settings"); });
    ASSERT_TRUE(program.press("Settings")) << program.clientError().toStdString();
    tree = program.dumpWhen([](const QList<Node>& t) { return shows(t, "Smoothing"); });
    const Node* smoothing = find(tree, "Smoothing");
    ASSERT_NE(smoothing, nullptr) << describe(tree);
    EXPECT_EQ(smoothing->role, "slider");
    ASSERT_TRUE(smoothing->value.has_value());
    EXPECT_EQ(*smoothing->minimum, 0);
    EXPECT_EQ(*smoothing->maximum, 1);
    const std::string before = smoothing->description;

    const double to = *smoothing->value < 0.5 ? 0.9 : 0.1;
    ASSERT_TRUE(program.setValue("Smoothing", to)) << program.clientError().toStdString();
    tree = program.dumpWhen([&](const QList<Node>& t) {
        const Node* s = find(t, "Smoothing");
        return s && s->description != before;
    });
    smoothing = find(tree, "Smoothing");
    ASSERT_NE(smoothing, nullptr);
    EXPECT_NE(smoothing->description, before) << "the controller never took the value";
    EXPECT_NEAR(*smoothing->value, to, 1e-9);
}

// The information windows as a screen reader reads them: Quick Start's title and guides are headings,
// each step and game line is read once and without its markup, and Settings' "About & credits" reads as
// it shows.
TEST(AccessibilityTree, TheInformationWindowsReadAsTheyShow)
{
    AccessibleProgram program;
    START_PROGRAM(program, {QStringLiteral("--demo")}, true);

    QList<Node> tree = program.dumpWhen([](const QList<Node>& t) { return shows(t, "Got it"); });
    const auto count = [&](const char* name) {
        return std::count_if(tree.begin(), tree.end(),
                             [&](const Node& node) { return node.shown() && node.name == QString::fromUtf8(name); });
    };
    for (const char* heading : {"You are the generator.", "Try the demo", "Use your bike & lights"}) {
        const Node* node = find(tree, QString::fromUtf8(heading));
        ASSERT_NE(node, nullptr) << heading << " is not read\n" << describe(tree);
        EXPECT_EQ(node->role, "heading") << heading;
        EXPECT_EQ(count(heading), 1) << heading;
    }
    EXPECT_EQ(count("1. Choose Just try the demo."), 1) << describe(tree);
    EXPECT_EQ(count("Choose Just try the demo."), 0) << "a step is read twice\n" << describe(tree);
    EXPECT_EQ(count("Free ride \u2014 More watts, brighter lights."), 1) << describe(tree);
    for (const Node& node : tree)
        EXPECT_FALSE(node.name.contains('<')) << "markup in " << node.name.toStdString();

    ASSERT_TRUE(program.press("Settings")) << program.clientError().toStdString();
    tree = program.dumpWhen([](const QList<Node>& t) { return shows(t, "About & credits"); });
    const Node* about = find(tree, "About & credits");
    ASSERT_NE(about, nullptr) << describe(tree);
    EXPECT_EQ(about->role, "push button");

    for (const Node& node : tree)
        EXPECT_FALSE(node.shown() && node.name.contains("&&")) << node.name.toStdString();
}

// Stock buttons, tabs, switches and check boxes as a screen reader presses or toggles them: each does
// what its click does, in every window that has them, and a disabled one says so and does nothing.
TEST(AccessibilityTree, StockControlsPressAsTheyClick)
{
    AccessibleProgram program;
    START_PROGRAM(program, {QStringLiteral("--demo")}, true);

    // Quick Start: its check box toggles, and "Got it" closes the window.
    const QString dontShow = QStringLiteral("Don\u2019t show again");
    QList<Node> tree = program.dumpWhen([&](const QList<Node>& t) { return shows(t, dontShow); });
    const Node* check = find(tree, dontShow);
    ASSERT_NE(check, nullptr) << describe(tree);
    const bool wasChecked = check->states.contains("checked");
    ASSERT_TRUE(program.toggle(dontShow)) << program.clientError().toStdString();
    tree = program.dumpWhen([&](const QList<Node>& t) {
        const Node* c = find(t, dontShow);
        return c && c->states.contains("checked") != wasChecked;
    });
    check = find(tree, dontShow);
    ASSERT_NE(check, nullptr) << describe(tree);
    EXPECT_NE(check->states.contains("checked"), wasChecked) << "the check box never toggled";
    // The preference took it, as from a click, not only the box's face.
    ASSERT_FALSE(wasChecked);
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.preferences().contains("hideQuickStartOnLaunch=true"); }, 30000))
        << program.preferences().toStdString();

    ASSERT_TRUE(program.press("Got it")) << program.clientError().toStdString();
    tree = program.dumpWhen([](const QList<Node>& t) { return !shows(t, "Got it"); });
    EXPECT_FALSE(shows(tree, "Got it")) << "Quick Start never closed\n" << describe(tree);

    // Settings: a switch toggles; the rattle's test and the update check, with no trainer and no
    // updater, are described as unavailable, and a press on the test does not start it.
    ASSERT_TRUE(program.press("Settings")) << program.clientError().toStdString();
    tree = program.dumpWhen([](const QList<Node>& t) { return shows(t, "About & credits"); });
    const Node* sound = find(tree, "Sound effects");
    ASSERT_NE(sound, nullptr) << describe(tree);
    const bool soundWasOn = sound->states.contains("checked");
    ASSERT_TRUE(program.toggle("Sound effects")) << program.clientError().toStdString();
    tree = program.dumpWhen([&](const QList<Node>& t) {
        const Node* s = find(t, "Sound effects");
        return s && s->states.contains("checked") != soundWasOn;
    });
    sound = find(tree, "Sound effects");
    ASSERT_NE(sound, nullptr) << describe(tree);
    EXPECT_NE(sound->states.contains("checked"), soundWasOn) << "the switch never toggled";
    const QString soundStored = soundWasOn ? "soundEnabled=false" : "soundEnabled=true";
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.preferences().contains(soundStored); }, 30000))
        << "the game never took the switch\n"
        << program.preferences().toStdString();
    for (const char* name : {"Test", "Check now"}) {
        const Node* button = find(tree, QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << name << " is not read\n" << describe(tree);
        EXPECT_EQ(button->description, "Unavailable") << name;
    }
    EXPECT_EQ(find(tree, "About & credits")->description, "");
    (void)program.press("Test");
    tree = program.dumpWhen([](const QList<Node>& t) { return shows(t, "About & credits"); });
    EXPECT_TRUE(shows(tree, "Test")) << describe(tree);
    EXPECT_FALSE(shows(tree, "Rattling\u2026")) << "a disabled button acted";

    // "About & credits" opens the information window, whose page tabs switch its page.
    ASSERT_TRUE(program.press("About & credits")) << program.clientError().toStdString();
    tree = program.dumpWhen([](const QList<Node>& t) { return shows(t, "How to play"); });
    ASSERT_TRUE(shows(tree, "How to play")) << "the information window never opened\n" << describe(tree);
    EXPECT_EQ(findStarting(tree, "1 \u00b7 Plug it in"), nullptr) << describe(tree);
    ASSERT_TRUE(program.press("How to play")) << program.clientError().toStdString();
    tree = program.dumpWhen([](const QList<Node>& t) { return findStarting(t, "1 \u00b7 Plug it in") != nullptr; });
    EXPECT_NE(findStarting(tree, "1 \u00b7 Plug it in"), nullptr) << "the page never switched\n" << describe(tree);
}

// The lamps panel's stock controls: "Clear" and "Select all" change the demo's selection, "Clear" is
// unavailable once nothing is selected, and the area picker opens and chooses.
TEST(AccessibilityTree, TheLampsPanelsButtonsPressAsTheyClick)
{
    AccessibleProgram program;
    START_PROGRAM(program, {QStringLiteral("--demo")});

    const auto lampsPlug = [](const QList<Node>& t) -> const Node* {
        for (const Node& node : t)
            if (node.shown() && node.role == "push button" &&
                (node.name == "No lamps" || node.name.endsWith(" lamp") || node.name.endsWith(" lamps")))
                return &node;
        return nullptr;
    };
    QList<Node> tree = program.dumpWhen([&](const QList<Node>& t) { return lampsPlug(t) != nullptr; });
    const Node* plug = lampsPlug(tree);
    ASSERT_NE(plug, nullptr) << describe(tree);
    ASSERT_TRUE(program.press(plug->name)) << program.clientError().toStdString();
    tree = program.dumpWhen([](const QList<Node>& t) { return shows(t, "Select all"); });
    ASSERT_TRUE(shows(tree, "Select all")) << describe(tree);

    if (!shows(tree, "0 selected")) {
        ASSERT_TRUE(program.press("Clear")) << program.clientError().toStdString();
        tree = program.dumpWhen([](const QList<Node>& t) { return shows(t, "0 selected"); });
        ASSERT_TRUE(shows(tree, "0 selected")) << "\"Clear\" never cleared\n" << describe(tree);
    }
    const Node* clear = find(tree, "Clear");
    ASSERT_NE(clear, nullptr) << describe(tree);
    EXPECT_EQ(clear->description, "Unavailable");

    ASSERT_TRUE(program.press("Select all")) << program.clientError().toStdString();
    const auto someSelected = [](const QList<Node>& t) {
        return std::any_of(t.begin(), t.end(), [](const Node& node) {
            return node.shown() && node.name.endsWith(" selected") && node.name != "0 selected";
        });
    };
    tree = program.dumpWhen(someSelected);
    EXPECT_TRUE(someSelected(tree)) << "\"Select all\" never selected\n" << describe(tree);
    clear = find(tree, "Clear");
    ASSERT_NE(clear, nullptr) << describe(tree);
    EXPECT_EQ(clear->description, "");

    // The area picker's press opens its list, and an entry's press chooses it: the list closes.
    ASSERT_TRUE(program.press("Entertainment area")) << program.clientError().toStdString();
    tree = program.dumpWhen([](const QList<Node>& t) { return shows(t, "Studio lights"); });
    const Node* area = find(tree, "Studio lights");
    ASSERT_NE(area, nullptr) << "the area list never opened\n" << describe(tree);
    EXPECT_EQ(area->role, "menu item");
    ASSERT_TRUE(program.press("Studio lights")) << program.clientError().toStdString();
    const auto listShows = [](const QList<Node>& t) {
        return std::any_of(t.begin(), t.end(), [](const Node& node) {
            return node.shown() && node.role == "menu item" && node.name == "Studio lights";
        });
    };
    tree = program.dumpWhen([&](const QList<Node>& t) { return !listShows(t); });
    EXPECT_FALSE(listShows(tree)) << "the entry was never chosen\n" << describe(tree);
}

} // namespace
