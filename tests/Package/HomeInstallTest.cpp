/*
 * Runs the install-home script against a throwaway home folder and checks what it leaves on disk,
 * its exit code and its messages. The fixture builds a tarball, makes the home and plants files of
 * the user's in the folders the script writes to. Both tests then compare lists of the files
 * outside the install, taken before and after a run, and check the install folder separately. The
 * steps within a test build on each other's state, so their order matters.
 */
#include "PackageRig.h"
#include "Updates/UpdateInstallLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The path of the script itself, not of a folder to install into.
const QString installHome = QStringLiteral(GLOWMILL_SOURCE_DIR "/scripts/install-home");

// Makes the missing parent folders first, because opening a file for writing does not create them.
// An existing file is overwritten.
bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size();
}

// A missing file and an empty one both give an empty array, so comparing the result with non-empty
// text also proves that the file exists.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A home of the test's own, with the user's own files already in the shared folders, and one tarball.
class HomeInstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        tarball = makeTarball(root.filePath(QStringLiteral("dist")));
        ASSERT_FALSE(tarball.isEmpty());
        ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("home"))));
        // canonicalFilePath() returns an empty string for a path that does not exist, so the
        // folder has to be made first. Links are resolved here because link targets are later
        // compared with prefix as plain text.
        home = QFileInfo(root.filePath(QStringLiteral("home"))).canonicalFilePath();
        // usersOwn() and the table of cases spell this folder as "data/" relative to home, so the
        // names must change together.
        data = home + QStringLiteral("/data");
        prefix = home + QStringLiteral("/.local/opt/glowmill");
        environment = homeEnvironment(home, data);
        for (const QString& own : usersOwn())
            ASSERT_TRUE(write(home + QLatin1Char('/') + own, "the user's own\n"));
    }

    // Relative to home, in the form filesOutsideTheInstall() returns, so that the two lists can be
    // compared.
    static QStringList usersOwn()
    {
        return {QStringLiteral(".local/bin/other-program"), QStringLiteral("data/applications/other.desktop"),
                QStringLiteral("data/icons/hicolor/48x48/apps/other.png"), QStringLiteral(".local/opt/other/file")};
    }

    // Both return the result unchecked, since some steps expect the script to fail.
    CommandResult install() { return runCommand(installHome, {tarball}, environment); }
    CommandResult remove() { return runCommand(installHome, {QStringLiteral("--remove")}, environment); }

    // The files (not folders) below home outside the install.
    QStringList filesOutsideTheInstall() const
    {
        QStringList files;
        for (const QString& entry : entriesBelow(home)) {
            const QFileInfo info(home + QLatin1Char('/') + entry);
            // isDir() follows links, so isSymLink() is needed to list a link that points to a
            // folder. The trailing slash limits the exclusion to what lies inside the install:
            // ".local/opt/glowmill/bin/glowmill" is left out, while ".local/opt/other/file" stays.
            if ((info.isSymLink() || !info.isDir()) && !entry.startsWith(QStringLiteral(".local/opt/glowmill/")))
                files.append(entry);
        }
        return files;
    }

    QTemporaryDir root;
    QString tarball, home, data, prefix;
    QProcessEnvironment environment;
};

TEST_F(HomeInstall, InstallsUnderHomeReplacesItselfAndRemovesOnlyWhatItWrote)
{
    const CommandResult installed = install();
    ASSERT_EQ(installed.exitCode, 0) << installed.output.toStdString();

    EXPECT_TRUE(QFileInfo(prefix + QStringLiteral("/.glowmill-install")).isFile());
    EXPECT_TRUE(QFileInfo(prefix + QStringLiteral("/bin/glowmill")).isExecutable());
    const QFileInfo launcher(home + QStringLiteral("/.local/bin/glowmill"));
    EXPECT_TRUE(launcher.isSymLink());
    EXPECT_EQ(launcher.symLinkTarget(), prefix + QStringLiteral("/bin/glowmill"));
    const QFileInfo icon(data + QStringLiteral("/icons/hicolor/scalable/apps/com.tallowby.glowmill.svg"));
    EXPECT_EQ(icon.symLinkTarget(),
              prefix + QStringLiteral("/share/icons/hicolor/scalable/apps/com.tallowby.glowmill.svg"));
    // isFile() follows links, so a dangling link would fail here, whereas symLinkTarget() above
    // does not show that the target exists.
    EXPECT_TRUE(QFileInfo(data + QStringLiteral("/icons/hicolor/48x48/apps/com.tallowby.glowmill.png")).isFile());

    // The desktop entry starts the install by its path and is as valid as the installed one.
    const QString entry = data + QStringLiteral("/applications/com.tallowby.glowmill.desktop");
    const QByteArray text = readAll(entry);
    // The newlines at both ends make this match a whole line: a TryExec line, or an argument after
    // the closing quote, would not match.
    EXPECT_TRUE(text.contains("\nExec=\"" + prefix.toUtf8() + "/bin/glowmill\"\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nIcon=com.tallowby.glowmill\n"));
    const CommandResult validated = runCommand(QStringLiteral("desktop-file-validate"), {entry});
    EXPECT_EQ(validated.exitCode, 0) << validated.output.toStdString();
    // The validator can print warnings and still exit with 0, so its output is checked too.
    EXPECT_FALSE(validated.output.contains("error:") || validated.output.contains("warning:"))
        << validated.output.toStdString();

    // The updater may replace this install.
    const UpdateInstallLocation location{
        .prefix = prefix, .program = prefix + QStringLiteral("/bin/glowmill"), .home = home, .downloads = home};
    EXPECT_TRUE(location.userReplaceable());
    EXPECT_EQ(location.programInPrefix(), QStringLiteral("bin/glowmill"));

    // Installing again replaces the install and writes the same outside files.
    const QStringList outside = filesOutsideTheInstall();
    const CommandResult again = install();
    ASSERT_EQ(again.exitCode, 0) << again.output.toStdString();
    EXPECT_EQ(filesOutsideTheInstall(), outside);
    EXPECT_TRUE(QFileInfo(prefix + QStringLiteral("/bin/glowmill")).isExecutable());
    // QDir::Hidden is needed to notice a leftover whose name starts with a dot.
    EXPECT_TRUE(QDir(home + QStringLiteral("/.local/opt"))
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .filter(QStringLiteral("staging"))
                    .isEmpty());

    const CommandResult removed = remove();
    ASSERT_EQ(removed.exitCode, 0) << removed.output.toStdString();
    QStringList own = usersOwn();
    // List equality depends on order, and usersOwn() is not in sorted order.
    own.sort();
    EXPECT_EQ(filesOutsideTheInstall(), own);
    // The file list leaves out folders and everything below prefix, so it cannot show that the
    // install is gone.
    EXPECT_FALSE(QFileInfo::exists(prefix));
    for (const QString& file : usersOwn())
        EXPECT_EQ(readAll(home + QLatin1Char('/') + file), "the user's own\n") << file.toStdString();
}

// Whatever is not Glowmill's own stays as it was: the install is refused, and so is a removal that
// would touch it.
TEST_F(HomeInstall, NeverReplacesOrRemovesWhatIsNotGlowmills)
{
    // folder tells whether the planted file itself brings the install folder into being. Only
    // notes.txt does, so only there is prefix expected to exist after the refused install, and
    // only there must the removal fail. In the other cases nothing is installed and remove() exits
    // with 0.
    const struct {
        const char* name;
        const char* path;
        bool folder;
        bool removalRefused;
    } cases[] = {
        {"a folder of the user's where the install goes", ".local/opt/glowmill/notes.txt", true, true},
        {"a program of the user's where the launcher goes", ".local/bin/glowmill", false, false},
        {"a desktop entry of the user's", "data/applications/com.tallowby.glowmill.desktop", false, false},
        {"an icon of the user's", "data/icons/hicolor/48x48/apps/com.tallowby.glowmill.png", false, false},
    };
    for (const auto& c : cases) {
        const QString path = home + QLatin1Char('/') + QString::fromLatin1(c.path);
        ASSERT_TRUE(write(path, "the user's own\n")) << c.name;
        const QStringList before = filesOutsideTheInstall();

        const CommandResult installed = install();
        EXPECT_NE(installed.exitCode, 0) << c.name;
        EXPECT_TRUE(installed.output.contains("not Glowmill") || installed.output.contains("not a Glowmill"))
            << c.name << ": " << installed.output.toStdString();
        EXPECT_EQ(filesOutsideTheInstall(), before) << c.name;
        EXPECT_EQ(QFileInfo::exists(prefix), c.folder) << c.name << ": no install made";

        const CommandResult removed = remove();
        EXPECT_EQ(removed.exitCode != 0, c.removalRefused) << c.name << ": " << removed.output.toStdString();
        // For notes.txt this is the check that counts, since the file lists skip everything below
        // prefix.
        EXPECT_EQ(readAll(path), "the user's own\n") << c.name;
        ASSERT_TRUE(QFile::remove(path));
        // Clears the folder that notes.txt needed, so that the next case starts without one.
        // rmdir() removes only an empty folder, and its result is ignored because prefix is absent
        // in the other cases.
        QDir().rmdir(prefix);
    }

    // An install whose marker no longer lists what it holds is no longer only Glowmill's.
    ASSERT_EQ(install().exitCode, 0);
    ASSERT_TRUE(write(prefix + QStringLiteral("/added-by-the-user"), "the user's own\n"));
    EXPECT_NE(install().exitCode, 0);
    EXPECT_NE(remove().exitCode, 0);
    EXPECT_EQ(readAll(prefix + QStringLiteral("/added-by-the-user")), "the user's own\n");
    EXPECT_TRUE(QFileInfo(prefix + QStringLiteral("/bin/glowmill")).isExecutable());

    ASSERT_TRUE(QFile::remove(prefix + QStringLiteral("/added-by-the-user")));
    // Succeeds once the added file is gone, so the refusals above left the install removable.
    ASSERT_EQ(remove().exitCode, 0);

    // An install reached through a link could never be updated: it is refused.
    ASSERT_TRUE(QFile::rename(home + QStringLiteral("/.local/opt"), home + QStringLiteral("/elsewhere")));
    ASSERT_TRUE(QFile::link(home + QStringLiteral("/elsewhere"), home + QStringLiteral("/.local/opt")));
    // Taken after the link is made, so it holds ".local/opt" itself as an entry.
    const QStringList linked = filesOutsideTheInstall();
    const CommandResult throughALink = install();
    EXPECT_NE(throughALink.exitCode, 0);
    EXPECT_TRUE(throughALink.output.contains("through a link")) << throughALink.output.toStdString();
    EXPECT_EQ(filesOutsideTheInstall(), linked);
    // Removes the link, not the folder it points to, which the rename then puts back.
    ASSERT_TRUE(QFile::remove(home + QStringLiteral("/.local/opt")));
    ASSERT_TRUE(QFile::rename(home + QStringLiteral("/elsewhere"), home + QStringLiteral("/.local/opt")));

    // A tarball that is not an install's is refused before anything is written.
    const QString foreign = root.filePath(QStringLiteral("foreign.tar.gz"));
    // A readable archive with the wrong contents, kept in root rather than home so that it does
    // not appear in the file lists.
    ASSERT_EQ(runCommand(QStringLiteral("tar"),
                         {QStringLiteral("-czf"), foreign, QStringLiteral("-C"), home, QStringLiteral(".local")})
                  .exitCode,
              0);
    const QStringList before = filesOutsideTheInstall();
    const CommandResult refused = runCommand(installHome, {foreign}, environment);
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(refused.output.contains("not a Glowmill tarball")) << refused.output.toStdString();
    EXPECT_EQ(filesOutsideTheInstall(), before);
    EXPECT_FALSE(QFileInfo::exists(prefix));
}

} // namespace
