#pragma once

#include "script/values/TResource.h"

// Script type ShipAttribute: the six abilities (values 0 to 5), then every
// weapon of the weapon table (value 6 + its index); modifiers have none.
class TShipAttribute : public TResource {
public:
    void initEnumeration(const char* text) override;

protected:
    // Empties the elements and adds the six abilities.
    void addAbilities();
};
