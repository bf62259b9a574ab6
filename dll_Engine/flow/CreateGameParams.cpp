/*
 * Fills the fixed text fields; snprintf cuts long text and always ends it with zero.
 */
#include "flow/CreateGameParams.h"

#include <cstdio>

void CreateGameParams::setWorldName(const char* name) {
    std::snprintf(worldName, sizeof worldName, "%s", name ? name : "");
}

void CreateGameParams::setPassword(const char* text) {
    std::snprintf(password, sizeof password, "%s", text ? text : "");
}
