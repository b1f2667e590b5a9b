// The list the archive build leaves at the top of an install: read in its exact form only, and only
// from a regular file of the install's own.
#include "Updates/InstallMarker.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

struct MarkerText {
    std::string name;
    QByteArray text;
    std::optional<QStringList> entries; // absent: not a marker
};

void PrintTo(const MarkerText& row, std::ostream* out)
{
    *out << row.name;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

class MarkerTexts : public ::testing::TestWithParam<MarkerText> {};

TEST_P(MarkerTexts, readsOnlyTheExactForm)
{
    const MarkerText& row = GetParam();
    QTemporaryDir install;
    ASSERT_TRUE(writeFile(install.filePath(QLatin1String(InstallMarker::fileName)), row.text));
    const std::optional<InstallMarker> marker = InstallMarker::read(install.path());
    ASSERT_EQ(marker.has_value(), row.entries.has_value());
    if (marker) {
        EXPECT_EQ(marker->entries, QSet<QString>(row.entries->cbegin(), row.entries->cend()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MarkerTexts,
    ::testing::Values(MarkerText{"ListsItsEntries", "Glowmill install\n.glowmill-install\nbin\nshare\n",
                                 QStringList{QStringLiteral(".glowmill-install"), QStringLiteral("bin"),
                                             QStringLiteral("share")}},
                      MarkerText{"BlankLinesAndNoLastLineEnd", "Glowmill install\n\nbin\n\nlibr\xc3\xa9",
                                 QStringList{QStringLiteral("bin"), QStringLiteral("libr\u00e9")}},
                      MarkerText{"AnotherFirstLine", "Glowmill installation\nbin\n", std::nullopt},
                      MarkerText{"NoFirstLine", "bin\nshare\n", std::nullopt}, MarkerText{"Empty", "", std::nullopt},
                      MarkerText{"WindowsLineEnds", "Glowmill install\r\nbin\r\n", std::nullopt},
                      MarkerText{"ByteOrderMark", "\xef\xbb\xbfGlowmill install\nbin\n", std::nullopt},
                      MarkerText{"NameWithAFolder", "Glowmill install\nshare/glowmill\n", std::nullopt},
                      MarkerText{"ParentFolder", "Glowmill install\nbin\n..\n", std::nullopt},
                      MarkerText{"ThisFolder", "Glowmill install\n.\n", std::nullopt},
                      MarkerText{"NotUtf8", "Glowmill install\nbin\xff\n", std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(InstallMarker, isReadOnlyFromARegularFileOfTheFoldersOwn)
{
    QTemporaryDir install;
    const QString at = install.filePath(QLatin1String(InstallMarker::fileName));
    const QByteArray valid = "Glowmill install\n.glowmill-install\nbin\n";
    ASSERT_TRUE(writeFile(install.filePath(QStringLiteral("elsewhere")), valid));

    {
        SCOPED_TRACE("a link to a valid marker");
        ASSERT_TRUE(QFile::link(install.filePath(QStringLiteral("elsewhere")), at));
        EXPECT_FALSE(InstallMarker::read(install.path()));
        ASSERT_TRUE(QFile::remove(at));
    }
    {
        SCOPED_TRACE("a pipe, which must not block the read");
        ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0600), 0);
        EXPECT_FALSE(InstallMarker::read(install.path()));
        ASSERT_TRUE(QFile::remove(at));
    }
    {
        SCOPED_TRACE("a folder");
        ASSERT_TRUE(QDir().mkdir(at));
        EXPECT_FALSE(InstallMarker::read(install.path()));
        ASSERT_TRUE(QDir().rmdir(at));
    }
    {
        SCOPED_TRACE("a valid start with more than a marker can hold");
        ASSERT_TRUE(writeFile(at, valid + QByteArray(InstallMarker::maximumSize, '\n')));
        EXPECT_FALSE(InstallMarker::read(install.path()));
    }
    {
        SCOPED_TRACE("the file itself");
        ASSERT_TRUE(writeFile(at, valid));
        EXPECT_TRUE(InstallMarker::read(install.path()));
    }
}

TEST(InstallMarker, coversOnlyAFolderThatHoldsNothingElse)
{
    QTemporaryDir install;
    ASSERT_TRUE(QDir().mkdir(install.filePath(QStringLiteral("bin"))));
    ASSERT_TRUE(writeFile(install.filePath(QLatin1String(InstallMarker::fileName)), {}));
    const InstallMarker marker{{QLatin1String(InstallMarker::fileName), QStringLiteral("bin"), QStringLiteral("lib")}};
    EXPECT_TRUE(marker.covers(install.path()));
    EXPECT_FALSE(marker.listsExactly(install.path())) << "lib is listed but missing";

    ASSERT_TRUE(QDir().mkdir(install.filePath(QStringLiteral("lib"))));
    EXPECT_TRUE(marker.listsExactly(install.path()));

    // A name that is not UTF-8 can't be listed, so it is always a stray.
    const QByteArray odd = QFile::encodeName(install.path()) + "/caf\xe9";
    std::FILE* made = std::fopen(odd.constData(), "w");
    ASSERT_NE(made, nullptr);
    std::fclose(made);
    EXPECT_FALSE(marker.covers(install.path()));
    // Nor is a folder that can't be listed covered.
    EXPECT_FALSE(InstallMarker{}.covers(install.filePath(QStringLiteral("missing"))));
}

} // namespace
