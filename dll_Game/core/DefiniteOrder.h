#pragma once

#include "foundation/TextBuffer.h"
#include "graphics/ITexture.h"
#include "graphics/ResourceHandle.h"

#include <cstdint>

// A named order button: a template order bound to an icon, a hot key, a
// tooltip, a usage class and the values of the template's fixed parameters.
class DefiniteOrder {
public:
    enum Usage { COMMON = 0, OTHER = 1 };
    enum { NAME_SIZE = 128, WEAPON_SIZE = 128, TOOLTIP_LINES = 18, MAX_PARAMS = 10 };

    DefiniteOrder();
    // A copy owns copies of the fixed values, so each record frees only its own.
    DefiniteOrder(const DefiniteOrder& other);
    DefiniteOrder& operator=(const DefiniteOrder& other);
    ~DefiniteOrder();

    // Frees the fixed values and the icon; the record becomes a default one.
    void reset();
    // A new value of the fixed parameter's type in slot index (the old one freed).
    void* makeFixedValue(int index);

    char name[NAME_SIZE] = {};
    ResourceHandle<ITexture> icon;
    char hotKey = 0;
    TextBuffer tooltip;
    int32_t number = 0;
    Usage usage = OTHER;
    int32_t templateOrder = -1;
    void* fixedValues[MAX_PARAMS] = {};
    bool valid = false;
    char weapon[WEAPON_SIZE] = {};

private:
    void copyFrom(const DefiniteOrder& other);
    void freeValues();
};
