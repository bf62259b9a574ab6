#include "session/Player.h"

// The party's genes: pool, blueprints, production and quick-sale.

void Player::makeGeneLists() {}

void Player::deleteGeneLists() {}

void Player::clearGeneLists() {}

void Player::updateGenePool() {}

void Player::produceGene(int) {}

void Player::quickSell(int) {}

void Player::sellGene(int) {}

void Player::spyBlueprints(Player&) {}
