/*
 * Reads and writes single settings in the configuration that the engine hooks supply, fetched
 * afresh for each call; without one, reads return the caller's fallback and writes do nothing.
 */
#include "drivers/SystemConfig.h"

#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "foundation/EngineHooks.h"

namespace {

Config* engineConfig() {
    return engineHooks().config ? engineHooks().config() : nullptr;
}

CfgVar* find(const char* name) {
    Config* config = engineConfig();
    return config ? config->get(name) : nullptr;
}

} // namespace

int systemConfigInt(const char* name, int fallback) {
    CfgVar* v = find(name);
    return v ? v->getInt() : fallback;
}

bool systemConfigBool(const char* name, bool fallback) {
    CfgVar* v = find(name);
    return v ? v->getBool() : fallback;
}

void systemConfigSetInt(const char* name, int value) {
    Config* config = engineConfig();
    if (!config)
        return;
    if (CfgVar* v = config->get(name)) {
        // Only an INT variable is changed in place; a missing one, or one of another type, leads
        // to add().
        if (v->type == CfgVar::INT) {
            v->setInt(value);
            return;
        }
    }
    config->add(CfgVar(name, value), true);
}
