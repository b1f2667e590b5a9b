#pragma once

#include <QVariantMap>

// The program's information dictionary as it was compiled in: the version and build, and the update
// feed's address and public key (empty in a development build).
namespace InformationDictionary {

inline constexpr const char* versionKey = "Version";
inline constexpr const char* buildKey = "Build";

QVariantMap compiledIn();
qint64 build();

} // namespace InformationDictionary
