/*
 * Gives out the one shared hooks block, made on first use.
 */
#include "gui/GuiHooks.h"

GuiHooks& guiHooks() {
    static GuiHooks hooks;
    return hooks;
}
