// Reading a signed manifest: nothing is read before the signature holds, and then every field must be sound.
#include "Updates/FeedManifest.h"
#include "FeedUpdaterRig.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// 64 hex digits, that is 32 bytes. The rows below derive their bad hashes from this length.
const QString hash = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");

// Every row starts from this sound manifest and changes at most one field, so a failure can be put
// down to that field.
QJsonObject goodManifest()
{
    return {{QStringLiteral("version"), QStringLiteral("1.2.0")},
            {QStringLiteral("build"), 45},
            {QStringLiteral("url"), QStringLiteral("https://downloads.example.org/glowmill-1.2.0.tar.gz")},
            {QStringLiteral("size"), 18234567},
            {QStringLiteral("sha256"), hash}};
}

// One row of the table: a change to the sound manifest and the reason expected for turning it
// down.
struct ManifestCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    std::string name;
    std::function<void(QJsonObject&)> change;
    std::string failure; // empty: read
};

// GoogleTest finds this by argument lookup and prints the row's name; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const ManifestCase& row, std::ostream* out)
{
    *out << row.name;
}

class ManifestFields : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(ManifestFields, takesOnlyASoundManifest)
{
    const ManifestCase& row = GetParam();
    QJsonObject object = goodManifest();
    row.change(object);
    // Serialised after the change and signed as they stand, so the signature holds in every row
    // and the field checks alone decide.
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    const SigningKey key;
    const Result<FeedManifest> read = FeedManifest::verified(bytes, key.sign(bytes), key.publicKey());
    if (row.failure.empty()) {
        ASSERT_TRUE(read) << read.error().description().toStdString();
        EXPECT_EQ(read->version, QStringLiteral("1.2.0"));
        EXPECT_EQ(read->build, 45);
        EXPECT_EQ(read->download, QUrl(QStringLiteral("https://downloads.example.org/glowmill-1.2.0.tar.gz")));
        EXPECT_EQ(read->size, 18234567);
        // The digest is kept as bytes and toHex() writes lower case, so the UpperCaseHash row also
        // compares equal to `hash`.
        EXPECT_EQ(read->sha256.toHex(), hash.toLatin1());
        return;
    }
    ASSERT_FALSE(read);
    // The row holds just the middle of the sentence: "no build number" expects "The update feed
    // couldn't be used: no build number."
    EXPECT_EQ(read.error().description().toStdString(), "The update feed couldn't be used: " + row.failure + ".");
}

// Adds the key or replaces its value. The lambda keeps only the pointer, so `key` must outlive it,
// as the string literals in the table do.
auto set(const char* key, QJsonValue value)
{
    return [key, value](QJsonObject& object) { object.insert(QLatin1String(key), value); };
}

auto drop(const char* key)
{
    return [key](QJsonObject& object) { object.remove(QLatin1String(key)); };
}

// Bad values are chosen to break one rule at a time. The 63-digit hash is valid hex but one short,
// while the 64 letters g have the right length but aren't hex; 45.5 is a number but not a whole
// one. A missing field and a malformed one give the same reason.
INSTANTIATE_TEST_SUITE_P(
    Manifests, ManifestFields,
    ::testing::Values(
        ManifestCase{"Good", [](QJsonObject&) {}, ""},
        ManifestCase{"UnknownKeysAreLeftAlone", set("notes", QStringLiteral("Faster lamps")), ""},
        ManifestCase{"UpperCaseHash", set("sha256", hash.toUpper()), ""},
        ManifestCase{"NoVersion", drop("version"), "no version"},
        ManifestCase{"VersionWithBlank", set("version", QStringLiteral("1.2 beta")), "no version"},
        ManifestCase{"NoBuild", drop("build"), "no build number"},
        ManifestCase{"BuildZero", set("build", 0), "no build number"},
        ManifestCase{"FractionalBuild", set("build", 45.5), "no build number"},
        ManifestCase{"BuildAsText", set("build", QStringLiteral("45")), "no build number"},
        ManifestCase{"DownloadWithUser", set("url", QStringLiteral("https://me@downloads.example.org/g.tar.gz")),
                     "the download address is not an https address"},
        ManifestCase{"DownloadMissing", drop("url"), "the download address is not an https address"},
        ManifestCase{"SizeZero", set("size", 0), "no download size within the limit"},
        ManifestCase{"SizeOverTheLimit", set("size", double(FeedManifest::maximumDownloadSize) + 1),
                     "no download size within the limit"},
        ManifestCase{"ShortHash", set("sha256", hash.left(63)), "no SHA-256 of the download"},
        ManifestCase{"HashNotHex", set("sha256", QString(64, QLatin1Char('g'))), "no SHA-256 of the download"}),
    [](const auto& info) { return info.param.name; });

TEST(FeedManifest, readsNothingOfAnUnsignedOrWronglySignedManifest)
{
    const SigningKey key;
    const SigningKey other;
    // Not even JSON: a reader that looked before checking would say so instead.
    const QByteArray bytes = "not json at all";
    // In turn: no signature, one of the right length that is all zeros, a real one by another key,
    // and one by the right key over bytes with a space added.
    for (const QByteArray& signature : {QByteArray(), QByteArray(64, '\0'), other.sign(bytes), key.sign(bytes + " ")}) {
        const Result<FeedManifest> read = FeedManifest::verified(bytes, signature, key.publicKey());
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().description(), QStringLiteral("The update feed's signature didn't check out."));
    }
    // The same bytes with a matching signature get as far as the JSON step, which shows that the
    // refusals above came from the signature alone.
    const Result<FeedManifest> signedJunk = FeedManifest::verified(bytes, key.sign(bytes), key.publicKey());
    ASSERT_FALSE(signedJunk);
    EXPECT_EQ(signedJunk.error().description(),
              QStringLiteral("The update feed couldn't be used: its description is not a JSON object."));
}

} // namespace
