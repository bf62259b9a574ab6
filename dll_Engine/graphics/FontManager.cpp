#include "graphics/FontManager.h"

FontManager* FontManager::manager = nullptr;

void FontManager::init() {
    if (!manager)
        manager = new FontManager();
}

FontManager::~FontManager() {}
