/*
 * Exercises the recovery file from end to end on a real file system: where it lies, how a record
 * is saved, loaded and cleared, and what happens when the file or its folder cannot be used. The
 * fixture gives each test its own temporary data location and derives the record's path from it
 * through recoveryURL. Tests on permissions drop the capabilities that let root pass permission
 * bits, then probe whether the bits really hold and skip if they do not. The location tests change
 * the working directory or the environment, which belong to the whole process, so they put both
 * back before checking results.
 */
#include "App/SessionStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// One light with its fourth field left at its default, so the round trip through the file covers a
// field without a given value as well as filled ones.
RecoveryRecord sample()
{
    RecoveryRecord record;
    record.bridgeID = QStringLiteral("001788fffe4a5b6c");
    record.areaID = QStringLiteral("a18a17d0-1d79-432d-84a9-5c531b1187bd");
    record.ownerID = QStringLiteral("3c0e9a42-7d11-4b8e-9f6a-2f4b1c0d9e77");
    record.lights = {LightSnapshot{QStringLiteral("7f1e2d3c-0000-4000-8000-000000000001"), true, 40, {}, 300}};
    return record;
}

// A file that cannot be opened yields a marker instead of an empty array, so a comparison cannot
// mistake it for an empty file and the failure text shows what happened.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Makes the parent folder first, because tests write damaged files before any save has created it.
// A failed ASSERT here returns only from this helper; the calling test goes on.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Root ignores file permissions. While one of these lives, this thread has given up that power (kept
// in the permitted set, so it comes back), and permission bits hold for it as for any user.
class FilePermissionsHold {
public:
    // Reads this thread's capability sets and writes them back with two bits cleared from the
    // effective set alone. If either call fails, m_changed stays false and the destructor restores
    // nothing. Callers still have to probe, since the hold cannot report that it did not work.
    FilePermissionsHold()
    {
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        // Version 3 of the interface splits each set over two 32-bit words. Both capabilities have
        // numbers below 32, so their bits are in word 0 and word 1 goes back unchanged.
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        const unsigned overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        reduced[0].effective &= ~overrides;
        m_changed = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~FilePermissionsHold()
    {
        if (m_changed)
            syscall(SYS_capset, &m_header, m_saved);
    }
    // A copy would restore the saved sets a second time, possibly while another hold still counts
    // on the reduced ones.
    FilePermissionsHold(const FilePermissionsHold&) = delete;
    FilePermissionsHold& operator=(const FilePermissionsHold&) = delete;

private:
    // The 0 is the thread id, which to the kernel means the calling thread.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_changed = false;
};

// Whether a folder made read-only refuses this thread a new file (not so on every file system).
bool refusesNewFiles(const QString& folder)
{
    // The probe is deleted again when it could be created, so asking leaves the folder's contents
    // as they were.
    QFile probe(folder + QStringLiteral("/probe"));
    if (!probe.open(QIODevice::WriteOnly))
        return true;
    probe.remove();
    return false;
}

class SessionStoreTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so tests can rely on m_path being
    // set. Only the path is worked out; the folder does not exist yet.
    void SetUp() override
    {
        ASSERT_TRUE(m_data.isValid());
        const Result<QString> url = SessionStore::recoveryURL(m_data.path());
        ASSERT_TRUE(url);
        m_path = url.value();
    }

    QString folder() const { return QFileInfo(m_path).absolutePath(); }

    QTemporaryDir m_data;
    QString m_path;
};

} // namespace

TEST_F(SessionStoreTest, TheFileSitsInTheGlowmillFolderOfTheDataLocation)
{
    EXPECT_EQ(m_path, m_data.path() + QStringLiteral("/Glowmill/recovery.json"));
    // A trailing slash on the data location must not lead to a doubled slash or a different path.
    EXPECT_EQ(SessionStore::recoveryURL(m_data.path() + QLatin1Char('/')).value(), m_path);
}

TEST_F(SessionStoreTest, SaveCreatesTheFolderAndLoadReadsTheRecordBack)
{
    ASSERT_FALSE(QFileInfo::exists(folder()));
    const Result<void> saved = SessionStore::save(sample(), m_path);
    ASSERT_TRUE(saved) << saved.error().description().toStdString();

    const SessionStore::Loaded loaded = SessionStore::load(m_path);
    EXPECT_EQ(loaded, (SessionStore::Loaded{sample(), {}, {}}));
}

TEST_F(SessionStoreTest, SaveReplacesTheRecordAndLeavesNoTemporaryFile)
{
    ASSERT_TRUE(SessionStore::save(sample(), m_path));
    RecoveryRecord fewer = sample();
    fewer.lights.clear();
    ASSERT_TRUE(SessionStore::save(fewer, m_path));

    EXPECT_EQ(SessionStore::load(m_path).record, fewer);
    // Hidden entries are listed too, so a leftover temporary file would show even if its name
    // began with a dot.
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("recovery.json")});
}

TEST_F(SessionStoreTest, NoFileIsNoRecordAndNoFailure)
{
    EXPECT_EQ(SessionStore::load(m_path), SessionStore::Loaded{});
    // Loading must not create the folder as a side effect; only a save does that.
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST_F(SessionStoreTest, ClearRemovesTheFileAndAMissingFileIsSuccess)
{
    EXPECT_TRUE(SessionStore::clear(m_path));
    ASSERT_TRUE(SessionStore::save(sample(), m_path));
    EXPECT_TRUE(SessionStore::clear(m_path));
    EXPECT_FALSE(QFileInfo::exists(m_path));
    EXPECT_TRUE(SessionStore::clear(m_path));
}

TEST_F(SessionStoreTest, AnUnreadableFileIsMovedAsideBeforeANewRecordCanReplaceIt)
{
    // The text breaks off inside a key, as after a partial write, so parsing fails before any
    // field can be looked at.
    const QByteArray damaged = R"({"bridgeID":"001788fffe4a5b6c","areaID":"a18a17d0-1d79-432d-84a9-5c531b1187bd","li)";
    write(m_path, damaged);

    const SessionStore::Loaded loaded = SessionStore::load(m_path);
    EXPECT_EQ(loaded.record, std::nullopt);
    ASSERT_TRUE(loaded.failure);
    EXPECT_TRUE(loaded.failure->description().startsWith(QStringLiteral("The file is not valid JSON")))
        << loaded.failure->description().toStdString();
    EXPECT_EQ(loaded.setAside, m_path + QStringLiteral(".unreadable"));
    EXPECT_EQ(contents(loaded.setAside), damaged);
    EXPECT_FALSE(QFileInfo::exists(m_path));

    // The next session's record goes into the free name; the damaged one stays as it was.
    ASSERT_TRUE(SessionStore::save(sample(), m_path));
    EXPECT_EQ(contents(loaded.setAside), damaged);
    EXPECT_EQ(SessionStore::load(m_path).record, sample());
}

TEST_F(SessionStoreTest, ASecondUnreadableFileDoesNotReplaceTheFirst)
{
    write(m_path, "first");
    ASSERT_EQ(SessionStore::load(m_path).setAside, m_path + QStringLiteral(".unreadable"));
    write(m_path, "second");
    const SessionStore::Loaded second = SessionStore::load(m_path);
    // The first free name is taken: with ".unreadable" already there, the second file gets "-2",
    // and the bytes of both survive.
    EXPECT_EQ(second.setAside, m_path + QStringLiteral(".unreadable-2"));
    EXPECT_EQ(contents(m_path + QStringLiteral(".unreadable")), "first");
    EXPECT_EQ(contents(second.setAside), "second");
}

TEST_F(SessionStoreTest, ARecordWhoseIdsAreNotResourceIdsIsUnreadableAndKept)
{
    // This is well-formed JSON, so only the check on the ids can refuse it. The light's id is a
    // relative path, and the failure has to quote it so that the message names the offending
    // value.
    const QByteArray tampered =
        R"({"bridgeID":"001788fffe4a5b6c","areaID":"a18a17d0-1d79-432d-84a9-5c531b1187bd","ownerID":"x",)"
        R"("lights":[{"id":"../../../api/0/config","on":true}]})";
    write(m_path, tampered);

    const SessionStore::Loaded loaded = SessionStore::load(m_path);
    EXPECT_EQ(loaded.record, std::nullopt);
    ASSERT_TRUE(loaded.failure);
    EXPECT_TRUE(loaded.failure->description().contains(QStringLiteral("../../../api/0/config")));
    EXPECT_EQ(contents(loaded.setAside), tampered);
}

TEST_F(SessionStoreTest, AFolderInPlaceOfTheFileIsUnreadableAndMovedAside)
{
    // mkpath creates a directory under the file's own name, recovery.json, so opening it as a file
    // fails while renaming it still works.
    ASSERT_TRUE(QDir().mkpath(m_path));
    const SessionStore::Loaded loaded = SessionStore::load(m_path);
    EXPECT_TRUE(loaded.failure);
    EXPECT_EQ(loaded.setAside, m_path + QStringLiteral(".unreadable"));
    EXPECT_TRUE(QFileInfo(loaded.setAside).isDir());
    EXPECT_TRUE(SessionStore::save(sample(), m_path));
}

TEST_F(SessionStoreTest, AReadOnlyFolderRefusesTheRecordAndKeepsAnUnreadableFile)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    write(m_path, "damaged");
    // Read and execute without write lets the folder be entered and its files read, but no entry
    // can be created, renamed or removed. That blocks both the save and moving the damaged file
    // aside.
    ASSERT_TRUE(QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Both results are declared outside the block so that they can be checked after the
    // permissions are back. A fatal assertion before that point would leave the folder read-only,
    // and the temporary directory could not be removed.
    SessionStore::Loaded loaded;
    Result<void> saved;
    {
        FilePermissionsHold hold;
        if (!refusesNewFiles(folder())) {
            // GTEST_SKIP returns from the test at once, so the folder has to be made writable
            // before it.
            QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            GTEST_SKIP() << "permission bits do not hold here";
        }
        loaded = SessionStore::load(m_path);
        saved = SessionStore::save(sample(), m_path);
    }
    QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    ASSERT_TRUE(loaded.failure);
    EXPECT_TRUE(loaded.failure->description().contains(QStringLiteral("could not be moved aside")))
        << loaded.failure->description().toStdString();
    // An empty setAside together with a failure means the damaged file still lies at its original
    // path.
    EXPECT_TRUE(loaded.setAside.isEmpty());
    ASSERT_FALSE(saved);
    EXPECT_FALSE(saved.error().description().isEmpty());
    EXPECT_EQ(contents(m_path), "damaged");
}

TEST_F(SessionStoreTest, AFileThatCannotBeOpenedIsUnreadableAndMovedAside)
{
    write(m_path, sample().toJson());
    // An empty permission set denies even the owner. Renaming needs write permission on the folder
    // and not on the file, so load can still move aside what it cannot read.
    ASSERT_TRUE(QFile::setPermissions(m_path, QFileDevice::Permissions()));
    SessionStore::Loaded loaded;
    {
        FilePermissionsHold hold;
        QFile probe(m_path);
        if (probe.open(QIODevice::ReadOnly))
            GTEST_SKIP() << "permission bits do not hold here";
        loaded = SessionStore::load(m_path);
    }
    ASSERT_TRUE(loaded.failure);
    EXPECT_EQ(loaded.failure->kind(), AppError::Kind::platform);
    EXPECT_EQ(loaded.setAside, m_path + QStringLiteral(".unreadable"));
}

TEST_F(SessionStoreTest, ASaveWhereTheFolderCannotBeMadeFails)
{
    // A plain file takes the folder's name, so creating the folder fails for root as well and no
    // permission hold is needed.
    write(m_data.path() + QStringLiteral("/Glowmill"), "a file where the folder belongs");
    const Result<void> saved = SessionStore::save(sample(), m_path);
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().description().contains(folder()));
}

TEST(SessionStoreLocation, NoDataLocationFailsAndWritesNothingAtTheRoot)
{
    // The state from before is compared instead of asserting that the file is absent, so a machine
    // that already has such a file does not fail the test.
    const bool atRootBefore = QFileInfo::exists(QStringLiteral("/Glowmill/recovery.json"));
    const Result<QString> url = SessionStore::recoveryURL(QString());
    ASSERT_FALSE(url);
    EXPECT_EQ(url.error().description(),
              QStringLiteral("There is no folder for application data. Set HOME or XDG_DATA_HOME."));
    EXPECT_FALSE(SessionStore::save(sample(), QString()));
    EXPECT_EQ(QFileInfo::exists(QStringLiteral("/Glowmill/recovery.json")), atRootBefore);
}

// The working directory points at an empty temporary folder, so anything written through a
// relative path would show up there. The outcomes are kept in locals and checked only after the
// old directory is back, because a fatal assertion in between would leave the whole process in the
// temporary folder.
TEST(SessionStoreLocation, ARelativeLocationIsRefusedEverywhere)
{
    QTemporaryDir working;
    ASSERT_TRUE(working.isValid());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    const bool urlRefused = !SessionStore::recoveryURL(QStringLiteral("data")).ok();
    const bool saveRefused = !SessionStore::save(sample(), QStringLiteral("Glowmill/recovery.json")).ok();
    const SessionStore::Loaded loaded = SessionStore::load(QStringLiteral("Glowmill/recovery.json"));
    const QStringList left = QDir(working.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QDir::setCurrent(before);

    EXPECT_TRUE(urlRefused);
    EXPECT_TRUE(saveRefused);
    EXPECT_TRUE(loaded.failure);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

TEST(SessionStoreLocation, TheDataLocationFollowsXdgDataHome)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    // The value alone does not tell an unset variable from one set to nothing, so this flag
    // decides whether to restore it or to unset it.
    const bool had = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    const QString location = SessionStore::dataLocation();
    if (had)
        qputenv("XDG_DATA_HOME", before);
    else
        qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(location, data.path());
}
