/*
 * Pins the text forms of the generator's modes and conditions: each listed value turns into a
 * fixed text, and that exact text turns back into the same value. The arrays of all values drive
 * the loops, so their size and order are checked as well.
 */
#include "GeneratorCore/Generator/GeneratorMode.h"
#include "GeneratorCore/Generator/GeneratorCondition.h"

#include <gtest/gtest.h>

TEST(GeneratorMode, TextsAndTitlesInDeclarationOrder)
{
    ASSERT_EQ(allGeneratorModes.size(), 2u);
    EXPECT_EQ(allGeneratorModes[0], GeneratorMode::free);
    EXPECT_EQ(allGeneratorModes[1], GeneratorMode::challenge);
    EXPECT_EQ(generatorModeText(GeneratorMode::free), QStringLiteral("free"));
    EXPECT_EQ(generatorModeText(GeneratorMode::challenge), QStringLiteral("challenge"));
    EXPECT_EQ(generatorModeTitle(GeneratorMode::free), QStringLiteral("Free ride"));
    EXPECT_EQ(generatorModeTitle(GeneratorMode::challenge), QStringLiteral("Don't blow it"));
}

TEST(GeneratorMode, BuiltOnlyFromItsExactText)
{
    for (const GeneratorMode mode : allGeneratorModes)
        EXPECT_EQ(generatorModeFromText(generatorModeText(mode)), mode);
    // Near misses must not match: another case, a trailing space, the display title in place of
    // the text, and a number.
    for (const char* text : {"", "Free", "challenge ", "Free ride", "0"})
        EXPECT_EQ(generatorModeFromText(QString::fromLatin1(text)), std::nullopt) << text;
}

TEST(GeneratorCondition, TextIsTheCaseNameAndReadsBack)
{
    const char* names[] = {"idle", "underpowered", "steady", "overload", "blowing", "blown", "complete"};
    // Has to be an ASSERT, since the loop indexes allGeneratorConditions by the length of names
    // and would run past a shorter list.
    ASSERT_EQ(allGeneratorConditions.size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(generatorConditionText(allGeneratorConditions[i]), QString::fromLatin1(names[i]));
        EXPECT_EQ(generatorConditionFromText(QString::fromLatin1(names[i])), allGeneratorConditions[i]);
    }
    EXPECT_EQ(generatorConditionFromText(u"Idle"), std::nullopt);
    EXPECT_EQ(generatorConditionFromText(u""), std::nullopt);
}
