#pragma once

// The font manager: keeps the loaded fonts. Least form: the pointer the
// framework deletes at shutdown and the creation the game flow calls once;
// the graphics subsystem fills it in.
class FontManager {
public:
    // The font manager, null until init.
    static FontManager* manager;
    // Creates the font manager and stores it in manager (nothing when one exists).
    static void init();

    FontManager() = default;
    virtual ~FontManager();
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;
};
