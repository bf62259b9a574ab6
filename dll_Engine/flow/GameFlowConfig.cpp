/*
 * Looks settings up by name in the framework's configuration. The int, bool and string readers
 * share one lookup, which gives null for an absent key and logs its name when the key is required.
 * They write the caller's variable only when the key exists, so its earlier value survives a
 * failure. The ranged int builds on the plain one and adds a message box for a value outside its
 * limits.
 */
#include "flow/GameFlowConfig.h"

#include "foundation/CfgVar.h"
#include "foundation/CheckedNumber.h"
#include "foundation/Config.h"
#include "foundation/Log.h"
#include "framework/Framework.h"
#include "platform/MessageBox.h"

#include <string>

namespace {

CfgVar* find(const char* name, bool required) {
    Framework* fw = Framework::framework;
    CfgVar* v = fw && fw->config ? fw->config->get(name) : nullptr;
    // A missing required key stops the start-up with a line in the log.
    if (!v && required && fw && fw->log)
        fw->log->append("Missing configuration key \"%s\"\n", name);
    return v;
}

} // namespace

bool cfgRequireInt(const char* name, int& out) {
    CfgVar* v = find(name, true);
    if (v)
        out = v->getInt();
    return v != nullptr;
}

bool cfgRequireIntIn(const char* name, int& out, int low, int high) {
    // Read into a local first, so that out changes only once the range check has passed; both
    // limits are allowed values.
    int v = 0;
    if (!cfgRequireInt(name, v))
        return false;
    if (v < low || v > high) {
        // The key was just found through these pointers, so framework and config are non-null
        // here; only the log still needs its check.
        Config* config = Framework::framework->config;
        const std::string value = std::to_string(v);
        const std::string text = CheckedNumber::outside(config->getPath(), config->getLine(name), name,
                                                        value.c_str(), int64_t(low), int64_t(high));
        if (Framework::framework->log)
            Framework::framework->log->append("%s\n", text.c_str());
        platform::showMessageBox(text.c_str(), "Error", MB_ICONERROR | MB_OK);
        return false;
    }
    out = v;
    return true;
}

bool cfgRequireBool(const char* name, bool& out) {
    CfgVar* v = find(name, true);
    if (v)
        out = v->getBool();
    return v != nullptr;
}

bool cfgRequireString(const char* name, std::string& out) {
    CfgVar* v = find(name, true);
    if (v)
        out = v->getString();
    return v != nullptr;
}

bool cfgBool(const char* name, bool fallback) {
    CfgVar* v = find(name, false);
    return v ? v->getBool() : fallback;
}
