// The weapon and modifier tables: entries made, replaced and removed index
// for index with their enumerations.
#include "drivers/ISystem.h"
#include "platform/MessageBox.h"
#include "foundation/File.h"
#include "script/Type.h"
#include "core/Attribute.h"
#include "core/AttributeFiles.h"
#include "core/ModifierTable.h"
#include "foundation/TextCut.h"
#include "core/WeaponTable.h"

#include <cstdio>
#include <memory>

namespace {

// The entries of one table: the array, its count and its capacity.
template <class Info> struct Entries {
    // The array and the count are the static ones of Attribute, the count by reference, so changes
    // made through a temporary Entries stay.
    Info** items;
    int& count;
    int capacity;
    int typeId;
    const char* kind;

    // Slots are nulled as well as freed, so no stale pointer remains once the count is zero.
    void clear() {
        for (int i = 0; i < count; ++i) {
            delete items[i];
            items[i] = nullptr;
        }
        count = 0;
    }

    // The slot of index for a new entry, the old one freed; null when the
    // index is out of order or past the capacity (with a message).
    Info* make(int index, char* path, int pathSize, EnumElement::Layer layer) {
        // An index below the count replaces an entry, one equal to it appends, and a higher one is
        // refused because it would leave a gap. With three entries, 1 replaces, 3 appends and 4
        // gives null.
        Type* type = Type::getType(typeId);
        if (!type || index < 0 || index > count)
            return nullptr;
        // Filled before the capacity test because the message names the file.
        type->getEnumElementFileName(index, path, pathSize, layer, nullptr);
        if (index >= capacity) {
            char text[600];
            std::snprintf(text, sizeof text, "Too many %ss (at most %d): %s is not loaded", kind, capacity,
                          path);
            ISystem::showMsgBox(text, "Error loading attribute", MB_OK | MB_ICONERROR);
            return nullptr;
        }
        if (index < count)
            delete items[index];
        else
            ++count;
        items[index] = new Info;
        return items[index];
    }

    // Finds the slot through the enumeration, so the element must still be in it when this is
    // called. Later entries move down to keep both in step: removing index 1 of four moves 2 to 1
    // and 3 to 2, clears slot 3 and leaves a count of three.
    void remove(int value) {
        Type* type = Type::getType(typeId);
        int index = type ? type->elements.findIndex(value, false) : -1;
        if (index < 0 || index >= count)
            return;
        delete items[index];
        for (int i = index; i + 1 < count; ++i)
            items[i] = items[i + 1];
        items[--count] = nullptr;
    }
};

// Built anew on each call; it holds no state of its own.
Entries<Attribute::WeaponInfo> weapons() {
    return {Attribute::weaponInfos, Attribute::numWeapons, Attribute::MAX_WEAPONS, Attribute::WEAPON_TYPE_ID,
            "weapon"};
}

Entries<Attribute::ModifierInfo> modifiers() {
    return {Attribute::modifierInfos, Attribute::numModifiers, Attribute::MAX_MODIFIERS,
            Attribute::MODIFIER_TYPE_ID, "modifier"};
}

} // namespace

void WeaponTable::clear() {
    weapons().clear();
}

bool WeaponTable::load(int index, EnumElement::Layer layer) {
    char path[File::MAX_NAME + 1];
    Attribute::WeaponInfo* info = weapons().make(index, path, sizeof path, layer);
    // A null entry means path may not have been filled, so the file is read only when a slot was
    // given.
    return info && AttributeFiles::readWeapon(*info, path);
}

bool WeaponTable::check(const char* path, char*) {
    // Read into a scratch entry, so checking a file leaves the table and its count untouched.
    std::unique_ptr<Attribute::WeaponInfo> scratch(new Attribute::WeaponInfo);
    return AttributeFiles::readWeapon(*scratch, path);
}

void WeaponTable::remove(int value) {
    weapons().remove(value);
}

void ModifierTable::clear() {
    modifiers().clear();
}

// When the file does not read, the result is false but the new entry keeps its slot, so later
// indices still match the enumeration.
bool ModifierTable::load(int index, EnumElement::Layer layer) {
    char path[File::MAX_NAME + 1];
    Attribute::ModifierInfo* info = modifiers().make(index, path, sizeof path, layer);
    return info && AttributeFiles::readModifier(*info, path);
}

// The message buffer must hold at least 32 characters; it is written only on failure.
bool ModifierTable::check(const char* path, char* message) {
    std::unique_ptr<Attribute::ModifierInfo> scratch(new Attribute::ModifierInfo);
    if (AttributeFiles::readModifier(*scratch, path))
        return true;
    if (message)
        TextCut::copy(message, 32, "error loading modifier");
    return false;
}

void ModifierTable::remove(int value) {
    modifiers().remove(value);
}
