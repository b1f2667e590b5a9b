/*
 * Checks the JSON form of HueCredentials in both directions. The bytes from toJson must match
 * exactly and turn back into an equal value through fromJson, which passes over keys it doesn't
 * know but fails on broken, incomplete or wrongly typed text. The failures come from a table with
 * one bad text per row.
 */
#include "Connections/HueAPI/HueCredentials.h"

#include <gtest/gtest.h>

TEST(HueCredentials, StoredFormKeepsDeclarationOrderAndRoundTrips)
{
    const HueCredentials credentials{QStringLiteral("192.168.1.20"), QStringLiteral("00e41290957ce8b5"),
                                     QStringLiteral("key\"with/quote"),
                                     QStringLiteral("0123456789abcdef0123456789abcdef")};
    const QByteArray json = credentials.toJson();
    // Comparing bytes instead of parsed JSON pins the key order too, and shows that the quote is
    // escaped while the slash stays bare.
    EXPECT_EQ(json,
              QByteArray(R"({"host":"192.168.1.20","bridgeID":"001788fffe23bfc2",)"
                         R"("applicationKey":"key\"with/quote","clientKey":"0123456789abcdef0123456789abcdef"})"));
    const auto back = HueCredentials::fromJson(json);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, credentials);
}

struct BadCredentials {
    const char* name;
    const char* json;
    friend void PrintTo(const BadCredentials& c, std::ostream* os) { *os << c.name; }
};

class HueCredentialsRefuses : public testing::TestWithParam<BadCredentials> {};

TEST_P(HueCredentialsRefuses, TheWholeRead)
{
    const auto result = HueCredentials::fromJson(GetParam().json);
    ASSERT_FALSE(result.ok());
    EXPECT_FALSE(result.error().description().isEmpty());
}

// The last three rows keep the other three fields valid, so only the absent or wrongly typed one
// can cause the refusal.
INSTANTIATE_TEST_SUITE_P(
    Table, HueCredentialsRefuses,
    testing::Values(
        BadCredentials{"NotJson", "{"}, BadCredentials{"NotAnObject", "[1]"},
        BadCredentials{"MissingClientKey", R"({"host":"h","bridgeID":"b","applicationKey":"a"})"},
        BadCredentials{"NumberForText", R"({"host":"h","bridgeID":"b","applicationKey":"a","clientKey":5})"},
        BadCredentials{"NullForText", R"({"host":null,"bridgeID":"b","applicationKey":"a","clientKey":"c"})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HueCredentials, OtherKeysAreIgnored)
{
    const auto result =
        HueCredentials::fromJson(R"({"extra":1,"host":"h","bridgeID":"b","applicationKey":"a","clientKey":"c"})");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->host, QStringLiteral("h"));
}
