// Production, upgrades and cargo. Least forms until the production actions
// land: no production request is taken, upgrades are not made.
#include "shipai/ShipScript.h"

#include "ships/Ship.h"

void ShipScript::updateOrderPanels() {}

bool ShipScript::requestProduction(const char*, int) {
    return false;
}

void ShipScript::handleUpgradeOrder(OrderEntry*, const Message*) {}
