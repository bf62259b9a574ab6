#pragma once

#include "core/Attribute.h"
#include "core/Weapon.h"

#include <memory>

// A ship's working block of each weapon, copied from the weapon's
// definition at its first change: until then the block reads as the
// definition, which the copy made at the ship's making would hold. A ship
// has a few of the weapons, so it keeps a few blocks.
class WeaponBlocks {
public:
    WeaponBlocks() = default;
    WeaponBlocks(const WeaponBlocks& other) { *this = other; }
    WeaponBlocks& operator=(const WeaponBlocks& other) {
        for (int i = 0; i < Attribute::MAX_WEAPONS; ++i)
            blocks[i].reset(other.blocks[i] ? new Weapon(*other.blocks[i]) : nullptr);
        return *this;
    }

    // The block to read (i in 0 to MAX_WEAPONS - 1).
    const Weapon& operator[](int i) const {
        const Weapon* own = blocks[i].get();
        return own ? *own : fresh(i);
    }
    // The block to change.
    Weapon& edit(int i) {
        if (!blocks[i])
            blocks[i].reset(new Weapon(fresh(i)));
        return *blocks[i];
    }
    // True once the block was changed (it may differ from the definition).
    bool copied(int i) const { return blocks[i] != nullptr; }
    // Every block reads as its definition again.
    void reset() {
        for (std::unique_ptr<Weapon>& b : blocks)
            b.reset();
    }

private:
    // The definition of the weapon at i; a block without one is empty.
    static const Weapon& fresh(int i) {
        static const Weapon empty;
        const Attribute::WeaponInfo* info =
            i >= 0 && i < Attribute::numWeapons ? Attribute::weaponInfos[i] : nullptr;
        return info ? info->definition : empty;
    }

    std::unique_ptr<Weapon> blocks[Attribute::MAX_WEAPONS];
};
