/*
 * Gathers compile-time macros into a map under the keys UpdateConfiguration::read looks up.
 */
#include "Updates/InformationDictionary.h"

#include "Updates/UpdateConfiguration.h"

QVariantMap InformationDictionary::compiledIn()
{
    // The build goes in as a 64-bit integer, the other three as texts.
    return {
        {QLatin1String(versionKey), QStringLiteral(GLOWMILL_VERSION)},
        {QLatin1String(buildKey), build()},
        {QLatin1String(UpdateConfiguration::feedAddressKey), QStringLiteral(GLOWMILL_UPDATE_FEED)},
        {QLatin1String(UpdateConfiguration::publicKeyKey), QStringLiteral(GLOWMILL_UPDATE_PUBLIC_KEY)},
    };
}

qint64 InformationDictionary::build()
{
    return GLOWMILL_BUILD_NUMBER;
}
