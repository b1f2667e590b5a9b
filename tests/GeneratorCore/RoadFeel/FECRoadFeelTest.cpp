/*
 * Checks how a rattle level and a strength become the bytes of a road feel command. The level
 * picks a surface, level and strength give an intensity, both go into an eight-byte page, and the
 * page is wrapped into a frame with a header and a checksum. Each step is tested alone against
 * fixed values, then command() is compared with the steps chained by hand. The last test shows
 * which inputs end up as the same command.
 */
#include "GeneratorCore/RoadFeel/FECRoadFeel.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

FECRoadFeel::Frame frameBytes(std::initializer_list<std::uint8_t> values)
{
    // The frame has a fixed size and starts zeroed, so a shorter list leaves zeros at the end. A
    // list must not be longer than the frame, as the copy has no bound of its own.
    FECRoadFeel::Frame result{};
    std::copy(values.begin(), values.end(), result.begin());
    return result;
}

TEST(TacxRoadSurface, BuiltFromItsByteUpToNine)
{
    for (int value = 0; value <= 9; ++value)
        EXPECT_EQ(tacxRoadSurfaceFromByte(static_cast<std::uint8_t>(value)), static_cast<TacxRoadSurface>(value));
    // The loop above casts the same number on both sides and would still pass if two surfaces
    // swapped their values. These two lines tie names to numbers.
    EXPECT_EQ(tacxRoadSurfaceFromByte(3), TacxRoadSurface::cobblestonesHard);
    EXPECT_EQ(tacxRoadSurfaceFromByte(9), TacxRoadSurface::woodenBoards);
    // 10 is the first value past the last surface, 255 the largest a byte can hold.
    EXPECT_EQ(tacxRoadSurfaceFromByte(10), std::nullopt);
    EXPECT_EQ(tacxRoadSurfaceFromByte(255), std::nullopt);
}

TEST(FECRoadFeelSurface, EachLevelHasItsSurface)
{
    // The switch from warning to meltdown changes the surface as well as the intensity, so the two
    // stay different commands even at equal intensity.
    EXPECT_EQ(FECRoadFeel::surface(RattleLevel::off), TacxRoadSurface::none);
    EXPECT_EQ(FECRoadFeel::surface(RattleLevel::warning), TacxRoadSurface::cobblestonesSoft);
    EXPECT_EQ(FECRoadFeel::surface(RattleLevel::meltdown), TacxRoadSurface::cobblestonesHard);
}

struct IntensityCase {
    std::string name;
    RattleLevel level;
    double strength;
    int expected;
};

void PrintTo(const IntensityCase& c, std::ostream* os)
{
    *os << c.name << ": level " << int(c.level) << ", strength " << c.strength;
}

class FECRoadFeelIntensity : public testing::TestWithParam<IntensityCase> {};

TEST_P(FECRoadFeelIntensity, ScalesClampsAndRounds)
{
    EXPECT_EQ(int(FECRoadFeel::intensity(GetParam().level, GetParam().strength)), GetParam().expected);
}

// Full strength is 36 for warning and 60 for meltdown. Strength is capped at 1, multiplied by that
// maximum and rounded, and a result below 5 is raised to 5: meltdown at 0.05 gives 3, hence 5. The
// two half cases tell rounding away from zero from rounding to even: 36 * 0.625 = 22.5 gives 23,
// and 60 * 0.875 = 52.5 gives 53. A strength that is not finite gives 0, not the minimum of 5 or
// the maximum.
INSTANTIATE_TEST_SUITE_P(Table, FECRoadFeelIntensity,
                         testing::Values(IntensityCase{"WarningRoundsDown", RattleLevel::warning, 0.7, 25},
                                         IntensityCase{"MeltdownScalesToSixty", RattleLevel::meltdown, 0.7, 42},
                                         IntensityCase{"WarningFullStrength", RattleLevel::warning, 1.0, 36},
                                         IntensityCase{"MeltdownFullStrength", RattleLevel::meltdown, 1.0, 60},
                                         IntensityCase{"StrengthAboveOneIsClamped", RattleLevel::warning, 1.3, 36},
                                         IntensityCase{"MeltdownAboveOneIsClamped", RattleLevel::meltdown, 7.0, 60},
                                         IntensityCase{"WeakMeltdownRaisedToFive", RattleLevel::meltdown, 0.05, 5},
                                         IntensityCase{"ZeroStrengthStillFive", RattleLevel::warning, 0.0, 5},
                                         IntensityCase{"NegativeStrengthIsFive", RattleLevel::meltdown, -0.5, 5},
                                         IntensityCase{"WarningHalfRoundsAway", RattleLevel::warning, 0.625, 23},
                                         IntensityCase{"MeltdownHalfRoundsAway", RattleLevel::meltdown, 0.875, 53},
                                         IntensityCase{"OffIsZero", RattleLevel::off, 1.0, 0},
                                         IntensityCase{"OffWithNaNIsZero", RattleLevel::off, nan, 0},
                                         IntensityCase{"InfiniteStrengthIsZero", RattleLevel::meltdown, inf, 0},
                                         IntensityCase{"NegativeInfinityIsZero", RattleLevel::warning, -inf, 0},
                                         IntensityCase{"NaNStrengthIsZero", RattleLevel::meltdown, nan, 0}),
                         [](const testing::TestParamInfo<IntensityCase>& info) { return info.param.name; });

TEST(FECRoadFeelPage, CarriesSurfaceAndCappedIntensity)
{
    using Page = FECRoadFeel::Page;
    // Byte 5 carries the surface and byte 6 the intensity. Without a surface the intensity is
    // dropped, so 40 becomes 0; otherwise it is capped at 60, so 200 becomes 60.
    EXPECT_EQ(FECRoadFeel::page(TacxRoadSurface::gravel, 33), (Page{0xFC, 0, 0, 0, 0, 0x07, 33, 0}));
    EXPECT_EQ(FECRoadFeel::page(TacxRoadSurface::none, 40), (Page{0xFC, 0, 0, 0, 0, 0x00, 0, 0}));
    EXPECT_EQ(FECRoadFeel::page(TacxRoadSurface::cobblestonesHard, 200), (Page{0xFC, 0, 0, 0, 0, 0x03, 60, 0}));
    EXPECT_EQ(FECRoadFeel::page(TacxRoadSurface::woodenBoards, 60), (Page{0xFC, 0, 0, 0, 0, 0x09, 60, 0}));
}

TEST(FECRoadFeelFrame, WrapsAnEightBytePageWithHeaderAndChecksum)
{
    const std::array<std::uint8_t, 8> page{1, 2, 3, 4, 5, 6, 7, 8};
    // The last byte is the XOR of all bytes before it: the four header bytes give 0xE7, the page 1
    // to 8 gives 0x08, together 0xEF.
    EXPECT_EQ(FECRoadFeel::frame(page), frameBytes({0xA4, 0x09, 0x4F, 0x05, 1, 2, 3, 4, 5, 6, 7, 8, 0xEF}));

    const std::vector<std::uint8_t> seven(7, 0), nine(9, 0), empty;
    // A page one byte short, one byte long or empty gives no frame at all; nothing is padded or
    // cut.
    EXPECT_EQ(FECRoadFeel::frame(seven), std::nullopt);
    EXPECT_EQ(FECRoadFeel::frame(nine), std::nullopt);
    EXPECT_EQ(FECRoadFeel::frame(empty), std::nullopt);
}

TEST(FECRoadFeelCommand, FramesForEachLevel)
{
    // Worked through for meltdown: 60 is 0x3C, and the header and 0xFC give 0x1B, which XOR 0x03
    // XOR 0x3C is 0x24. For off both values are zero, so 0x1B itself is the checksum.
    EXPECT_EQ(FECRoadFeel::command(RattleLevel::meltdown, 1.0),
              frameBytes({0xA4, 0x09, 0x4F, 0x05, 0xFC, 0x00, 0x00, 0x00, 0x00, 0x03, 0x3C, 0x00, 0x24}));
    EXPECT_EQ(FECRoadFeel::command(RattleLevel::warning, 0.7),
              frameBytes({0xA4, 0x09, 0x4F, 0x05, 0xFC, 0x00, 0x00, 0x00, 0x00, 0x04, 0x19, 0x00, 0x06}));
    EXPECT_EQ(FECRoadFeel::command(RattleLevel::off, 0.9),
              frameBytes({0xA4, 0x09, 0x4F, 0x05, 0xFC, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1B}));
}

TEST(FECRoadFeelCommand, IsTheFrameOfThePageOfTheLevel)
{
    for (RattleLevel level : {RattleLevel::off, RattleLevel::warning, RattleLevel::meltdown}) {
        // The strengths include values outside 0 to 1 and non-finite ones, so command() has to
        // treat them just as intensity() does.
        for (double strength : {-1.0, 0.0, 0.01, 0.33, 0.5, 0.99, 1.0, 2.0, inf, nan}) {
            SCOPED_TRACE(testing::Message() << "level " << int(level) << ", strength " << strength);
            const auto page = FECRoadFeel::page(FECRoadFeel::surface(level), FECRoadFeel::intensity(level, strength));
            EXPECT_EQ(FECRoadFeel::command(level, strength), FECRoadFeel::frame(page));
        }
    }
}

// Commands compare by their frames: strengths that give one intensity byte are one command.
TEST(FECRoadFeelCommand, EqualExactlyWhenSurfaceAndIntensityAgree)
{
    EXPECT_EQ(FECRoadFeel::command(RattleLevel::off, 0.0), FECRoadFeel::command(RattleLevel::off, 0.9));
    EXPECT_EQ(FECRoadFeel::command(RattleLevel::warning, 0.70), FECRoadFeel::command(RattleLevel::warning, 0.701));
    EXPECT_EQ(FECRoadFeel::command(RattleLevel::meltdown, 0.0), FECRoadFeel::command(RattleLevel::meltdown, 0.05));
    EXPECT_NE(FECRoadFeel::command(RattleLevel::warning, 0.7), FECRoadFeel::command(RattleLevel::meltdown, 0.7));
    // 0.75 gives 27 where 0.7 gives 25: same surface, different intensity byte.
    EXPECT_NE(FECRoadFeel::command(RattleLevel::warning, 0.7), FECRoadFeel::command(RattleLevel::warning, 0.75));
}

} // namespace
