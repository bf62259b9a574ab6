/*
 * Answers a switch from its cached variable, retrying the lookup at each call until a
 * configuration exists.
 */
#include "graphics/DebugSwitch.h"

#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "framework/Framework.h"

bool DebugSwitch::on() {
    if (!looked && Framework::framework && Framework::framework->config) {
        var = Framework::framework->config->get(name);
        looked = true;
    }
    return var ? var->getBool() : byDefault;
}
