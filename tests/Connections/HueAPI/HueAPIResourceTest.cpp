// The inventory and the Entertainment area operations against the loopback Bridge.
#include "HueAPITestSupport.h"

#include "GeneratorCore/Hue/LightSnapshot.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Answer = FakeHueBridge::Answer;

const QString areaID = QStringLiteral("1a2b3c4d-5e6f-4a8b-9c0d-e1f2a3b4c5d6");
// Spells out areaID again, because routes take bytes and the API takes a QString. Change both
// together, or the lookups will miss their route.
const QByteArray areaPath = "/clip/v2/resource/entertainment_configuration/1a2b3c4d-5e6f-4a8b-9c0d-e1f2a3b4c5d6";

TEST_F(HueAPIBridgeTest, ReadsTheInventoryAndSkipsWhatItCannotRead)
{
    bridge->routeTypicalBridge();
    auto api = client();
    ASSERT_TRUE(api);
    const auto inventory = awaitTask(api->inventory());
    ASSERT_TRUE(inventory);
    ASSERT_TRUE(inventory->ok()) << text(inventory->error());
    EXPECT_EQ(inventory->value().resources.size(), 5); // the lamp without an id is skipped
    ASSERT_EQ(inventory->value().lights().size(), 1);
    EXPECT_EQ(inventory->value().lights().first().name(), "Reading lamp");
    // The area's lamps are worked out from the inventory already in hand; the next check confirms
    // that a single request was enough.
    EXPECT_EQ(inventory->value().lightIDs(areaID), QSet<QString>{"3f2e1d0c-9b8a-4765-8432-10fedcba9876"});
    ASSERT_EQ(bridge->requests().size(), 1);
    EXPECT_EQ(bridge->requests().first().header("hue-application-key"), FakeHueBridge::applicationKey);
}

TEST_F(HueAPIBridgeTest, InventoryFailures)
{
    // A list of answers is served in order, one for each request, so the two calls below meet the
    // unreadable reply first and the refusal second.
    bridge->route("GET", "/clip/v2/resource",
                  {Answer::json(R"({"data":{}})"),
                   Answer::json(R"({"data":[],"errors":[{"description":"a"},{"description":"b"}]})")});
    auto api = client();
    ASSERT_TRUE(api);
    const auto unreadable = awaitTask(api->inventory());
    ASSERT_TRUE(unreadable);
    ASSERT_FALSE(unreadable->ok());
    EXPECT_EQ(text(unreadable->error()),
              "The Bridge sent a device list this app can't read (unexpected type at data).");
    // The reply has status 200, so the errors in its body decide the outcome, joined without a
    // prefix just as in an update.
    const auto refused = awaitTask(api->inventory());
    ASSERT_TRUE(refused);
    ASSERT_FALSE(refused->ok());
    EXPECT_EQ(text(refused->error()), "a \u00B7 b");
}

TEST_F(HueAPIBridgeTest, LooksUpOneArea)
{
    // Four answers for the four lookups below, in the same order. Adding or moving a lookup means
    // changing this list too.
    bridge->route("GET", areaPath,
                  {Answer::fixture("resource.json"), Answer::json(R"({"data":[],"errors":[]})"),
                   Answer::json(R"({"data":5})"), Answer::json(R"({"data":[],"errors":[{"description":"gone"}]})")});
    auto api = client();
    ASSERT_TRUE(api);

    const auto found = awaitTask(api->entertainmentArea(areaID));
    ASSERT_TRUE(found && found->ok());
    // ok() says the lookup worked, and the optional inside says whether the area exists. Both have
    // to be checked before reading the area.
    ASSERT_TRUE(found->value());
    EXPECT_EQ(found->value()->id, areaID);
    EXPECT_EQ(found->value()->status, "inactive");

    const auto absent = awaitTask(api->entertainmentArea(areaID));
    ASSERT_TRUE(absent && absent->ok()) << "an area the Bridge does not list is absent, not a failure";
    EXPECT_EQ(absent->value(), std::nullopt);

    const auto unreadable = awaitTask(api->entertainmentArea(areaID));
    ASSERT_TRUE(unreadable);
    ASSERT_FALSE(unreadable->ok());
    EXPECT_EQ(text(unreadable->error()), "unexpected type at data"); // no wrapping text here

    // Here data is the same empty list as in the absent case. The filled errors list is what turns
    // it from "no such area" into a failure.
    const auto refused = awaitTask(api->entertainmentArea(areaID));
    ASSERT_TRUE(refused);
    ASSERT_FALSE(refused->ok());
    EXPECT_EQ(text(refused->error()), "gone");
}

TEST_F(HueAPIBridgeTest, AnAreaIsMatchedByItsExactID)
{
    // The wildcard is needed because the path is built from the upper-case ID, which areaPath
    // would not match.
    bridge->route("GET", "/clip/v2/resource/entertainment_configuration/*", Answer::fixture("resource.json"));
    auto api = client();
    ASSERT_TRUE(api);
    const auto found = awaitTask(api->entertainmentArea(areaID.toUpper()));
    ASSERT_TRUE(found && found->ok());
    // The fixture is the one in which the lower-case ID was found above, so letter case is the
    // sole difference. The ID in the reply is compared exactly, and a mismatch counts as absent,
    // not as an error.
    EXPECT_EQ(found->value(), std::nullopt);
}

// The round trip a session makes with a lamp: read it, and later put its state back.
TEST_F(HueAPIBridgeTest, RestoresALampFromItsSnapshot)
{
    bridge->routeTypicalBridge();
    // Accepts any lamp, so a restore sent to the wrong one would still succeed here; the exact
    // path is checked further down.
    bridge->route("PUT", "/clip/v2/resource/light/*", Answer::json(R"({"data":[],"errors":[]})"));
    auto api = client();
    ASSERT_TRUE(api);
    const auto inventory = awaitTask(api->inventory());
    ASSERT_TRUE(inventory && inventory->ok());
    const LightSnapshot snapshot = LightSnapshot::fromLight(inventory->value().lights().first());

    // Building a path can fail, so the result is tested before its value is used.
    const auto path = HueAPI::resourcePath("light", snapshot.id);
    ASSERT_TRUE(path);
    const auto restored = awaitTask(api->update(path.value(), snapshot.restoration()));
    ASSERT_TRUE(restored && restored->ok());
    // Filtered by method and path, which keeps the earlier inventory request out of the count.
    const auto puts = bridge->requests("PUT", "/clip/v2/resource/light/3f2e1d0c-9b8a-4765-8432-10fedcba9876");
    ASSERT_EQ(puts.size(), 1);
    // What goes on the wire must be the snapshot's own restoration, with nothing added or lost by
    // update().
    EXPECT_EQ(QJsonDocument::fromJson(puts.first().body).object(), snapshot.restoration());
}

struct CreateCase {
    std::string name;
    QByteArray reply;
    // Present means the creation must succeed with this ID. Absent means it must fail, and then
    // the two fields below apply.
    std::optional<QString> id; // or the failure text below
    // Left empty where just the kind of failure matters, as for replies that can't be decoded.
    std::string failure;
    AppError::Kind kind = AppError::Kind::message;
};

void PrintTo(const CreateCase& row, std::ostream* out)
{
    *out << row.name;
}

class AreaCreation : public HueAPIBridgeTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(AreaCreation, YieldsTheNewAreasIDOrWhyNot)
{
    bridge->route("POST", "/clip/v2/resource/entertainment_configuration", Answer::json(GetParam().reply));
    auto api = client();
    ASSERT_TRUE(api);
    const QList<HueEntertainmentArea::Member> members{
        {"7a6b5c4d-3e2f-4a1b-9c8d-7e6f5a4b3c2d", "3f2e1d0c-9b8a-4765-8432-10fedcba9876", false}};
    const auto created = awaitTask(api->createEntertainmentArea("Glowmill", members));
    ASSERT_TRUE(created);
    ASSERT_EQ(bridge->requests().size(), 1);
    // Checked ahead of the outcome, so the body sent is verified for the failing rows as well.
    EXPECT_EQ(QJsonDocument::fromJson(bridge->requests().first().body).object(),
              HueEntertainmentArea::creationBody("Glowmill", members));
    if (GetParam().id) {
        ASSERT_TRUE(created->ok()) << text(created->error());
        EXPECT_EQ(created->value(), *GetParam().id);
        return;
    }
    ASSERT_FALSE(created->ok());
    EXPECT_EQ(created->error().kind(), GetParam().kind);
    if (!GetParam().failure.empty()) {
        EXPECT_EQ(text(created->error()), GetParam().failure);
    }
}

// Errors are judged before data: a valid reference next to "too many lamps" is still a refusal.
// Two blank descriptions refuse as well, with a general text because there are no words to show.
// In contrast to an update, a missing or null errors list is accepted here, so {} goes on to the
// data and fails there as not confirmed. A reference without a rid is a decoding failure instead,
// hence the platform kind.
INSTANTIATE_TEST_SUITE_P(
    Replies, AreaCreation,
    ::testing::Values(
        CreateCase{
            "TwoReferencesGiveTheFirst",
            R"({"data":[{"rid":"first","rtype":"entertainment_configuration"},{"rid":"second","rtype":"x"}],"errors":[]})",
            QStringLiteral("first"),
            {}},
        CreateCase{"NothingConfirmed",
                   R"({"data":[],"errors":[]})",
                   {},
                   "The Bridge didn't confirm the new Entertainment area."},
        CreateCase{"NoKeysAtAll", R"({})", {}, "The Bridge didn't confirm the new Entertainment area."},
        CreateCase{"NullListsCountAsAbsent",
                   R"({"data":null,"errors":null})",
                   {},
                   "The Bridge didn't confirm the new Entertainment area."},
        CreateCase{"ErrorsWinOverData",
                   R"({"data":[{"rid":"x","rtype":"y"}],"errors":[{"description":"too many lamps"}]})",
                   {},
                   "too many lamps"},
        CreateCase{"BlankErrorsStillRefuse",
                   R"({"data":[{"rid":"x","rtype":"y"}],"errors":[{"description":""},{"description":" "}]})",
                   {},
                   "The Hue Bridge refused the request."},
        CreateCase{"ReferenceWithoutRid",
                   R"({"data":[{"rtype":"entertainment_configuration"}]})",
                   {},
                   "",
                   AppError::Kind::platform},
        CreateCase{"NotJSON", "created", {}, "", AppError::Kind::platform}),
    [](const auto& info) { return info.param.name; });

} // namespace
