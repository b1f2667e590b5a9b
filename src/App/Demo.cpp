/*
 * Builds a fixed inventory and parses the text that drives a demo run. A lamp count, from text or
 * the environment, is clamped and decides how many lights go into the studio room and its
 * Entertainment area. The resources are written as JSON and then decoded like a reply, so the
 * result is an ordinary HueInventory. Separately, a launch script is cut into timed steps, and the
 * text of a step can be turned into a Command. No state is kept between calls.
 */
#include "App/Demo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace {

// Indexed by lamp number. resources() builds two lamps more than the area holds, so there must be
// at least maximumLamps + 2 names: with 10 in the area the last index read is 11.
const char* const lampNames[] = {
    "Floor lamp", "Desk glow", "Lightstrip", "Reading lamp", "Pendant", "Spot 1",
    "Spot 2",     "Spot 3",    "Shelf",      "Hallway",      "Kitchen", "Porch",
};

// An optional "+" or "-" and decimal digits, nothing else, within the signed 64-bit range.
std::optional<qint64> decimalInteger(const QString& text)
{
    qsizetype index = 0;
    bool negative = false;
    if (index < text.size() && (text[index] == QLatin1Char('+') || text[index] == QLatin1Char('-'))) {
        negative = text[index] == QLatin1Char('-');
        ++index;
    }
    if (index == text.size())
        return std::nullopt;
    // The negative side reaches one further: 2^63 against 2^63 - 1, so -9223372036854775808 is
    // accepted and +9223372036854775808 is not.
    const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    quint64 magnitude = 0;
    for (; index < text.size(); ++index) {
        const char16_t unit = text[index].unicode();
        if (unit < u'0' || unit > u'9')
            return std::nullopt;
        const quint64 digit = unit - u'0';
        // Tested before multiplying, so magnitude can't pass the limit. For a positive number at
        // 922337203685477580, a next digit 7 gives (limit - 7) / 10 = 922337203685477580 and goes
        // in, while 8 gives 922337203685477579 and is refused.
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    // Negated while still unsigned, since 2^63 has no positive qint64; the wrapped value converts
    // to the smallest one.
    return negative ? static_cast<qint64>(-magnitude) : static_cast<qint64>(magnitude);
}

// A number in the C form ("12", "-0.5", "1e3", ".5"), with nothing around it. Independent of the
// user's locale, which would read "1,5" as a number and "1.5" as none.
std::optional<double> number(const QString& text)
{
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    for (const QChar unit : text) {
        // Narrowing a larger unit to char could turn it into a digit: U+0131 would become 0x31,
        // which is '1'.
        if (unit.unicode() >= 0x80)
            return std::nullopt;
        bytes.push_back(static_cast<char>(unit.unicode()));
    }
    const char* first = bytes.data();
    const char* last = first + bytes.size();
    // from_chars takes a "-" but not a "+".
    if (first != last && *first == '+' && (last - first == 1 || first[1] != '-'))
        ++first;
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // A value out of double's range, such as 1e999, is an error, and so is trailing text, as in
    // "12W". "inf" and "nan" do parse, which is why the callers test isfinite.
    if (error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

QJsonObject reference(const QString& rid, const char* rtype)
{
    return {{QStringLiteral("rid"), rid}, {QStringLiteral("rtype"), QLatin1String(rtype)}};
}

QString numbered(const char* prefix, int i)
{
    return QLatin1String(prefix) + QString::number(i);
}

// Expects a count already clamped, as inventory() passes it. Ids tie the parts together: lamp-i
// and ent-i share the owner device-i, rooms list devices, and a channel names ent-i. A changed
// prefix must change wherever it is built, lampIDs() included.
QJsonArray resources(int lamps)
{
    // The two extra lamps belong to the living room, outside the area: with 3 lamps, lamp-3 and
    // lamp-4.
    const int total = lamps + 2;
    QJsonArray list;
    for (int i = 0; i < total; ++i) {
        list.append(QJsonObject{
            {QStringLiteral("id"), numbered("lamp-", i)},
            {QStringLiteral("type"), QStringLiteral("light")},
            {QStringLiteral("metadata"),
             QJsonObject{{QStringLiteral("name"), QLatin1String(lampNames[i])},
                         {QStringLiteral("archetype"),
                          i == 2 ? QStringLiteral("hue_lightstrip") : QStringLiteral("floor_shade")}}},
            {QStringLiteral("owner"), reference(numbered("device-", i), "device")},
            {QStringLiteral("on"), QJsonObject{{QStringLiteral("on"), true}}},
            {QStringLiteral("dimming"), QJsonObject{{QStringLiteral("brightness"), 65}}},
            {QStringLiteral("color"), QJsonObject{{QStringLiteral("xy"), QJsonObject{{QStringLiteral("x"), 0.45},
                                                                                     {QStringLiteral("y"), 0.41}}}}},
        });
        list.append(QJsonObject{
            {QStringLiteral("id"), numbered("ent-", i)},
            {QStringLiteral("type"), QStringLiteral("entertainment")},
            {QStringLiteral("owner"), reference(numbered("device-", i), "device")},
            {QStringLiteral("renderer"), true},
        });
    }

    QJsonArray studio;
    for (int i = 0; i < lamps; ++i)
        studio.append(reference(numbered("device-", i), "device"));
    list.append(QJsonObject{
        {QStringLiteral("id"), QStringLiteral("room-studio")},
        {QStringLiteral("type"), QStringLiteral("room")},
        {QStringLiteral("metadata"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Studio")},
                                                 {QStringLiteral("archetype"), QStringLiteral("office")}}},
        {QStringLiteral("children"), studio},
    });
    list.append(QJsonObject{
        {QStringLiteral("id"), QStringLiteral("room-living")},
        {QStringLiteral("type"), QStringLiteral("room")},
        {QStringLiteral("metadata"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Living room")},
                                                 {QStringLiteral("archetype"), QStringLiteral("living_room")}}},
        {QStringLiteral("children"), QJsonArray{reference(numbered("device-", lamps), "device"),
                                                reference(numbered("device-", lamps + 1), "device")}},
    });

    QJsonArray channels;
    for (int i = 0; i < lamps; ++i) {
        // Channel numbers follow the lamp numbers from 0. With three lamps x runs -1, 0, 1, which
        // spreads the default area evenly about the middle.
        channels.append(QJsonObject{
            {QStringLiteral("channel_id"), i},
            {QStringLiteral("position"),
             QJsonObject{{QStringLiteral("x"), double(i - 1)}, {QStringLiteral("y"), 0.0}, {QStringLiteral("z"), 0.0}}},
            {QStringLiteral("members"),
             QJsonArray{QJsonObject{{QStringLiteral("service"), reference(numbered("ent-", i), "entertainment")},
                                    {QStringLiteral("index"), 0}}}},
        });
    }
    list.append(QJsonObject{
        {QStringLiteral("id"), QLatin1String(Demo::areaID)},
        {QStringLiteral("type"), QStringLiteral("entertainment_configuration")},
        {QStringLiteral("metadata"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Studio lights")}}},
        {QStringLiteral("status"), QStringLiteral("inactive")},
        {QStringLiteral("channels"), channels},
    });
    return list;
}

} // namespace

int Demo::areaLamps(const QString& value)
{
    const std::optional<qint64> count = decimalInteger(value);
    if (!count)
        return defaultLamps;
    // Clamped as 64 bits before narrowing, so a huge value can't wrap in int. "0" gives 1 and "25"
    // gives 10, but a number past 64 bits has already failed to parse and gives the default.
    return static_cast<int>(std::clamp<qint64>(*count, minimumLamps, maximumLamps));
}

int Demo::areaLamps(const QProcessEnvironment& environment)
{
    return areaLamps(environment.value(QLatin1String(lampsVariable)));
}

QSet<QString> Demo::lampIDs(int lamps)
{
    QSet<QString> ids;
    // Uses the clamp of inventory(), so the same argument gives ids that match its area lamps.
    for (int i = 0; i < std::clamp(lamps, minimumLamps, maximumLamps); ++i)
        ids.insert(numbered("lamp-", i));
    return ids;
}

HueInventory Demo::inventory(int lamps)
{
    const int count = std::clamp(lamps, minimumLamps, maximumLamps);
    const QByteArray reply =
        QJsonDocument(QJsonObject{{QStringLiteral("errors"), QJsonArray()}, {QStringLiteral("data"), resources(count)}})
            .toJson(QJsonDocument::Compact);
    HueReadResult<HueInventory::Decoded> decoded = HueInventory::decode(reply);
    // Fixed data: a failure here is a fault of this file, not of any input.
    if (!decoded || !decoded->skipped.isEmpty() || !decoded->errors.isEmpty())
        qFatal("The demo inventory does not decode");
    return std::move(decoded).value().inventory;
}

QList<Demo::Step> Demo::script(const QString& text)
{
    QList<Step> steps;
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Splits at the first colon, so a later one stays in the command: "5:a:b" is 5 and "a:b".
        const qsizetype colon = piece.indexOf(QLatin1Char(':'));
        if (colon <= 0 || colon == piece.size() - 1)
            continue;
        const std::optional<double> delay = number(piece.left(colon));
        // An infinite wait never runs and a NaN one has no meaning: neither is a step.
        if (!delay || !std::isfinite(*delay))
            continue;
        // A negative delay is finite, so it is kept. Spaces aren't trimmed: "8: pause" keeps the
        // space and command() won't know it, while " 8:pause" has no readable time and is dropped.
        steps.append(Step{*delay, piece.mid(colon + 1)});
    }
    return steps;
}

Demo::Command Demo::command(const QString& text)
{
    using Kind = Command::Kind;
    static const std::pair<const char*, Kind> named[] = {
        {"start", Kind::start}, {"pause", Kind::pause},         {"stop", Kind::stop},     {"again", Kind::again},
        {"free", Kind::free},   {"challenge", Kind::challenge}, {"rattle", Kind::rattle}, {"setup", Kind::setup},
        {"bike", Kind::bike},   {"bridge", Kind::bridge},       {"lamps", Kind::lamps},
    };
    for (const auto& [name, kind] : named) {
        if (text == QLatin1String(name))
            return Command{kind, 0};
    }
    const std::optional<double> watts = number(text);
    if (!watts || !std::isfinite(*watts))
        return {};
    // The pedal has no negative power; max keeps -0 and negatives at 0.
    return Command{Kind::watts, std::max(0.0, *watts)};
}
