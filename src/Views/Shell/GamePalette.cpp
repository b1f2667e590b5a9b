#include "Views/Shell/GamePalette.h"

#include "Views/Kit/Theme.h"

#include <QQuickWindow>

namespace {

// White at `strength` laid over the night, made opaque: Fusion derives outlines and gradients from
// these roles with darker() and lighter(), which need solid colours.
QColor overNight(qreal strength)
{
    const QColor night = Theme::night();
    const auto mix = [strength](float below) { return below + (1.0f - below) * float(strength); };
    return QColor::fromRgbF(mix(night.redF()), mix(night.greenF()), mix(night.blueF()));
}

// A window's palette as QML holds it: one object per colour group, one colour property per role, each
// named as the role with a small first letter.
struct Role {
    QPalette::ColorRole role;
    const char* name;
};
constexpr Role roles[] = {
    {QPalette::Window, "window"},
    {QPalette::WindowText, "windowText"},
    {QPalette::Base, "base"},
    {QPalette::AlternateBase, "alternateBase"},
    {QPalette::Text, "text"},
    {QPalette::PlaceholderText, "placeholderText"},
    {QPalette::Button, "button"},
    {QPalette::ButtonText, "buttonText"},
    {QPalette::BrightText, "brightText"},
    {QPalette::Light, "light"},
    {QPalette::Midlight, "midlight"},
    {QPalette::Mid, "mid"},
    {QPalette::Dark, "dark"},
    {QPalette::Shadow, "shadow"},
    {QPalette::Highlight, "highlight"},
    {QPalette::HighlightedText, "highlightedText"},
    {QPalette::Link, "link"},
    {QPalette::LinkVisited, "linkVisited"},
    {QPalette::ToolTipBase, "toolTipBase"},
    {QPalette::ToolTipText, "toolTipText"},
};

} // namespace

QPalette GamePalette::palette()
{
    const QColor text = Qt::white;
    QPalette palette;
    const auto all = [&palette](QPalette::ColorRole role, const QColor& colour) {
        palette.setColor(QPalette::All, role, colour);
    };
    all(QPalette::Window, Theme::night());
    all(QPalette::WindowText, text);
    all(QPalette::Base, overNight(0.10));
    all(QPalette::AlternateBase, overNight(0.06));
    all(QPalette::Text, text);
    all(QPalette::PlaceholderText, overNight(0.35));
    all(QPalette::Button, overNight(0.22));
    all(QPalette::ButtonText, text);
    all(QPalette::BrightText, text);
    // Fusion draws scroll-bar handles in mid (dark while pressed) and frames in mid: on the night
    // they must be lighter than the window, the pressed handle lighter still.
    all(QPalette::Light, overNight(0.30));
    all(QPalette::Midlight, overNight(0.22));
    all(QPalette::Mid, overNight(0.32));
    all(QPalette::Dark, overNight(0.45));
    all(QPalette::Shadow, Qt::black);
    all(QPalette::Highlight, Theme::amber());
    all(QPalette::HighlightedText, Qt::black);
    all(QPalette::Link, Theme::amber());
    all(QPalette::LinkVisited, Theme::glow());
    all(QPalette::ToolTipBase, overNight(0.14));
    all(QPalette::ToolTipText, text);

    const QColor faint = overNight(0.45);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, faint);
    palette.setColor(QPalette::Disabled, QPalette::Button, overNight(0.08));
    palette.setColor(QPalette::Disabled, QPalette::Base, overNight(0.05));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, overNight(0.30));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, faint);
    return palette;
}

void GamePalette::apply(QQuickWindow& window)
{
    const QPalette colours = palette();
    auto* quick = window.property("palette").value<QObject*>();
    if (!quick)
        return;
    const struct {
        QPalette::ColorGroup group;
        const char* name;
    } groups[] = {{QPalette::Active, "active"}, {QPalette::Inactive, "inactive"}, {QPalette::Disabled, "disabled"}};
    for (const auto& group : groups) {
        auto* target = quick->property(group.name).value<QObject*>();
        if (!target)
            continue;
        for (const Role& role : roles)
            target->setProperty(role.name, colours.color(group.group, role.role));
    }
}
