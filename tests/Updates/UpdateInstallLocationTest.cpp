// Which installs an update may replace: only a self-contained one below the user's home folder.
#include "Updates/UpdateInstallLocation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

struct LocationCase {
    std::string name;
    QString prefix;  // relative to the test's folder
    QString program; // relative to the test's folder
    bool replaceable;
};

void PrintTo(const LocationCase& row, std::ostream* out)
{
    *out << row.name;
}

class InstallLocations : public ::testing::TestWithParam<LocationCase> {};

TEST_P(InstallLocations, replacesOnlyAnInstallBelowHome)
{
    const LocationCase& row = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const QString& program : {QStringLiteral("home/alice/opt/glowmill/bin/glowmill"),
                                   QStringLiteral("home/alice2/opt/glowmill/bin/glowmill"),
                                   QStringLiteral("usr/lib/glowmill/bin/glowmill")}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(folder.filePath(program)).path()));
        QFile file(folder.filePath(program));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("home/alice/opt/glowmill")),
                            folder.filePath(QStringLiteral("linked"))));
    const UpdateInstallLocation location{folder.filePath(row.prefix), folder.filePath(row.program),
                                         folder.filePath(QStringLiteral("home/alice")),
                                         folder.filePath(QStringLiteral("home/alice/Downloads"))};
    EXPECT_EQ(location.userReplaceable(), row.replaceable);
}

INSTANTIATE_TEST_SUITE_P(
    Locations, InstallLocations,
    ::testing::Values(
        LocationCase{"TarballBelowHome", QStringLiteral("home/alice/opt/glowmill"),
                     QStringLiteral("home/alice/opt/glowmill/bin/glowmill"), true},
        LocationCase{"ReachedThroughALinkFromOutside", QStringLiteral("linked"),
                     QStringLiteral("linked/bin/glowmill"), true},
        LocationCase{"PackageManagersFolder", QStringLiteral("usr/lib/glowmill"),
                     QStringLiteral("usr/lib/glowmill/bin/glowmill"), false},
        LocationCase{"HomeFolderItself", QStringLiteral("home/alice"),
                     QStringLiteral("home/alice/opt/glowmill/bin/glowmill"), false},
        LocationCase{"AnotherHomeThatSharesTheNamesStart", QStringLiteral("home/alice2/opt/glowmill"),
                     QStringLiteral("home/alice2/opt/glowmill/bin/glowmill"), false},
        LocationCase{"ProgramOutsideThePrefix", QStringLiteral("home/alice/opt/glowmill"),
                     QStringLiteral("usr/lib/glowmill/bin/glowmill"), false},
        LocationCase{"PrefixThatDoesNotExist", QStringLiteral("home/alice/opt/gone"),
                     QStringLiteral("home/alice/opt/gone/bin/glowmill"), false}),
    [](const auto& info) { return info.param.name; });

} // namespace
