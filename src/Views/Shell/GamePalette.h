#pragma once

#include <QPalette>

class QQuickWindow;

// The Qt palette of the game's own window, from the theme: night behind, white text, amber for what
// is chosen. Fusion draws its controls from the palette alone, so without it the menu bar, the menus,
// the switches, the scroll bars and the busy indicators would show the desktop's light palette over
// the dark room. The Settings, information and Quick Start windows keep the desktop's palette.
class GamePalette {
public:
    static QPalette palette();

    // Gives `window` the palette, every colour group, before it draws; its items and popups inherit it.
    static void apply(QQuickWindow& window);
};
