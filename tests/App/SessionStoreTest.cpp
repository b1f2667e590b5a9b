/*
 * Exercises the file that keeps the recovery record: where it lives, how it is saved, loaded and
 * cleared, and what happens when the file system gets in the way. Most tests run against a
 * temporary data folder and use real files, pipes, sockets, links and permission bits. Two rules
 * run through them: a failed save leaves the old record as it was, and a file that cannot be read
 * as a record is renamed out of the way and kept. Loading reports its outcome in one value that
 * holds the record or the failure, the new name of a moved file, and whether the folder itself
 * could not be read. Tests that depend on permission bits first probe whether the bits have any
 * effect, and skip if not.
 */
#include "App/SessionStore.h"
#include "support/FilePermissionsHold.h"
#include "support/TinyDisk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <ostream>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A valid record: 40 and 300 lie within the ranges the reader accepts, which matters because save
// refuses a record that would not read back.
RecoveryRecord sample()
{
    RecoveryRecord record;
    record.bridgeID = QStringLiteral("001788fffe4a5b6c");
    record.areaID = QStringLiteral("a18a17d0-1d79-432d-84a9-5c531b1187bd");
    record.ownerID = QStringLiteral("3c0e9a42-7d11-4b8e-9f6a-2f4b1c0d9e77");
    record.lights = {LightSnapshot{QStringLiteral("7f1e2d3c-0000-4000-8000-000000000001"), true, 40, {}, 300}};
    return record;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from an empty one, so a comparison fails
    // visibly.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The assertions return from this helper only; the test that called it goes on and is marked as
// failed.
void write(const QString& path, const QByteArray& bytes)
{
    // Makes the folder as well, so a test can place a file before anything was saved.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Whether a folder made read-only refuses this thread a new file (not so on every file system).
bool refusesNewFiles(const QString& folder)
{
    // Asks the file system instead of trusting the mode bits, which a privileged user, for one,
    // can pass.
    QFile probe(folder + QStringLiteral("/probe"));
    if (!probe.open(QIODevice::WriteOnly))
        return true;
    // The probe must not stay, or it would show up in the folder's listing.
    probe.remove();
    return false;
}

// Gives each test its own data folder and the record's path in it. Nothing is created at that path
// yet, so a test begins without a record and without its folder.
class SessionStoreTest : public testing::Test {
protected:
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
    // A trailing slash in the data location must not produce a double slash in the path.
    EXPECT_EQ(SessionStore::recoveryURL(m_data.path() + QLatin1Char('/')).value(), m_path);
}

TEST_F(SessionStoreTest, SaveCreatesTheFolderAndLoadReadsTheRecordBack)
{
    // Proves that the folder made later comes from save and not from the fixture.
    ASSERT_FALSE(QFileInfo::exists(folder()));
    const Result<void> saved = SessionStore::save(sample(), m_path);
    ASSERT_TRUE(saved) << saved.error().description().toStdString();

    const SessionStore::Loaded loaded = SessionStore::load(m_path);
    // Compares the whole result: besides the right record there must be no failure, no moved file
    // and no folder trouble.
    EXPECT_EQ(loaded, (SessionStore::Loaded{sample(), {}, {}, false}));
}

TEST_F(SessionStoreTest, SaveReplacesTheRecordAndLeavesNoTemporaryFile)
{
    ASSERT_TRUE(SessionStore::save(sample(), m_path));
    RecoveryRecord fewer = sample();
    // The second record is shorter than the first, so an overwrite in place that did not cut the
    // file would leave old bytes behind.
    fewer.lights.clear();
    ASSERT_TRUE(SessionStore::save(fewer, m_path));

    EXPECT_EQ(SessionStore::load(m_path).record, fewer);
    // Hidden entries are listed too, since a temporary file could carry a name that starts with a
    // dot.
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("recovery.json")});
}

TEST_F(SessionStoreTest, NoFileIsNoRecordAndNoFailure)
{
    EXPECT_EQ(SessionStore::load(m_path), SessionStore::Loaded{});
    // Loading only looks; it must not create the folder.
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST_F(SessionStoreTest, ClearRemovesTheFileAndAMissingFileIsSuccess)
{
    // At this point even the folder is missing, and clearing still succeeds. The last call repeats
    // this with the folder in place.
    EXPECT_TRUE(SessionStore::clear(m_path));
    ASSERT_TRUE(SessionStore::save(sample(), m_path));
    EXPECT_TRUE(SessionStore::clear(m_path));
    EXPECT_FALSE(QFileInfo::exists(m_path));
    EXPECT_TRUE(SessionStore::clear(m_path));
}

TEST_F(SessionStoreTest, AnUnreadableFileIsMovedAsideBeforeANewRecordCanReplaceIt)
{
    // Cut off in the middle of a key, like a write that was interrupted.
    const QByteArray damaged = R"({"bridgeID":"001788fffe4a5b6c","areaID":"a18a17d0-1d79-432d-84a9-5c531b1187bd","li)";
    write(m_path, damaged);

    const SessionStore::Loaded loaded = SessionStore::load(m_path);
    EXPECT_EQ(loaded.record, std::nullopt);
    ASSERT_TRUE(loaded.failure);
    EXPECT_TRUE(loaded.failure->description().startsWith(QStringLiteral("The file is not valid JSON")))
        << loaded.failure->description().toStdString();
    EXPECT_EQ(loaded.setAside, m_path + QStringLiteral(".unreadable"));
    EXPECT_EQ(contents(loaded.setAside), damaged);
    // The file was moved and not copied, which leaves the name free for the next save.
    EXPECT_FALSE(QFileInfo::exists(m_path));

    // The next session's record goes into the free name; the damaged one stays as it was.
    ASSERT_TRUE(SessionStore::save(sample(), m_path));
    EXPECT_EQ(contents(loaded.setAside), damaged);
    EXPECT_EQ(SessionStore::load(m_path).record, sample());
}

TEST_F(SessionStoreTest, ASecondUnreadableFileDoesNotReplaceTheFirst)
{
    write(m_path, "first");
    // The first set-aside file gets .unreadable and the next one .unreadable-2, so a later bad
    // file never costs an earlier one.
    ASSERT_EQ(SessionStore::load(m_path).setAside, m_path + QStringLiteral(".unreadable"));
    write(m_path, "second");
    const SessionStore::Loaded second = SessionStore::load(m_path);
    EXPECT_EQ(second.setAside, m_path + QStringLiteral(".unreadable-2"));
    EXPECT_EQ(contents(m_path + QStringLiteral(".unreadable")), "first");
    EXPECT_EQ(contents(second.setAside), "second");
}

TEST_F(SessionStoreTest, ARecordWhoseIdsAreNotResourceIdsIsUnreadableAndKept)
{
    // Valid JSON with all keys present; only the lamp's id has the wrong form. The failure must
    // name that id, and the file is kept byte for byte.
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
    // Creates a folder under the record's own file name.
    ASSERT_TRUE(QDir().mkpath(m_path));
    const SessionStore::Loaded loaded = SessionStore::load(m_path);
    EXPECT_TRUE(loaded.failure);
    EXPECT_EQ(loaded.setAside, m_path + QStringLiteral(".unreadable"));
    EXPECT_TRUE(QFileInfo(loaded.setAside).isDir());
    // Succeeds only because the folder is out of the way: a file cannot be renamed over a folder.
    EXPECT_TRUE(SessionStore::save(sample(), m_path));
}

// What sits at the path in place of a record file, made in `scratch` where it needs a target.
struct OddEntry {
    std::string name;
    // Must leave an entry at `path`, which the test checks before it loads.
    std::function<void(const QString& path, const QString& scratch)> make;
    const char* said;    // in the failure's text
    // Empty for kinds without a pipe; then no watch runs.
    QString watchedPipe; // relative to scratch: a pipe that must never be opened
    // Whether the entry moved aside must still be a link and not the thing it points to.
    bool leavesALink = false;
};

void PrintTo(const OddEntry& entry, std::ostream* out)
{
    *out << entry.name;
}

void makePipe(const QString& path)
{
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0) << std::strerror(errno);
}

// Makes a symbolic link. The target is not checked, so it may be missing, as one case needs.
void link(const QString& target, const QString& path)
{
    ASSERT_EQ(symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0)
        << std::strerror(errno);
}

// Tells whether anything opened a named pipe for reading while it lived: a writer's non-blocking open
// succeeds only then, and lets that reader go on (at its end of file) instead of waiting forever.
class PipeWatch {
public:
    explicit PipeWatch(QString path) : m_path(QFile::encodeName(path))
    {
        // No path means nothing to watch: no thread starts, and opened() stays false.
        if (m_path.isEmpty())
            return;
        m_thread = std::thread([this] {
            while (!m_stop) {
                // Without a reader this open fails at once instead of waiting. The path may also
                // vanish when load moves the entry; that open fails as well, and the loop simply
                // goes on.
                const int descriptor = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (descriptor >= 0) {
                    // Recorded before the close, which is what gives the reader its end of file
                    // and lets a blocked load return, so the test fails instead of hanging.
                    m_opened = true;
                    ::close(descriptor);
                }
                // Short enough to free a blocked reader quickly without spinning.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~PipeWatch()
    {
        // The flag has to be set before the join, or the loop would never end. Destroying a thread
        // that is still joinable would end the program.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool opened() const { return m_opened; }

private:
    QByteArray m_path;
    // Both flags are shared between the test's thread and the watching one, hence atomic.
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_opened{false};
    std::thread m_thread;
};

// Combines the fixture's folder and path with one table entry per run.
class OddEntryAtThePath : public SessionStoreTest, public testing::WithParamInterface<OddEntry> {};

TEST_P(OddEntryAtThePath, IsNeverOpenedAndIsMovedAsideAsUnreadable)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // The entry is made directly at the record's path, so its parent folder must exist by now.
    ASSERT_TRUE(QDir().mkpath(folder()));
    GetParam().make(m_path, scratch.path());
    // lstat looks at the entry itself, without following a link and without opening anything. The
    // inode number is kept to recognise the entry after the move.
    struct stat before {};
    ASSERT_EQ(::lstat(QFile::encodeName(m_path).constData(), &before), 0);

    SessionStore::Loaded loaded;
    bool opened = false;
    {
        // Watching has to begin before the load and last until after it. The block ends the watch
        // and joins its thread before anything is judged.
        PipeWatch watch(GetParam().watchedPipe.isEmpty() ? QString() : scratch.filePath(GetParam().watchedPipe));
        loaded = SessionStore::load(m_path);
        opened = watch.opened();
    }
    EXPECT_FALSE(opened) << "a named pipe was opened for reading: a launch would wait on it forever";
    EXPECT_EQ(loaded.record, std::nullopt);
    ASSERT_TRUE(loaded.failure);
    // The fault lies with the entry, not with the folder; the two are reported apart.
    EXPECT_FALSE(loaded.folderUnreadable);
    EXPECT_TRUE(loaded.failure->description().contains(QLatin1String(GetParam().said)))
        << loaded.failure->description().toStdString();

    // Moved as it is: the entry itself (a link, not what it names), nothing else touched.
    EXPECT_EQ(loaded.setAside, m_path + QStringLiteral(".unreadable"));
    struct stat after {};
    ASSERT_EQ(::lstat(QFile::encodeName(loaded.setAside).constData(), &after), 0);
    // The same inode means a rename. A copy, or a fresh file with the same content, would have
    // another one.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(S_ISLNK(after.st_mode), GetParam().leavesALink);
    // exists() follows links and says false for one that points nowhere, so a leftover link has to
    // be asked for separately.
    EXPECT_FALSE(QFileInfo(m_path).exists() || QFileInfo(m_path).isSymLink());
    // Only for a link to a pipe. For the plain pipe, the name in scratch is itself a link to the
    // old path, and it points nowhere after the move.
    if (!GetParam().watchedPipe.isEmpty() && GetParam().leavesALink) {
        EXPECT_TRUE(QFileInfo::exists(scratch.filePath(GetParam().watchedPipe))) << "what the link names stays";
    }
    // With the odd entry gone the store works as usual again.
    EXPECT_TRUE(SessionStore::save(sample(), m_path));
    EXPECT_EQ(SessionStore::load(m_path).record, sample());
}

// Covers entries that are not regular files, both at the path itself and behind a link. Opening
// some of them would be harmful: a pipe can block, and /dev/zero never ends. A dangling link is a
// failure too and not the same as having no record, since something does sit at the path.
INSTANTIATE_TEST_SUITE_P(
    Kinds, OddEntryAtThePath,
    testing::Values(
        OddEntry{"NamedPipe",
                 [](const QString& path, const QString& scratch) {
                     // The pipe itself sits at the record's path. The link in scratch only gives
                     // the watch a name relative to scratch under which to reach it.
                     makePipe(path);
                     link(path, scratch + QStringLiteral("/pipe"));
                 },
                 "is a named pipe, not a file", QStringLiteral("pipe"), false},
        OddEntry{"Socket",
                 [](const QString& path, const QString&) {
                     // Binding creates the entry in the file system, and closing the descriptor
                     // leaves it there, so a socket without a listener remains.
                     const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                     ASSERT_GE(descriptor, 0);
                     sockaddr_un address{};
                     address.sun_family = AF_UNIX;
                     const QByteArray name = QFile::encodeName(path);
                     // The path has to fit the fixed array with room for a closing zero. That zero
                     // comes from the empty braces above, since only the name's bytes are copied.
                     ASSERT_LT(size_t(name.size()), sizeof(address.sun_path));
                     std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
                     ASSERT_EQ(::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0)
                         << std::strerror(errno);
                     ::close(descriptor);
                 },
                 "is a socket, not a file",
                 {},
                 false},
        OddEntry{"LinkToANamedPipe",
                 [](const QString& path, const QString& scratch) {
                     // Here the pipe lives in scratch and only a link to it sits at the record's
                     // path, so the link is moved and the pipe must stay.
                     makePipe(scratch + QStringLiteral("/pipe"));
                     link(scratch + QStringLiteral("/pipe"), path);
                 },
                 "is a named pipe, not a file", QStringLiteral("pipe"), true},
        OddEntry{"LinkToADevice",
                 [](const QString& path, const QString&) { link(QStringLiteral("/dev/zero"), path); },
                 "is a device, not a file",
                 {},
                 true},
        OddEntry{"LinkToAFolder",
                 [](const QString& path, const QString& scratch) { link(scratch, path); },
                 "is a folder, not a file",
                 {},
                 true},
        OddEntry{"LinkToNothing",
                 [](const QString& path, const QString& scratch) { link(scratch + QStringLiteral("/gone"), path); },
                 "No such file",
                 {},
                 true}),
    [](const testing::TestParamInfo<OddEntry>& info) { return info.param.name; });

TEST_F(SessionStoreTest, ALinkToARecordFileIsFollowed)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString target = elsewhere.filePath(QStringLiteral("kept.json"));
    write(target, sample().toJson());
    ASSERT_TRUE(QDir().mkpath(folder()));
    link(target, m_path);
    // Links are not refused as such: one that leads to a regular file with a good record loads
    // like the file itself, and nothing is moved.
    EXPECT_EQ(SessionStore::load(m_path), (SessionStore::Loaded{sample(), {}, {}, false}));
}

TEST_F(SessionStoreTest, AFolderThatCannotBeLookedIntoSaysSoAndMovesNothing)
{
    write(m_path, sample().toJson());
    // Takes every permission from the folder, so not even the record's existence can be looked up.
    ASSERT_TRUE(QFile::setPermissions(folder(), QFileDevice::Permissions()));
    SessionStore::Loaded loaded;
    {
        FilePermissionsHold hold;
        struct stat entry {};
        // The probe must fail with EACCES for the test to mean anything. Before a skip the rights
        // are given back, or the temporary folder could not be cleaned up.
        if (::stat(QFile::encodeName(m_path).constData(), &entry) == 0 || errno != EACCES) {
            QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            GTEST_SKIP() << "permission bits do not hold here";
        }
        loaded = SessionStore::load(m_path);
    }
    // Restored before the first assertion, so that no early return leaves the folder locked. The
    // final load needs the access as well.
    QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    EXPECT_EQ(loaded.record, std::nullopt);
    // Sets this apart from a bad file: whether a record exists is unknown, so nothing may be
    // treated as damaged or moved.
    EXPECT_TRUE(loaded.folderUnreadable);
    ASSERT_TRUE(loaded.failure);
    // The folder's path and the system's reason are both part of the text, which tells the player
    // what to repair.
    EXPECT_EQ(loaded.failure->description(), QStringLiteral("Glowmill can't read its light-recovery folder %1: "
                                                            "Permission denied. Fix its permissions, then start again.")
                                                 .arg(folder()));
    EXPECT_TRUE(loaded.setAside.isEmpty());
    EXPECT_EQ(SessionStore::load(m_path).record, sample()) << "the record stays where it was";
}

TEST_F(SessionStoreTest, ARecordThatWouldNotReadBackIsNeverWritten)
{
    RecoveryRecord record = sample();
    // Brightness ends at 100, so a reader would refuse the whole record because of this one lamp.
    record.lights[0].brightness = 150;
    const Result<void> saved = SessionStore::save(record, m_path);
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().description().contains(m_path)) << saved.error().description().toStdString();
    // The refusal comes before anything lands at the path; a record written anyway would be
    // useless just when it is needed.
    EXPECT_FALSE(QFileInfo::exists(m_path));
}

// On a file system that is full, for real.
TEST(SessionStoreFullDisk, AWriteThatDoesNotFitFailsAndNeverReplacesTheRecord)
{
    // The steps below run only where inside() is true. Elsewhere the outcome returned by run() is
    // judged, and the test is over.
    const TinyDisk::Outcome outcome = TinyDisk::run();
    if (!TinyDisk::inside()) {
        TinyDisk::expectPassed(outcome);
        return;
    }
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    // Declared after `data` and so destroyed before it: the mount goes first, then the folder it
    // is on.
    const TinyDisk::Mount disk(data.path());
    ASSERT_FALSE(disk.failure()) << disk.failure()->toStdString();
    const QString path = SessionStore::recoveryURL(data.path()).value();
    const QString folder = QFileInfo(path).absolutePath();
    ASSERT_TRUE(SessionStore::save(sample(), path));
    // Kept as bytes, so the later comparison does not depend on the reader.
    const QByteArray good = contents(path);
    // The good record is saved before the disk is filled; from here on a new file finds no room.
    const QString filler = TinyDisk::fill(data.path());

    RecoveryRecord other = sample();
    // Even a smaller record must fail, since the old file keeps its space until the new one is
    // complete.
    other.lights.clear();
    const Result<void> rewrite = SessionStore::save(other, path);
    ASSERT_FALSE(rewrite) << "a write that did not fit was reported as done";
    EXPECT_TRUE(rewrite.error().description().contains(QStringLiteral("No space left on device")))
        << rewrite.error().description().toStdString();
    // Neither cut short nor emptied: the old record still loads, so the lamps can still be
    // restored.
    EXPECT_EQ(contents(path), good);
    EXPECT_EQ(SessionStore::load(path).record, sample());

    // Without an old record: still a failure, and no empty file where the record belongs.
    ASSERT_TRUE(SessionStore::clear(path));
    // Clearing the record may have freed some space. A second filler, in the record's own folder,
    // uses it up again.
    TinyDisk::fill(folder);
    const Result<void> first = SessionStore::save(sample(), path);
    ASSERT_FALSE(first);
    EXPECT_FALSE(QFileInfo::exists(path));
    const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // The listing includes hidden names. The filler is the test's own file; anything else would be
    // a remnant of the failed save.
    EXPECT_EQ(left, QStringList{QStringLiteral("filler")}) << "no temporary file stays behind";
    QFile::remove(filler);
    QFile::remove(folder + QStringLiteral("/filler"));
}

TEST_F(SessionStoreTest, AReadOnlyFolderRefusesTheRecordAndKeepsAnUnreadableFile)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    // Written while the folder still allows it.
    write(m_path, "damaged");
    // Reading and entering stay allowed, but without the write bit entries can be neither added,
    // renamed nor removed. So load can read the damaged file but cannot move it.
    ASSERT_TRUE(QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    SessionStore::Loaded loaded;
    Result<void> saved;
    {
        FilePermissionsHold hold;
        if (!refusesNewFiles(folder())) {
            QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            GTEST_SKIP() << "permission bits do not hold here";
        }
        loaded = SessionStore::load(m_path);
        saved = SessionStore::save(sample(), m_path);
    }
    QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    ASSERT_TRUE(loaded.failure);
    // The failure must also say that the move failed; otherwise a caller would take the name to be
    // free.
    EXPECT_TRUE(loaded.failure->description().contains(QStringLiteral("could not be moved aside")))
        << loaded.failure->description().toStdString();
    // Empty, because no file exists under another name.
    EXPECT_TRUE(loaded.setAside.isEmpty());
    ASSERT_FALSE(saved);
    EXPECT_FALSE(saved.error().description().isEmpty());
    // With both the move and the save refused, the damaged file is still where it was, unchanged.
    EXPECT_EQ(contents(m_path), "damaged");
}

TEST_F(SessionStoreTest, AFileThatCannotBeOpenedIsUnreadableAndMovedAside)
{
    write(m_path, sample().toJson());
    // Only the file is locked. Its folder stays writable, and that is what a rename needs, so the
    // file can be moved though not read.
    ASSERT_TRUE(QFile::setPermissions(m_path, QFileDevice::Permissions()));
    SessionStore::Loaded loaded;
    {
        FilePermissionsHold hold;
        QFile probe(m_path);
        // No rights are restored before this skip: deleting the file depends on its folder, not on
        // the file's own bits.
        if (probe.open(QIODevice::ReadOnly))
            GTEST_SKIP() << "permission bits do not hold here";
        loaded = SessionStore::load(m_path);
    }
    ASSERT_TRUE(loaded.failure);
    // The content is a good record, so the error comes from the system and is not about the JSON.
    EXPECT_EQ(loaded.failure->kind(), AppError::Kind::platform);
    EXPECT_EQ(loaded.setAside, m_path + QStringLiteral(".unreadable"));
}

TEST_F(SessionStoreTest, ASaveWhereTheFolderCannotBeMadeFails)
{
    // A plain file takes the folder's name, so the folder cannot be created. The error has to name
    // that place.
    write(m_data.path() + QStringLiteral("/Glowmill"), "a file where the folder belongs");
    const Result<void> saved = SessionStore::save(sample(), m_path);
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().description().contains(folder()));
}

TEST(SessionStoreLocation, NoDataLocationFailsAndWritesNothingAtTheRoot)
{
    // An empty data location joined with the file's name would give a path at the root. Comparing
    // before and after keeps the test valid on a machine where that file already exists.
    const bool atRootBefore = QFileInfo::exists(QStringLiteral("/Glowmill/recovery.json"));
    const Result<QString> url = SessionStore::recoveryURL(QString());
    ASSERT_FALSE(url);
    EXPECT_EQ(url.error().description(),
              QStringLiteral("There is no folder for application data. Set HOME or XDG_DATA_HOME."));
    // The empty path that a caller might pass on after the failure above is refused too.
    EXPECT_FALSE(SessionStore::save(sample(), QString()));
    EXPECT_EQ(QFileInfo::exists(QStringLiteral("/Glowmill/recovery.json")), atRootBefore);
}

TEST(SessionStoreLocation, ARelativeLocationIsRefusedEverywhere)
{
    QTemporaryDir working;
    ASSERT_TRUE(working.isValid());
    const QString before = QDir::currentPath();
    // An empty working folder makes any file created through a relative path show up in the
    // listing below.
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    // Results are only collected here and judged after the old working folder is back, so a failed
    // assertion cannot leave later tests in a folder that is about to be deleted.
    const bool urlRefused = !SessionStore::recoveryURL(QStringLiteral("data")).ok();
    const bool saveRefused = !SessionStore::save(sample(), QStringLiteral("Glowmill/recovery.json")).ok();
    const SessionStore::Loaded loaded = SessionStore::load(QStringLiteral("Glowmill/recovery.json"));
    const QStringList left = QDir(working.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QDir::setCurrent(before);

    EXPECT_TRUE(urlRefused);
    EXPECT_TRUE(saveRefused);
    EXPECT_TRUE(loaded.failure);
    // Refusing is not enough: no folder or file may have been created on the way.
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

TEST(SessionStoreLocation, TheDataLocationFollowsXdgDataHome)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    // qgetenv gives an empty value both for an unset variable and for an empty one, so whether it
    // was set is kept separately for the restore.
    const bool had = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    // Read while the variable is changed and compared only after it is restored, so the
    // environment is right again for the other tests whatever the result.
    const QString location = SessionStore::dataLocation();
    if (had)
        qputenv("XDG_DATA_HOME", before);
    else
        qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(location, data.path());
}
