/*
 * Hands out two fixed links, each built once on its first call.
 */
#include "Views/Product.h"

QUrl Product::website()
{
    static const QUrl url(QStringLiteral("https://tallowby.com"));
    return url;
}

QUrl Product::support()
{
    static const QUrl url(QStringLiteral("mailto:support@tallowby.com?subject=Glowmill"));
    return url;
}
