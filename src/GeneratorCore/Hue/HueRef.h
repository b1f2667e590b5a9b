#pragma once

#include <QHashFunctions>
#include <QString>

// A reference from one Bridge resource to another.
struct HueRef {
    QString rid;   // id of the referenced resource
    QString rtype; // type of the referenced resource

    friend bool operator==(const HueRef&, const HueRef&) = default;
};

inline size_t qHash(const HueRef& ref, size_t seed = 0) noexcept
{
    return qHashMulti(seed, ref.rid, ref.rtype);
}
