#pragma once

#include <QString>
#include <QStringList>

// Why a Bridge reply, or one value in it, could not be read, and where.
struct HueReadFailure {
    enum class Kind {
        unexpectedType, // a value of the wrong JSON kind
        null,           // JSON null where a value is required
        missingKey,     // a required key is missing from the object at path
        corruptData,    // not JSON at all, or a number that does not fit its field
        other,          // described by message alone
    };

    Kind kind = Kind::other;
    QStringList path; // keys from the top level down, list positions as "Index N"; empty for the top level
    QString key;      // the missing key, for missingKey
    QString message;  // for other

    friend bool operator==(const HueReadFailure&, const HueReadFailure&) = default;

    // The same failure seen from an enclosing value: prefix goes in front of the path.
    HueReadFailure under(const QStringList& prefix) const;
};
