// Gene and blood transfer. Least forms until the transfer actions land.
#include "shipai/ShipScript.h"

void ShipScript::handleGeneTransferOrder(int, const Message&) {}

void ShipScript::endPartnerInteraction() {}
