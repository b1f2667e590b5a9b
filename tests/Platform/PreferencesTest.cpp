/*
 * Tests stored preferences in two ways. The contract tests run the same checks on a memory store
 * and a file store: a value must come back with the type it was written with, a missing key must
 * read as absent, and byte data must not read as text. The file tests then look at what reaches
 * the disk, by parsing a copy with a fresh object, by reading the raw text, or by starting from a
 * file written by hand.
 */
#include "Platform/SettingsPreferences.h"
#include "support/MemoryPreferences.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

// googletest finds this by argument-dependent lookup, so it has to stay in QString's own
// namespace, the global one; failures then show the text.
static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Both implementations keep the same promise: every type comes back as it was written.
struct Implementation {
    const char* name;
    // Each call returns a new store owned by the caller; one without a file may ignore the folder.
    std::function<std::unique_ptr<Preferences>(const QString& folder)> make;
};

void PrintTo(const Implementation& implementation, std::ostream* out)
{
    *out << implementation.name;
}

class PreferencesContract : public ::testing::TestWithParam<Implementation> {
protected:
    std::unique_ptr<Preferences> make() { return GetParam().make(m_folder.path()); }

    QTemporaryDir m_folder;
};

TEST_P(PreferencesContract, EveryTypeComesBackAsWritten)
{
    auto preferences = make();
    preferences->setString("text", "Tacx Neo 2T, \"quoted\"\nsecond line");
    preferences->setString("empty", "");
    // Text that looks like the marker QSettings writes for bytes must stay text.
    preferences->setString("at", "@ByteArray(not bytes)");
    preferences->setBoolean("yes", true);
    preferences->setBoolean("no", false);
    // This is -(2^53 + 1), the first whole number below zero that a double cannot hold; a store
    // going through double would lose the last digit and return one ending in 992.
    preferences->setInteger("count", -9'007'199'254'740'993);
    preferences->setNumber("watts", 0.1);
    preferences->setStringList("lights", {"a,b", "c"});
    preferences->setStringList("one", {"only"});
    preferences->setStringList("none", {});
    // The length is given because the first byte is zero, where a plain C string would end.
    preferences->setData("bytes", QByteArray("\x00\x01\xff,", 4));

    EXPECT_EQ(preferences->string("text"), "Tacx Neo 2T, \"quoted\"\nsecond line");
    EXPECT_EQ(preferences->string("empty"), "");
    EXPECT_EQ(preferences->string("at"), "@ByteArray(not bytes)");
    EXPECT_EQ(preferences->boolean("yes"), true);
    EXPECT_EQ(preferences->boolean("no"), false);
    EXPECT_EQ(preferences->integer("count"), -9'007'199'254'740'993);
    EXPECT_EQ(preferences->number("watts"), 0.1);
    EXPECT_EQ(preferences->stringList("lights"), QStringList({"a,b", "c"}));
    EXPECT_EQ(preferences->stringList("one"), QStringList({"only"}));
    EXPECT_EQ(preferences->stringList("none"), QStringList());
    EXPECT_EQ(preferences->data("bytes"), QByteArray("\x00\x01\xff,", 4));
}

TEST_P(PreferencesContract, MissingAndRemovedKeysAreAbsent)
{
    auto preferences = make();
    EXPECT_FALSE(preferences->contains("trainerID"));
    // Absence is a result that tests false, so an empty text or list that was stored is still told
    // apart from it.
    EXPECT_FALSE(preferences->string("trainerID"));
    EXPECT_FALSE(preferences->boolean("trainerID"));
    EXPECT_FALSE(preferences->stringList("trainerID"));
    EXPECT_FALSE(preferences->data("trainerID"));

    preferences->setString("trainerID", "AA:BB:CC:DD:EE:FF");
    EXPECT_TRUE(preferences->contains("trainerID"));
    preferences->remove("trainerID");
    EXPECT_FALSE(preferences->contains("trainerID"));
    EXPECT_FALSE(preferences->string("trainerID"));
}

TEST_P(PreferencesContract, ByteDataIsNotText)
{
    auto preferences = make();
    preferences->setData("bytes", "abc");
    EXPECT_FALSE(preferences->string("bytes"));
    EXPECT_FALSE(preferences->boolean("bytes"));
}

INSTANTIATE_TEST_SUITE_P(
    Preferences, PreferencesContract,
    ::testing::Values(Implementation{"Memory", [](const QString&) { return std::make_unique<MemoryPreferences>(); }},
                      Implementation{"SettingsFile",
                                     [](const QString& folder) {
                                         return std::make_unique<SettingsPreferences>(folder + "/glowmill.conf");
                                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// What a later launch reads: the file's text, parsed again by a fresh object.
class SettingsFile : public ::testing::Test {
protected:
    QString path() const { return m_folder.path() + "/glowmill.conf"; }
    void writeFile(const QByteArray& text)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // The file as a later launch reads it. QSettings keeps what this process wrote in a cache of its
    // own and would give back the typed values unparsed; a copy under a new name is read from its text.
    std::unique_ptr<SettingsPreferences> relaunched()
    {
        // The counter gives every launch its own file, relaunch-1.conf, then relaunch-2.conf:
        // QFile::copy does not overwrite, and a name already used could be served from the cache.
        const QString copy = m_folder.path() + QStringLiteral("/relaunch-%1.conf").arg(++m_launches);
        EXPECT_TRUE(QFile::copy(path(), copy));
        return std::make_unique<SettingsPreferences>(copy);
    }

    QTemporaryDir m_folder;
    int m_launches = 0;
};

TEST_F(SettingsFile, ValuesSurviveARestart)
{
    {
        // Lives in its own block because QSettings saves its changes at the latest when destroyed,
        // and the file is read right after.
        SettingsPreferences first(path());
        first.setBoolean("soundEnabled", false);
        first.setNumber("watts", 212.5);
        first.setInteger("count", 7);
        first.setStringList("selectedLights", {"lamp-1"});
        first.setStringList("none", {});
        first.setData("blob", QByteArray("\0\n", 2));
        first.setString("trainerName", "KICKR");
    }
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Booleans and numbers are stored as bare text, which a person can edit by hand.
    EXPECT_TRUE(text.contains("soundEnabled=false")) << text.constData();
    EXPECT_TRUE(text.contains("watts=212.5")) << text.constData();

    const auto second = relaunched();
    EXPECT_EQ(second->boolean("soundEnabled"), false);
    EXPECT_EQ(second->number("watts"), 212.5);
    EXPECT_EQ(second->integer("count"), 7);
    EXPECT_EQ(second->stringList("selectedLights"), QStringList({"lamp-1"}));
    EXPECT_EQ(second->stringList("none"), QStringList());
    EXPECT_EQ(second->data("blob"), QByteArray("\0\n", 2));
    EXPECT_EQ(second->string("trainerName"), "KICKR");
}

// Values whose text could pass for another type, or for the file's own markers.
TEST_F(SettingsFile, LookAlikeValuesKeepTheirTypeAcrossARestart)
{
    {
        SettingsPreferences first(path());
        first.setString("textTrue", "true");
        first.setString("textNumber", "42");
        first.setString("textPadded", " padded ");
        // Written without quotes, this would parse as a list of two, "a" and "b".
        first.setString("textList", "a, b");
        first.setString("textInvalid", "@Invalid()");
        first.setStringList("listTrue", {"true"});
        first.setStringList("listComma", {"a,b"});
        // A list of one empty text is not an empty list, and the two empty texts further down are
        // not one: the lengths 1 and 2 must survive.
        first.setStringList("listEmptyText", {""});
        first.setStringList("listMarker", {"@ByteArray(x)"});
        first.setStringList("listEmpties", {"", ""});
        first.setData("noBytes", QByteArray());
        first.setNumber("whole", 3.0);
        first.setBoolean("off", false);
    }
    const auto later = relaunched();
    EXPECT_EQ(later->string("textTrue"), "true");
    EXPECT_EQ(later->string("textNumber"), "42");
    EXPECT_EQ(later->string("textPadded"), " padded ");
    EXPECT_EQ(later->string("textList"), "a, b");
    EXPECT_EQ(later->string("textInvalid"), "@Invalid()");
    EXPECT_EQ(later->stringList("listTrue"), QStringList({"true"}));
    EXPECT_EQ(later->stringList("listComma"), QStringList({"a,b"}));
    EXPECT_EQ(later->stringList("listEmptyText"), QStringList({""}));
    EXPECT_EQ(later->stringList("listMarker"), QStringList({"@ByteArray(x)"}));
    EXPECT_EQ(later->stringList("listEmpties"), QStringList({"", ""}));
    EXPECT_EQ(later->data("noBytes"), QByteArray());
    // Empty bytes are still bytes, so reading them as text finds nothing.
    EXPECT_FALSE(later->string("noBytes"));
    EXPECT_EQ(later->number("whole"), 3.0);
    EXPECT_EQ(later->boolean("off"), false);
}

TEST_F(SettingsFile, TextOfAnEditedFileIsParsedStrictly)
{
    // QSettings keeps keys without a group under [General]. TRUE passes whatever its case, but yes
    // is no boolean; 12.5abc is refused whole, not read as 12.5; 12.5 is a number but no integer;
    // the spaces around 42 are dropped. The quotes keep a,b as one item, so the list has two.
    writeFile("[General]\n"
              "flagUpper=TRUE\n"
              "flagWord=yes\n"
              "numberText=12.5abc\n"
              "integerText=12.5\n"
              "numberSpaced= 42 \n"
              "list=\"a,b\", c\n"
              "blob=@ByteArray(xy)\n");
    SettingsPreferences preferences(path());
    EXPECT_EQ(preferences.boolean("flagUpper"), true);
    EXPECT_FALSE(preferences.boolean("flagWord"));
    EXPECT_FALSE(preferences.number("numberText"));
    EXPECT_FALSE(preferences.integer("integerText"));
    EXPECT_EQ(preferences.number("integerText"), 12.5);
    EXPECT_EQ(preferences.integer("numberSpaced"), 42);
    EXPECT_EQ(preferences.stringList("list"), QStringList({"a,b", "c"}));
    EXPECT_FALSE(preferences.string("list"));
    EXPECT_FALSE(preferences.string("blob"));
    EXPECT_EQ(preferences.data("blob"), "xy");
}

TEST_F(SettingsFile, StandardPreferencesLiveUnderTheConfigFolder)
{
    // Has to be set before standard() works out its path, so that the test writes to its temporary
    // folder and not to the user's settings.
    qputenv("XDG_CONFIG_HOME", m_folder.path().toUtf8());
    auto preferences = SettingsPreferences::standard();
    preferences->setString("trainerID", "AA:BB:CC:DD:EE:FF");
    EXPECT_EQ(preferences->settings().fileName(), m_folder.path() + "/tallowby/glowmill.conf");
    // The object is still alive, so the write must have reached the disk without waiting for its
    // destruction.
    EXPECT_TRUE(QFile::exists(m_folder.path() + "/tallowby/glowmill.conf"));
}

TEST_F(SettingsFile, NonFiniteNumbersRoundTrip)
{
    SettingsPreferences preferences(path());
    preferences.setNumber("inf", std::numeric_limits<double>::infinity());
    SettingsPreferences reread(path());
    EXPECT_EQ(reread.number("inf"), std::numeric_limits<double>::infinity());
}

} // namespace
