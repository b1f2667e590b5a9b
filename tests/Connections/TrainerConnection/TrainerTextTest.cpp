/*
 * Checks how raw text from a trainer is cleaned before it is used. Names lose control and
 * direction characters and surplus spaces, firmware bytes are decoded as UTF-8, and addresses pass
 * in one colon-separated form alone. Text that cannot be used comes back as an absent optional,
 * but empty firmware bytes give an empty text.
 */
#include "Connections/TrainerConnection/TrainerText.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct NameCase {
    const char* name;
    QString advertised;
    // Absent when cleaning leaves no character to show.
    std::optional<QString> shown;
};

void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << c.name;
}

class DisplayName : public ::testing::TestWithParam<NameCase> {};

TEST_P(DisplayName, IsFitToShow)
{
    EXPECT_EQ(TrainerText::displayName(GetParam().advertised), GetParam().shown);
}

// The cut is at 64 UTF-16 units. In the surrogate case 63 letters plus a two-unit emoji make 65;
// cutting at 64 would leave half a pair, so 63 remain.
INSTANTIATE_TEST_SUITE_P(
    Names, DisplayName,
    ::testing::Values(NameCase{"PlainNameStays", "Tacx NEO 2T 1234", "Tacx NEO 2T 1234"},
                      NameCase{"ControlCharactersGo", QStringLiteral("KICKR\r\n\x1b[2J\x07"), "KICKR[2J"},
                      NameCase{"NulPaddingGoes", QString::fromLatin1("KICKR\0\0\0", 8), "KICKR"},
                      NameCase{"DirectionOverridesGo", QStringLiteral("\u202Eevil\u202C name"), "evil name"},
                      NameCase{"SpacesAreTidied", "  Wahoo   KICKR  ", "Wahoo KICKR"},
                      NameCase{"OnlyControlsIsNoName", QStringLiteral("\x01\x02 \n"), std::nullopt},
                      NameCase{"EmptyIsNoName", "", std::nullopt},
                      NameCase{"LongNameIsCut", QString(100, 'a'), QString(64, 'a')},
                      NameCase{"CutNeverSplitsASurrogatePair", QString(63, 'a') + QStringLiteral("\U0001F6B2"),
                               QString(63, 'a')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Firmware, TrailingNulBytesAreDroppedAndBadUtf8IsAbsent)
{
    // The explicit length 8 keeps the three NULs in the array.
    EXPECT_EQ(TrainerText::firmware(QByteArray("4.2.1\0\0\0", 8)), "4.2.1");
    EXPECT_EQ(TrainerText::firmware(QByteArray("v\xc3\xa9", 3)), QStringLiteral("v\u00e9"));
    EXPECT_EQ(TrainerText::firmware(QByteArray()), "");
    // Shown to the player: control and direction characters are blanked, the length kept.
    EXPECT_EQ(TrainerText::firmware(QByteArray("4.2\n\x1b[2J\xe2\x80\xae"
                                               "1")),
              "4.2  [2J 1");
    EXPECT_FALSE(TrainerText::firmware(QByteArray("\xff\xfe", 2)));
}

TEST(BluetoothAddress, OnlySixPairsOfHexDigitsCount)
{
    // Lower-case digits are accepted and returned in upper case.
    EXPECT_EQ(TrainerText::bluetoothAddress("f1:22:33:44:55:6a"), "F1:22:33:44:55:6A");
    // The all-zero address is refused despite its correct form, and a leading space is not
    // trimmed.
    for (const char* bad : {"", "F1:22:33:44:55", "F1:22:33:44:55:66:77", "F1-22-33-44-55-66", "G1:22:33:44:55:66",
                            "00:00:00:00:00:00", "4F2A1C9E-8B1D-4C1A-9E8F-1234567890AB", " F1:22:33:44:55:66"})
        EXPECT_FALSE(TrainerText::bluetoothAddress(bad)) << bad;
}

} // namespace
