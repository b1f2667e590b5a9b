#include "Views/Setup/LampChoices.h"

#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Lamps that share a streaming channel join and leave the selection together, as the controller's
// toggle does: "a" and "b" share one, "c" and "d" another, "e" is alone.
struct ChannelGroups {
    QHash<QString, QStringList> groups{
        {QStringLiteral("a"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("b"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("c"), {QStringLiteral("c"), QStringLiteral("d")}},
        {QStringLiteral("d"), {QStringLiteral("c"), QStringLiteral("d")}},
        {QStringLiteral("e"), {QStringLiteral("e")}},
    };
    QSet<QString> selected;
    QStringList toggled;

    LampChoices::Contains contains()
    {
        // Both callbacks capture this, so the ChannelGroups must outlive them.
        return [this](const QString& id) { return selected.contains(id); };
    }
    LampChoices::Toggle toggle()
    {
        return [this](const QString& id) {
            toggled.append(id);
            // The direction is settled once, before the loop. Read again for each member, it would
            // flip as soon as the tapped lamp itself had changed, and split the group.
            const bool leave = selected.contains(id);
            for (const QString& member : groups.value(id)) {
                if (leave)
                    selected.remove(member);
                else
                    selected.insert(member);
            }
        };
    }
};

const QStringList allLamps{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                           QStringLiteral("e")};

} // namespace

TEST(LampChoices, SelectAllTogglesEachChannelGroupOnce)
{
    ChannelGroups lamps;
    LampChoices::selectAll(allLamps, lamps.contains(), lamps.toggle());
    // Toggling "a" also brings in "b", which is then passed over; "c" does the same for "d", and
    // "e" stands alone. A toggle for "b" would have taken "a" out again.
    EXPECT_EQ(lamps.toggled, (QStringList{"a", "c", "e"}));
    EXPECT_EQ(lamps.selected, QSet<QString>(allLamps.begin(), allLamps.end()));
}

TEST(LampChoices, SelectAllPassesOverWhatIsAlreadySelected)
{
    ChannelGroups lamps;
    lamps.selected = {QStringLiteral("c"), QStringLiteral("d")};
    LampChoices::selectAll(allLamps, lamps.contains(), lamps.toggle());
    EXPECT_EQ(lamps.toggled, (QStringList{"a", "e"}));

    lamps.toggled.clear();
    LampChoices::selectAll(allLamps, lamps.contains(), lamps.toggle());
    EXPECT_TRUE(lamps.toggled.isEmpty()) << "everything was selected already";
}

TEST(LampChoices, ClearWorksFromACopyAndSkipsLampsAGroupAlreadyTookAway)
{
    ChannelGroups lamps;
    lamps.selected = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("e")};
    // The copy is taken before the first toggle, which also removes "b" from the live selection.
    LampChoices::clear({QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("e")}, lamps.contains(),
                       lamps.toggle());
    // "b" takes "a" with it, so toggling "a" next would select both again.
    EXPECT_EQ(lamps.toggled, (QStringList{"b", "e"}));
    EXPECT_TRUE(lamps.selected.isEmpty());
}

TEST(LampChoices, AChosenRoomIsKeptOnlyWhileItIsStillOffered)
{
    const QStringList rooms{QStringLiteral("living"), QStringLiteral("study")};
    EXPECT_EQ(LampChoices::keptRoomChoice(QStringLiteral("study"), rooms), "study");
    EXPECT_EQ(LampChoices::keptRoomChoice(QStringLiteral("attic"), rooms), QString());
    EXPECT_EQ(LampChoices::keptRoomChoice(QString(), rooms), QString());
    EXPECT_EQ(LampChoices::keptRoomChoice(QStringLiteral("study"), {}), QString());
}
