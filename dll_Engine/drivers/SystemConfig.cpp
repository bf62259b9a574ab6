#include "drivers/SystemConfig.h"

#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "framework/Framework.h"

namespace {

CfgVar* find(const char* name) {
    Framework* fw = Framework::framework;
    return fw && fw->config ? fw->config->get(name) : nullptr;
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
    Framework* fw = Framework::framework;
    if (!fw || !fw->config)
        return;
    if (CfgVar* v = fw->config->get(name)) {
        if (v->type == CfgVar::INT) {
            v->setInt(value);
            return;
        }
    }
    fw->config->add(CfgVar(name, value), true);
}
