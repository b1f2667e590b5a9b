/*
 * Builds the JSON body that asks for a new area. The lamps are cut to the limit first, because the
 * angle between neighbours depends on how many are kept. They then go around the circle in list
 * order, each as a service location, and the shortened name is added beside them.
 */
#include "GeneratorCore/Hue/HueEntertainmentArea.h"

#include <QJsonArray>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double radius = 0.8;
constexpr double gradientSpread = 0.15; // radians either side of a gradient strip's place

// The first `limit` user-perceived characters: an emoji or a letter with its accents stays whole.
QString firstCharacters(const QString& text, int limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int count = 0; count < limit; ++count) {
        const qsizetype next = finder.toNextBoundary();
        // No boundary is left, so the text has fewer characters than the limit and is returned
        // whole.
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

// To two decimals, halves away from zero.
double coordinate(double unit)
{
    // Adding 0.0 turns a negative zero into plain zero: the cosine of 3π/2 comes out slightly
    // below zero and rounds to -0.
    return std::round(radius * unit * 100) / 100 + 0.0;
}

QJsonObject position(double angle)
{
    return {{QStringLiteral("x"), coordinate(std::cos(angle))},
            {QStringLiteral("y"), coordinate(std::sin(angle))},
            {QStringLiteral("z"), 0.0}};
}

} // namespace

QJsonObject HueEntertainmentArea::creationBody(const QString& name, std::span<const Member> members)
{
    const auto kept = members.first(std::min<std::size_t>(members.size(), maximumLamps));
    QJsonArray serviceLocations;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const Member& member = kept[i];
        // Four lamps stand at 0, π/2, π and 3π/2; an empty list never reaches this division.
        const double angle = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(kept.size());
        // A gradient strip at angle 0 gets the points (0.79, -0.12) and (0.79, 0.12), a plain lamp
        // (0.8, 0).
        const QJsonArray positions =
            member.gradient ? QJsonArray{position(angle - gradientSpread), position(angle + gradientSpread)}
                            : QJsonArray{position(angle)};
        serviceLocations.append(QJsonObject{
            {QStringLiteral("service"), QJsonObject{{QStringLiteral("rid"), member.service},
                                                    {QStringLiteral("rtype"), QStringLiteral("entertainment")}}},
            {QStringLiteral("positions"), positions},
        });
    }
    return {
        {QStringLiteral("type"), QStringLiteral("entertainment_configuration")},
        {QStringLiteral("metadata"), QJsonObject{{QStringLiteral("name"), firstCharacters(name, maximumNameLength)}}},
        {QStringLiteral("configuration_type"), QStringLiteral("3dspace")},
        {QStringLiteral("locations"), QJsonObject{{QStringLiteral("service_locations"), serviceLocations}}},
    };
}
