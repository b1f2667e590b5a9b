/*
 * Drives the real quick-start window through the shell rig: the keyboard, the mouse, the layout
 * and what a screen reader is told. The first test lets the window appear by itself at launch; the
 * others store the preference that hides it and then open it by name, so that preference has to be
 * written before open(). Controls are looked up by object name, and results are read back from the
 * controller, the stored preferences or the item tree.
 */
#include "ShellRig.h"

#include <QQuickItem>

#include <algorithm>

namespace {

// Items by name below `item` in the item tree, in order; a Repeater's rows are not its QObject children.
void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found)
{
    // Depth first, a parent before its children, so the result follows the order of childItems().
    // `item` must not be null.
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == name)
            found.append(child);
        collect(child, name, found);
    }
}

class QuickStartWindow : public ::testing::Test, public ShellRig {
protected:
    // The window is looked up again on each call, so these helpers need it to exist: find() goes
    // straight through the pointer.
    QQuickWindow* quickStart() const { return app->window(QStringLiteral("quick-start")); }
    QQuickItem* find(const char* name) const { return quickStart()->findChild<QQuickItem*>(QString::fromLatin1(name)); }
    void click(const char* name) const
    {
        QQuickItem* item = find(name);
        // A failed assertion here leaves click() alone; the calling test goes on to its next line.
        ASSERT_TRUE(item) << name;
        // The centre is mapped from the item's own coordinates to the scene's, which are those the
        // window expects for a mouse event.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(quickStart(), Qt::LeftButton, {}, centre.toPoint());
    }
};

TEST_F(QuickStartWindow, ReturnClosesIt)
{
    // No preference is stored beforehand, so this is the launch at which the window comes up
    // unasked.
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows("quick-start"); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(quickStart()));
    QTest::keyClick(quickStart(), Qt::Key_Return);
    EXPECT_FALSE(shows("quick-start"));
    EXPECT_FALSE(app->quickStart().dontShowAgain()) << "closing stores nothing";
}

TEST_F(QuickStartWindow, GotItClosesItAndTheCheckboxStoresTheChoiceAtOnce)
{
    // With the choice already stored as true, the checkbox starts ticked, and the two clicks below
    // take it to false and back to true.
    preferences.setBoolean(QStringLiteral("hideQuickStartOnLaunch"), true);
    open();
    app->openWindow(QStringLiteral("quick-start"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(quickStart()));
    QQuickItem* box = find("quickStart.dontShowAgain");
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->property("checked").toBool()) << "shows the stored choice";

    click("quickStart.dontShowAgain");
    EXPECT_FALSE(app->quickStart().dontShowAgain());
    // Read while the window is still open: the choice must be stored by the click itself, not by
    // closing the window.
    EXPECT_EQ(preferences.boolean(QStringLiteral("hideQuickStartOnLaunch")), false);
    click("quickStart.dontShowAgain");
    EXPECT_EQ(preferences.boolean(QStringLiteral("hideQuickStartOnLaunch")), true);

    click("quickStart.dismiss");
    EXPECT_FALSE(shows("quick-start"));
}

TEST_F(QuickStartWindow, StepsAreNumberedByPositionAndTheWindowFitsItsContent)
{
    preferences.setBoolean(QStringLiteral("hideQuickStartOnLaunch"), true);
    open();
    app->openWindow(QStringLiteral("quick-start"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(quickStart()));
    for (const char* guide : {"demoGuide", "equipmentGuide"}) {
        QStringList numbers;
        QList<QQuickItem*> found;
        // The search starts at one guide, so the numbers of the other are not mixed in and each
        // list must begin again at 1.
        collect(find(guide), QStringLiteral("stepNumber"), found);
        for (QQuickItem* number : found)
            numbers.append(number->property("text").toString());
        EXPECT_EQ(numbers, (QStringList{"1.", "2.", "3."})) << guide;
    }
    EXPECT_EQ(quickStart()->width(), 780);
    const double content = find("quickStartView")->implicitHeight();
    // Guards the height check below, which an empty view with a height of 0 could otherwise
    // satisfy.
    EXPECT_GT(content, 300);
    // The window's height is a whole number, so the content's height is cut, not rounded: 500.5
    // would expect 500.
    EXPECT_EQ(quickStart()->height(), int(content));
}

// A screen reader hears the title and the guides' titles as headings, each step once, and the games'
// lines as plain text.
TEST_F(QuickStartWindow, IsReadOnceAndPlain)
{
    preferences.setBoolean(QStringLiteral("hideQuickStartOnLaunch"), true);
    open();
    app->openWindow(QStringLiteral("quick-start"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(quickStart()));
    const QList<ReadElement> read = readAloud(quickStart());
    // Counts exact matches of the whole name; a longer text that merely contains it does not
    // count.
    const auto count = [&](const QString& name) {
        return std::count_if(read.begin(), read.end(),
                             [&](const ReadElement& element) { return element.name == name; });
    };

    QStringList headings;
    for (const ReadElement& element : read) {
        if (element.role == QAccessible::Heading)
            headings.append(element.name);
        EXPECT_FALSE(element.name.contains('<')) << "markup in " << element.name.toStdString();
    }
    // The list is compared in reading order, so a heading that moves fails as surely as one that
    // is missing.
    EXPECT_EQ(headings, (QStringList{"You are the generator.", "Try the demo", "Use your bike & lights"}));
    for (const QString& heading : headings)
        EXPECT_EQ(count(heading), 1) << heading.toStdString();

    for (const char* step : {"1. Choose Just try the demo.", "2. Choose a game and press Start.",
                             "1. In Bike, pedal to wake your trainer and select it."}) {
        EXPECT_EQ(count(QString::fromUtf8(step)), 1) << step;
        // mid(3) drops the number, its point and the space, so "1. Choose Just try the demo."
        // becomes "Choose Just try the demo.". Finding that as well would mean the step is read
        // twice.
        EXPECT_EQ(count(QString::fromUtf8(step).mid(3)), 0) << "the step's text alone: " << step;
    }
    // The number shown beside a step must not be an element of its own either.
    EXPECT_EQ(count("1."), 0);
    EXPECT_EQ(count(QStringLiteral("Free ride \u2014 More watts, brighter lights.")), 1);
    EXPECT_EQ(
        count(QStringLiteral("Don\u2019t blow it \u2014 Stay in the wattage range. Too high for too long? Poof.")), 1);
}

} // namespace
