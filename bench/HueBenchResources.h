#pragma once

#include <QJsonObject>
#include <QLatin1Char>
#include <QString>

// Resource ids and references for the benchmarks' Bridge replies.
namespace HueBenchResources {

// An id shaped like a Bridge's, unique per kind and index.
inline QString uuid(int kind, int index)
{
    return QStringLiteral("%1-4e7c-4f5e-9b1a-%2")
        .arg(kind, 8, 16, QLatin1Char('0'))
        .arg(index, 12, 10, QLatin1Char('0'));
}

inline QJsonObject ref(const QString& rid, const char* rtype)
{
    return {{"rid", rid}, {"rtype", rtype}};
}

} // namespace HueBenchResources
