/*
 * Presses keys on the main window and checks which menu opens, which item is lit and what the
 * command did. The helpers read the menus back through properties of the QML objects. One fixture
 * walks through fixed key sequences; the other takes its keys and its check from a table of cases.
 * Each test calls openShell() before it presses a key or reads a menu, since keys need an active
 * main window.
 */
#include "ShellRig.h"
#include "Views/Information/Product.h"
#include "Views/Shell/MenuShortcuts.h"

#include <QDesktopServices>
#include <QQmlListReference>
#include <QQuickItem>

#include <functional>
#include <ostream>
#include <set>

namespace {

// Takes the addresses the program asks the desktop to open.
class OpenedAddresses : public QObject {
    Q_OBJECT
public:
    // Kept in the order they come, so comparing with a list of one address also proves that it was
    // opened only once.
    QList<QUrl> urls;
public slots:
    // A slot taking one QUrl, because the URL handler is called by name through the meta-object
    // system.
    void open(const QUrl& url) { urls.append(url); }
};

// The menu bar on the real controller, driven by keys sent to the main window as a keyboard user
// sends them.
class MenuKeys : public ShellRig {
protected:
    void openShell()
    {
        // Set before the launch: Quick Start could otherwise open by itself, and a test that looks
        // for it after a key would prove nothing.
        preferences.setBoolean(QStringLiteral("hideQuickStartOnLaunch"), true);
        open({QStringLiteral("--demo")});
        mainWindow()->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow()));
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(mainWindow(), key, modifiers);
        QCoreApplication::processEvents();
    }

    QList<QObject*> menus() const
    {
        QQmlListReference list(mainWindow()->findChild<QObject*>(QStringLiteral("menuBar")), "menus");
        QList<QObject*> found;
        for (qsizetype i = 0; i < list.count(); ++i)
            found.append(list.at(i));
        return found;
    }
    static QList<QQuickItem*> items(QObject* menu)
    {
        QList<QQuickItem*> found;
        for (int i = 0; i < menu->property("count").toInt(); ++i) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            if (item && item->property("mnemonic").isValid())
                found.append(item);
        }
        return found;
    }
    // Drops the letter's mark, so a title written "&Help" compares as "Help".
    static QString plain(QObject* object, const char* property)
    {
        return MenuShortcuts::withoutMnemonic(object->property(property).toString());
    }

    // The title of the open menu; empty when none is.
    QString openMenu() const
    {
        for (QObject* menu : menus()) {
            if (menu->property("opened").toBool())
                return plain(menu, "title");
        }
        return {};
    }
    // The lit item of an open menu holds the window's active focus; a focused control without a
    // mnemonic gives an empty string.
    QString highlighted() const
    {
        QQuickItem* focus = mainWindow()->activeFocusItem();
        return focus && focus->property("mnemonic").isValid() ? focus->property("title").toString() : QString();
    }
};

// The gtest base joins here and not in MenuKeys, because TestWithParam brings a Test base of its
// own and two would clash.
class MenuBarKeys : public ::testing::Test, public MenuKeys {};

TEST_F(MenuBarKeys, F10OpensTheFirstMenuAndTheArrowsAndReturnRunAnItem)
{
    openShell();
    press(Qt::Key_F10);
    EXPECT_EQ(openMenu(), "Glowmill");
    press(Qt::Key_Right);
    EXPECT_EQ(openMenu(), "Generator");
    press(Qt::Key_Right);
    EXPECT_EQ(openMenu(), "Help");
    press(Qt::Key_Left);
    press(Qt::Key_Right);
    EXPECT_EQ(openMenu(), "Help");
    press(Qt::Key_Down);
    EXPECT_EQ(highlighted(), "Quick Start");
    press(Qt::Key_Down);
    EXPECT_EQ(highlighted(), "Glowmill Help");
    press(Qt::Key_Up);
    press(Qt::Key_Return);
    EXPECT_EQ(openMenu(), "");
    EXPECT_TRUE(shows("quick-start"));

    // Quick Start may have taken the activation, and F10 must reach the main window.
    mainWindow()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow()));
    press(Qt::Key_F10);
    press(Qt::Key_Escape);
    EXPECT_EQ(openMenu(), "") << "Esc closes the menu";
    EXPECT_TRUE(shows("main"));
}

// Alt and a menu's letter opens it; in the open menu, an item's letter runs it, with Alt or without.
struct LetterCase {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    Qt::Key menu, item;
    Qt::KeyboardModifiers itemModifiers;
    std::function<bool(MenuKeys&, const OpenedAddresses&)> acted;
};

// Found by gtest to print a case by its name in messages; it would print the struct's bytes
// otherwise.
void PrintTo(const LetterCase& c, std::ostream* out)
{
    *out << c.name;
}

class MenuLetters : public ::testing::TestWithParam<LetterCase>, public MenuKeys {};

TEST_P(MenuLetters, ChooseTheirCommand)
{
    const LetterCase& c = GetParam();
    openShell();
    OpenedAddresses opened;
    for (const char* scheme : {"mailto", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &opened, "open");
    // No case expects the privacy page, so a page check passes only if the command itself chose
    // the page.
    app->information().setTab(InformationTab::privacy);

    press(c.menu, Qt::AltModifier);
    EXPECT_NE(openMenu(), "");
    press(c.item, c.itemModifiers);
    EXPECT_EQ(openMenu(), "") << "the menu closes as the command runs";
    EXPECT_TRUE(c.acted(*this, opened));

    // The handlers are global to the process and `opened` ends with this test, so they must go
    // first.
    for (const char* scheme : {"mailto", "https"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

bool showsPage(MenuKeys& rig, InformationTab tab)
{
    return rig.shows("about") && rig.app->information().tab() == tab;
}

// Glowmill and Generator begin with the same letter, so Alt+G opens the first and Alt+E the
// second. In LeaveDemoWithAlt, Alt+E opens Generator, then Alt+D leaves the demo that openShell()
// started.
const LetterCase letterCases[] = {
    {"AboutGlowmill",
     Qt::Key_G,
     Qt::Key_A,
     {},
     [](MenuKeys& rig, auto&) { return showsPage(rig, InformationTab::about); }},
    {"Settings", Qt::Key_G, Qt::Key_S, {}, [](MenuKeys& rig, auto&) { return rig.shows("settings"); }},
    {"PlugItIn", Qt::Key_E, Qt::Key_I, {}, [](MenuKeys& rig, auto&) { return rig.model->screen() == Screen::setup; }},
    {"LeaveDemoWithAlt", Qt::Key_E, Qt::Key_D, Qt::AltModifier,
     [](MenuKeys& rig, auto&) { return !rig.model->demo(); }},
    {"QuickStart", Qt::Key_H, Qt::Key_Q, {}, [](MenuKeys& rig, auto&) { return rig.shows("quick-start"); }},
    {"GlowmillHelp",
     Qt::Key_H,
     Qt::Key_H,
     {},
     [](MenuKeys& rig, auto&) { return showsPage(rig, InformationTab::help); }},
    {"CreditsAndLicenses", Qt::Key_H, Qt::Key_L, Qt::ShiftModifier,
     [](MenuKeys& rig, auto&) { return showsPage(rig, InformationTab::licenses); }},
    {"ContactSupport",
     Qt::Key_H,
     Qt::Key_C,
     {},
     [](MenuKeys&, const OpenedAddresses& opened) { return opened.urls == QList<QUrl>{Product::support()}; }},
    {"Tallowby",
     Qt::Key_H,
     Qt::Key_T,
     {},
     [](MenuKeys&, const OpenedAddresses& opened) { return opened.urls == QList<QUrl>{Product::website()}; }},
};

INSTANTIATE_TEST_SUITE_P(Menus, MenuLetters, ::testing::ValuesIn(letterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuBarKeys, ADisabledItemsLetterDoesNothing)
{
    openShell();
    model->start();
    ASSERT_EQ(model->phase(), SessionPhase::countdown);
    press(Qt::Key_E, Qt::AltModifier);
    press(Qt::Key_I); // Plug It In, disabled in a session
    // The disabled item's letter leaves the menu open, which is why P below can still pause the
    // session from it.
    EXPECT_EQ(openMenu(), "Generator");
    EXPECT_EQ(model->screen(), Screen::stage);
    press(Qt::Key_P);
    EXPECT_EQ(model->phase(), SessionPhase::paused);
}

// Each menu's letters are its own, and the marks never reach what a screen reader reads.
TEST_F(MenuBarKeys, EveryTitleAndItemHasALetterOfItsOwn)
{
    openShell();
    const auto check = [&](const char* state) {
        std::set<int> titles;
        for (QObject* menu : menus()) {
            const QString title = menu->property("title").toString();
            const QKeySequence letter = QKeySequence::mnemonic(title);
            EXPECT_FALSE(letter.isEmpty()) << title.toStdString();
            // mnemonic() turns "&Help" into Alt+H, and insert() reports false when that key is
            // already in the set.
            EXPECT_TRUE(titles.insert(letter[0].toCombined()).second) << title.toStdString() << " clashes";
            // Started anew for each menu, because a letter need only be unique where it is
            // pressed: H opens Help and then picks Glowmill Help inside it.
            std::set<int> letters;
            for (QQuickItem* item : items(menu)) {
                const QString text = item->property("text").toString();
                const QKeySequence key = QKeySequence::mnemonic(text);
                EXPECT_FALSE(key.isEmpty()) << text.toStdString() << " " << state;
                EXPECT_TRUE(letters.insert(key[0].toCombined()).second) << text.toStdString() << " clashes " << state;
                EXPECT_EQ(plain(item, "text"), item->property("title").toString());
                QAccessible::setActive(true);
                QAccessibleInterface* element = QAccessible::queryAccessibleInterface(item);
                ASSERT_TRUE(element) << text.toStdString();
                EXPECT_EQ(element->text(QAccessible::Name), item->property("title").toString());
            }
        }
    };
    check("idle");
    // An item's words change with the session, as pauseItem reads Resume once paused, so letters
    // that differ when idle could still clash here.
    model->start();
    run(AppModel::countdownSeconds + 0.5);
    model->pause();
    QCoreApplication::processEvents();
    ASSERT_EQ(menuItem("pauseItem")->property("title").toString(), "Resume");
    check("paused");

    QStringList bar;
    for (const ReadElement& element : readAloud(mainWindow())) {
        if (element.role == QAccessible::MenuBar && !element.name.isEmpty())
            bar.append(element.name);
    }
    EXPECT_EQ(bar, (QStringList{"Glowmill", "Generator", "Help"}));
}

} // namespace

#include "MenuKeysTest.moc"
