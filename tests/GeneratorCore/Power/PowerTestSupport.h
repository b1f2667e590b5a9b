/*
 * Gives power tests readable failure output for a PowerReading and a short way to write raw bytes.
 */
#pragma once

#include "GeneratorCore/Power/PowerReading.h"

#include <QByteArray>

#include <initializer_list>
#include <ostream>

inline void PrintTo(const PowerReading& reading, std::ostream* os)
{
    *os << reading.watts << " W";
    if (reading.cadence)
        *os << ", " << *reading.cadence << " rpm";
    else
        *os << ", no cadence";
}

/* Zero bytes are kept, and literals above 0x7F need no cast at the call. */
inline QByteArray bytes(std::initializer_list<unsigned char> values)
{
    QByteArray result;
    for (unsigned char value : values)
        result.append(static_cast<char>(value));
    return result;
}
