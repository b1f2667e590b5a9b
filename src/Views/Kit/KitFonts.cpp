#include "Views/Kit/KitFonts.h"

#include <QFontDatabase>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(fontLog, "com.tallowby.glowmill.views")

// `resource` ends in "-<style>.<extension>". A system copy of the same face, or an earlier load, is used
// as it is.
void addFont(const QString& family, const QString& resource)
{
    const QString style = resource.section(QLatin1Char('-'), -1).section(QLatin1Char('.'), 0, 0);
    if (QFontDatabase::styles(family).contains(style))
        return;
    if (QFontDatabase::addApplicationFont(resource) < 0)
        qCWarning(fontLog) << "Could not load the bundled font" << resource;
}

} // namespace

void KitFonts::load()
{
    for (const char* style : {"SemiBold", "Bold", "ExtraBold"})
        addFont(roundedFamily(), QStringLiteral(":/fonts/Dosis-%1.otf").arg(QLatin1String(style)));
    addFont(symbolFamily(), QStringLiteral(":/fonts/materialdesignicons-Regular.ttf"));
}
