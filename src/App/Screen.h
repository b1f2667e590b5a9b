#pragma once

#include <QObject>

namespace Screens {
Q_NAMESPACE

// What the main window shows.
enum class Screen {
    setup,
    stage,
};
Q_ENUM_NS(Screen)

} // namespace Screens

using Screens::Screen;
