#include "shipai/ShipScript.h"

Group& ShipScript::globalGroup() {
    static Group group;
    return group;
}
