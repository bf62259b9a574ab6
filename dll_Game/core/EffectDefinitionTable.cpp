/*
 * Holds the loaded effect definitions in a dense array whose indices follow the elements of the
 * script enumeration. Loading replaces a slot or appends one at the end, and removing closes the
 * gap, so slots 0 to count - 1 stay filled. Lookups by value first ask the enumeration for the
 * index, which is right only while both lists change in step.
 */
#include "core/EffectDefinitionTable.h"

#include "drivers/ISystem.h"
#include "platform/MessageBox.h"
#include "core/EffectDefinition.h"
#include "foundation/File.h"
#include "script/Type.h"

#include <cstdio>
#include <memory>

namespace {

const int EFFECT_DEFINITION_TYPE = 44;

Type* effectType() {
    return Type::getType(EFFECT_DEFINITION_TYPE);
}

} // namespace

EffectDefinitionTable* EffectDefinitionTable::instance() {
    static EffectDefinitionTable table;
    return &table;
}

EffectDefinitionTable::~EffectDefinitionTable() {
    clear();
}

void EffectDefinitionTable::clear() {
    for (int i = 0; i < count; ++i) {
        delete definitions[i];
        definitions[i] = nullptr;
    }
    count = 0;
}

bool EffectDefinitionTable::load(int index, EnumElement::Layer layer) {
    Type* type = effectType();
    // An index equal to count appends; a larger one is refused because it would leave a hole.
    if (index < 0 || index > count || !type)
        return false;
    char path[File::MAX_NAME + 1];
    // The path is fetched before the capacity check so that the message can name the file.
    type->getEnumElementFileName(index, path, sizeof path, layer, nullptr);
    if (index >= MAX_DEFINITIONS) {
        char text[400];
        std::snprintf(text, sizeof text, "Too many effect definitions (at most %d): %s", int(MAX_DEFINITIONS),
                      path);
        ISystem::showMsgBox(text, "Error loading effect", MB_OK | MB_ICONERROR);
        return false;
    }
    if (index < count)
        delete definitions[index];
    else
        ++count;
    // The slot is filled and counted before the file is read, so a file that cannot be opened
    // leaves an empty definition there and later indices still match.
    definitions[index] = new EffectDefinition;
    return load(*definitions[index], path);
}

// Reads into a scratch definition, leaving the table untouched. A non-null message must have room
// for 32 bytes.
bool EffectDefinitionTable::check(const char* path, char* message) {
    std::unique_ptr<EffectDefinition> scratch(new EffectDefinition);
    if (load(*scratch, path))
        return true;
    if (message)
        std::snprintf(message, 32, "%s", "error loading effect");
    return false;
}

void EffectDefinitionTable::remove(int value) {
    Type* type = effectType();
    // The value is looked up in the enumeration, so its element must still be there when this
    // runs.
    int index = type ? type->elements.findIndex(value, false) : -1;
    if (index < 0 || index >= count)
        return;
    delete definitions[index];
    // With five definitions and index 2, slots 3 and 4 move to 2 and 3, slot 4 becomes null and
    // count is 4.
    for (int i = index; i + 1 < count; ++i)
        definitions[i] = definitions[i + 1];
    definitions[--count] = nullptr;
}

EffectDefinition* EffectDefinitionTable::getDefinition(int index) const {
    return index >= 0 && index < count ? definitions[index] : nullptr;
}

EffectDefinition* EffectDefinitionTable::getDefinitionByValue(int value) const {
    Type* type = effectType();
    return type ? getDefinition(type->elements.findIndex(value, false)) : nullptr;
}

bool EffectDefinitionTable::load(EffectDefinition& definition, const char* path) {
    File file(path, File::READ, File::TEXT);
    if (!file.isOpen())
        return false;
    definition.count = 0;
    // Reading ends at the first entry that does not load or after twenty. Only loaded entries are
    // counted, so an empty file still succeeds with count 0.
    while (definition.count < EffectDefinition::MAX_ENTRIES) {
        WeaponEffectParams& entry = definition.entries[definition.count];
        bool wasEnabled = entry.enabled;
        int32_t mask = entry.eventMask;
        if (!entry.load(&file, WeaponEffectParams::DEFINITION_MODE))
            break;
        ++definition.count;
        // An entry already enabled before the read keeps the event mask it had.
        if (wasEnabled)
            entry.eventMask = mask;
    }
    return true;
}
