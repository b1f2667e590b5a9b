#include "GeneratorCore/Hue/HueResource.h"

QString HueResource::name() const
{
    if (metadata && metadata->name)
        return *metadata->name;
    return QStringLiteral("Unnamed ") + QString(type).replace(QLatin1Char('_'), QLatin1Char(' '));
}
