// The update configuration: which feed addresses and keys make a build able to update.
#include "Updates/UpdateConfiguration.h"
#include "Updates/InformationDictionary.h"

#include <QUrl>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <string>

namespace {

// 32 bytes 0x00...0x1f in padded standard base64.
const QString goodKey = QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");
const QString goodFeed = QStringLiteral("https://updates.example.org/glowmill/feed.json");

QString base64OfSize(int bytes)
{
    QByteArray raw(bytes, '\x5a');
    return QString::fromLatin1(raw.toBase64());
}

struct ConfigurationCase {
    std::string name;
    QVariant feed; // invalid: the key is missing
    QVariant key;
    bool valid;
};

void PrintTo(const ConfigurationCase& row, std::ostream* out)
{
    *out << row.name;
}

class UpdateConfigurationTable : public ::testing::TestWithParam<ConfigurationCase> {};

TEST_P(UpdateConfigurationTable, acceptsOnlyAnHttpsFeedWithAPaddedThirtyTwoByteKey)
{
    const ConfigurationCase& row = GetParam();
    QVariantMap information{{QStringLiteral("Version"), QStringLiteral("1.0")}};
    if (row.feed.isValid())
        information.insert(QLatin1String(UpdateConfiguration::feedAddressKey), row.feed);
    if (row.key.isValid())
        information.insert(QLatin1String(UpdateConfiguration::publicKeyKey), row.key);

    const std::optional<UpdateConfiguration> read = UpdateConfiguration::read(information);
    ASSERT_EQ(read.has_value(), row.valid);
    if (read) {
        EXPECT_EQ(read->feed, QUrl(row.feed.toString()));
        EXPECT_EQ(read->publicKey.size(), 32);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, UpdateConfigurationTable,
    ::testing::Values(
        ConfigurationCase{"HttpsFeedAndKey", goodFeed, goodKey, true},
        ConfigurationCase{"PortAndQueryAreFine", QStringLiteral("https://127.0.0.1:8443/feed.json?channel=stable"),
                          goodKey, true},
        ConfigurationCase{"PlainHttp", QStringLiteral("http://updates.example.org/feed.json"), goodKey, false},
        ConfigurationCase{"UpperCaseHttps", QStringLiteral("HTTPS://updates.example.org/feed.json"), goodKey, false},
        ConfigurationCase{"MixedCaseHttps", QStringLiteral("Https://updates.example.org/feed.json"), goodKey, false},
        ConfigurationCase{"UserName", QStringLiteral("https://alice@updates.example.org/feed.json"), goodKey, false},
        ConfigurationCase{"UserAndPassword", QStringLiteral("https://alice:secret@updates.example.org/feed.json"),
                          goodKey, false},
        ConfigurationCase{"EmptyUserInformation", QStringLiteral("https://@updates.example.org/feed.json"), goodKey,
                          false},
        ConfigurationCase{"EmptyPasswordOnly", QStringLiteral("https://:@updates.example.org/feed.json"), goodKey,
                          false},
        ConfigurationCase{"NoHost", QStringLiteral("https:///feed.json"), goodKey, false},
        ConfigurationCase{"SchemeOnly", QStringLiteral("https://"), goodKey, false},
        ConfigurationCase{"LeadingBlank", QStringLiteral(" https://updates.example.org/feed.json"), goodKey, false},
        ConfigurationCase{"TrailingNewline", QStringLiteral("https://updates.example.org/feed.json\n"), goodKey, false},
        ConfigurationCase{"BlankInPath", QStringLiteral("https://updates.example.org/my feed.json"), goodKey, false},
        ConfigurationCase{"DevelopmentBuildEmptyFeed", QStringLiteral(""), goodKey, false},
        ConfigurationCase{"FeedMissing", QVariant(), goodKey, false},
        ConfigurationCase{"FeedNotAText", QVariant(QUrl(goodFeed)), goodKey, false},
        ConfigurationCase{"KeyOf31Bytes", goodFeed, base64OfSize(31), false},
        ConfigurationCase{"KeyOf33Bytes", goodFeed, base64OfSize(33), false},
        ConfigurationCase{"KeyWithNewline", goodFeed, goodKey.left(20) + QLatin1Char('\n') + goodKey.mid(20), false},
        ConfigurationCase{"KeyWithTrailingNewline", goodFeed, goodKey + QLatin1Char('\n'), false},
        ConfigurationCase{"UnpaddedKey", goodFeed, goodKey.chopped(1), false},
        ConfigurationCase{"UrlAlphabetKey", goodFeed, QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh-_"),
                          false},
        ConfigurationCase{"KeyWithBlank", goodFeed, QLatin1Char(' ') + goodKey, false},
        ConfigurationCase{"EmptyKey", goodFeed, QStringLiteral(""), false},
        ConfigurationCase{"KeyMissing", goodFeed, QVariant(), false},
        ConfigurationCase{"KeyAsBytes", goodFeed, QVariant(goodKey.toLatin1()), false}),
    [](const auto& info) { return info.param.name; });

TEST(UpdateConfiguration, aDevelopmentBuildCompilesInNoUsableFeed)
{
    EXPECT_FALSE(UpdateConfiguration::read(InformationDictionary::compiledIn()).has_value());
}

} // namespace
