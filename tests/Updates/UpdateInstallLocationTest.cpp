// Which installs an update may replace: only a folder that Glowmill's own archive laid out below the
// user's home folder. Every other place is driven through the real update all the same, and must come
// out of it with every byte as it was.
#include "FeedUpdaterRig.h"

#include "Updates/InstallMarker.h"
#include "Updates/UpdateInstallLocation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

using Replacement = UpdateInstallLocation::Replacement;

const std::string readyText = "Glowmill 1.45.0 (45) is ready to install.";
const std::string packageManagerText = "Install this update with your package manager.";
const std::string notOwnArchiveText =
    "This copy of Glowmill wasn't installed from its own archive, so it can't replace "
    "itself. Install this update with your package manager.";

std::string nameOf(Replacement replacement)
{
    switch (replacement) {
    case Replacement::allowed:
        return "allowed";
    case Replacement::notOwnArchive:
        return "notOwnArchive";
    case Replacement::packageManager:
        return "packageManager";
    }
    return "?";
}

class InstallPlaces;

struct PlaceCase {
    std::string name;
    // Lays out the row's install in the test's home and says where the program runs from.
    std::function<UpdateInstallLocation(InstallPlaces&)> lay;
    Replacement replacement;
    bool needsRoot = false;
};

void PrintTo(const PlaceCase& row, std::ostream* out)
{
    *out << row.name;
}

class InstallPlaces : public FeedUpdaterTest, public ::testing::WithParamInterface<PlaceCase> {
public:
    void SetUp() override
    {
        FeedUpdaterTest::SetUp();
        // The user's own files and other programs' beside the places an install may be.
        for (const char* path : {".local/share/keyrings/login.keyring", ".local/share/Glowmill/recovery.json",
                                 ".local/lib/other/libother.so.1", ".local/bin/other-tool", "bin/other-tool",
                                 ".config/other/settings.ini", "Documents/ride.txt"})
            write(home + QLatin1Char('/') + QLatin1String(path), QByteArray("kept: ") + path);
    }

    static void write(const QString& path, const QByteArray& bytes)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        file.setPermissions(file.permissions() | QFile::ExeOwner);
    }
    static void link(const QString& target, const QString& at)
    {
        ASSERT_TRUE(QFile::link(target, at)) << at.toStdString();
    }

    // The program as a real file at `path`, as a copy or a `cmake --install` leaves it.
    UpdateInstallLocation programAt(const QString& path)
    {
        write(path, "#!/bin/sh\necho old\n");
        return UpdateInstallLocation::forProgram(path, home, downloads());
    }
    // An install from the archive, marked, at `install`.
    UpdateInstallLocation archiveAt(const QString& install)
    {
        UpdateInstallLocation location = programAt(install + QStringLiteral("/bin/glowmill"));
        writeMarker(install, {QLatin1String(InstallMarker::fileName), QStringLiteral("bin")});
        return location;
    }
    QString downloads() const { return home + QStringLiteral("/Downloads"); }
    QString marker() const { return prefix + QLatin1Char('/') + QLatin1String(InstallMarker::fileName); }
};

TEST_P(InstallPlaces, replacesOnlyGlowmillsOwnInstallAndLeavesEveryOtherByteAlone)
{
    const PlaceCase& row = GetParam();
    if (row.needsRoot && ::getuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another owner";
    const UpdateInstallLocation location = row.lay(*this);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(nameOf(location.replacement()), nameOf(row.replacement));

    const QByteArray package = tarball("new");
    serve(manifestFor(package), package);
    const bool replaced = row.replacement == Replacement::allowed;
    const QString kept = downloads() + QStringLiteral("/glowmill-update-45.tar.gz");
    // The replaced install is the one thing that may change; a refused one may only gain the download.
    const QStringList outside{replaced ? prefix : kept};
    const auto before = treeDigest(folder.path(), outside);

    auto feed = updater(location);
    checkNow(*feed);
    installNow(*feed);
    if (replaced) {
        EXPECT_EQ(feed->status().toStdString(), readyText);
        EXPECT_EQ(relauncher.finishQuit(true), std::optional(true));
        EXPECT_EQ(contents(prefix + QStringLiteral("/bin/glowmill")), "#!/bin/sh\necho new\n");
        EXPECT_EQ(relauncher.launched, QStringList{location.program});
    } else {
        const std::string refused =
            row.replacement == Replacement::notOwnArchive ? notOwnArchiveText : packageManagerText;
        EXPECT_EQ(feed->status().toStdString(), refused);
        EXPECT_EQ(feed->keptDownload(), kept);
        EXPECT_EQ(contents(kept), package);
        EXPECT_TRUE(delegate.postponed.empty());
        EXPECT_TRUE(relauncher.pending.empty());
        // Had an install been handed over, the quit would run it.
        if (!relauncher.pending.empty())
            (void)relauncher.finishQuit(true);

        // Handed the update all the same, the install step refuses before it unpacks anything.
        QTemporaryDir elsewhere;
        const QString archive = elsewhere.filePath(QStringLiteral("update.tar.gz"));
        write(archive, package);
        const std::optional<Result<void>> installed = awaitTask(feed->install(archive));
        ASSERT_TRUE(installed.has_value());
        EXPECT_EQ(installed->ok() ? std::string("installed") : installed->error().description().toStdString(), refused);
    }
    EXPECT_EQ(treeDigest(folder.path(), outside), before);
}

INSTANTIATE_TEST_SUITE_P(
    Places, InstallPlaces,
    ::testing::Values(
        PlaceCase{"TarballBelowHome",
                  [](InstallPlaces& t) {
                      // Links out of the old install: deleting it must not reach through them.
                      InstallPlaces::link(t.home + QStringLiteral("/.local/share"), t.prefix + QStringLiteral("/data"));
                      InstallPlaces::link(t.home + QStringLiteral("/Documents"),
                                          t.prefix + QStringLiteral("/bin/docs"));
                      InstallPlaces::link(t.home + QStringLiteral("/Documents/ride.txt"),
                                          t.prefix + QStringLiteral("/bin/ride"));
                      FeedUpdaterTest::writeMarker(t.prefix,
                                                   {QLatin1String(InstallMarker::fileName), QStringLiteral("bin"),
                                                    QStringLiteral("share-old.txt"), QStringLiteral("data")});
                      return UpdateInstallLocation::forProgram(t.prefix + QStringLiteral("/bin/glowmill"), t.home,
                                                               t.downloads());
                  },
                  Replacement::allowed},
        PlaceCase{"HomeFolderItself",
                  [](InstallPlaces& t) { return t.programAt(t.home + QStringLiteral("/glowmill")); },
                  Replacement::notOwnArchive},
        PlaceCase{"BinFolderInHome",
                  [](InstallPlaces& t) { return t.programAt(t.home + QStringLiteral("/bin/glowmill")); },
                  Replacement::notOwnArchive},
        PlaceCase{"DotLocalSharedWithOtherPrograms",
                  [](InstallPlaces& t) { return t.programAt(t.home + QStringLiteral("/.local/bin/glowmill")); },
                  Replacement::notOwnArchive},
        PlaceCase{"SystemFolder",
                  [](InstallPlaces& t) { return t.programAt(t.folder.filePath(QStringLiteral("usr/bin/glowmill"))); },
                  Replacement::packageManager},
        PlaceCase{"PackageManagersFolder", [](InstallPlaces& t) { return t.installedBySystem(); },
                  Replacement::packageManager},
        PlaceCase{"ArchiveUnpackedOutsideHome",
                  [](InstallPlaces& t) { return t.archiveAt(t.folder.filePath(QStringLiteral("opt/glowmill"))); },
                  Replacement::packageManager},
        PlaceCase{"AnotherHomeThatSharesTheNamesStart",
                  [](InstallPlaces& t) {
                      return t.archiveAt(t.folder.filePath(QStringLiteral("home2/.local/opt/glowmill")));
                  },
                  Replacement::packageManager},
        PlaceCase{"AnotherOwnersInstall",
                  [](InstallPlaces& t) {
                      EXPECT_EQ(::chown(QFile::encodeName(t.prefix).constData(), 65534, 65534), 0);
                      return t.installedAtHome();
                  },
                  Replacement::packageManager, true},
        PlaceCase{"ReachedThroughALink",
                  [](InstallPlaces& t) {
                      const QString linked = t.home + QStringLiteral("/apps/glowmill");
                      EXPECT_TRUE(QDir().mkpath(QFileInfo(linked).path()));
                      InstallPlaces::link(t.prefix, linked);
                      return UpdateInstallLocation::forProgram(linked + QStringLiteral("/bin/glowmill"), t.home,
                                                               t.downloads());
                  },
                  Replacement::notOwnArchive},
        PlaceCase{"ReachedThroughALinkFromOutside",
                  [](InstallPlaces& t) {
                      const QString linked = t.folder.filePath(QStringLiteral("linked"));
                      InstallPlaces::link(t.prefix, linked);
                      return UpdateInstallLocation::forProgram(linked + QStringLiteral("/bin/glowmill"), t.home,
                                                               t.downloads());
                  },
                  Replacement::notOwnArchive},
        PlaceCase{"MarkedFolderWithAHiddenStrayEntry",
                  [](InstallPlaces& t) {
                      InstallPlaces::write(t.prefix + QStringLiteral("/.cache/thumbnail.png"), "the user's");
                      return t.installedAtHome();
                  },
                  Replacement::notOwnArchive},
        PlaceCase{"MarkedFolderWithAStrayBrokenLink",
                  [](InstallPlaces& t) {
                      InstallPlaces::link(t.home + QStringLiteral("/gone"), t.prefix + QStringLiteral("/notes"));
                      return t.installedAtHome();
                  },
                  Replacement::notOwnArchive},
        PlaceCase{"MarkerThatIsALink",
                  [](InstallPlaces& t) {
                      const QString real = t.home + QStringLiteral("/marker-copy");
                      EXPECT_TRUE(QFile::rename(t.marker(), real));
                      InstallPlaces::link(real, t.marker());
                      return t.installedAtHome();
                  },
                  Replacement::notOwnArchive},
        PlaceCase{"MalformedMarker",
                  [](InstallPlaces& t) {
                      InstallPlaces::write(t.marker(), "Glowmill\n.glowmill-install\nbin\nshare-old.txt\n");
                      return t.installedAtHome();
                  },
                  Replacement::notOwnArchive},
        PlaceCase{"ProgramOutsideThePrefix",
                  [](InstallPlaces& t) {
                      UpdateInstallLocation location = t.installedAtHome();
                      location.program = t.systemPrefix + QStringLiteral("/bin/glowmill");
                      return location;
                  },
                  Replacement::notOwnArchive},
        PlaceCase{"PrefixThatDoesNotExist",
                  [](InstallPlaces& t) {
                      return UpdateInstallLocation::forProgram(t.home + QStringLiteral("/.local/opt/gone/bin/glowmill"),
                                                               t.home, t.downloads());
                  },
                  Replacement::notOwnArchive}),
    [](const auto& info) { return info.param.name; });

} // namespace
