#include "entities/Modifier.h"

#include "drivers/ISystem.h"
#include "platform/MessageBox.h"
#include "entities/EffectDefinition.h"
#include "entities/EffectDefinitionTable.h"
#include "entities/FieldLines.h"
#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "script/Type.h"
#include "ships/NameText.h"

#include <cstdio>
#include <cstdlib>
#include <string>

const char* const Modifier::BASE_CLASS = "Modifier";

namespace {

const char* const CAPTION = "Error loading modifier!";
const int EFFECT_DEFINITION_TYPE = 44;

void report(const char* format, const char* path) {
    char text[800];
    std::snprintf(text, sizeof text, format, path ? path : "");
    ISystem::showMsgBox(text, CAPTION, MB_OK | MB_ICONERROR);
}

} // namespace

Modifier::Modifier() {
    weightFactor.init(Field::FLOAT, 0);
    lifetime.init(Field::FLOAT, 0);
    placeholder.init(Field::NONE, 0);
}

void Modifier::execute(Ship*, int) {}

void Modifier::modifyDamage(WeaponEffectParams*, int, Handle, Handle, ModifierState*) {}

int Modifier::parseEvent(const char* word) {
    if (LineTokens::sameNoCase(word, "death"))
        return 2;
    if (LineTokens::sameNoCase(word, "birth"))
        return 1;
    return 0;
}

void Modifier::remove(Ship*, int) {}

bool Modifier::loadDefinition(File* file, LoadType mode) {
    const char* path = file ? file->getName() : "";
    const char* line = file ? file->getLine(false) : nullptr;
    LineTokens tokens(line, File::LINE_SIZE);
    if (line && LineTokens::sameNoCase(tokens.next(), "category")) {
        const char* value = tokens.next();
        category = value ? (int32_t)std::strtol(value, nullptr, 10) : 0;
    } else {
        report("Missing category for modifier: \"%s\"\nSetting category to: \"OTHER\"", path);
        category = OTHER;
    }
    if (category == 0) {
        report("Category for modifier: \"%s\" is 0 (NONE)\nCategory cannon be \"NONE\"\nSetting category to: "
               "\"OTHER\"",
               path);
        category = OTHER;
    }
    weightFactor.load(file, "weightFactor", mode);
    lifetime.load(file, "lifetime", mode);
    int total = 0, definitionCount = 0;
    Field* fields = getFields(&total, &definitionCount);
    const char* const* names = getFieldNames();
    if (fields && names)
        loadFieldLines(file, fields, names, definitionCount);

    // The modifier's own effects are the definition "weapon/<file>_mdf".
    std::string element = "weapon/" + NameText::baseName(path) + "_mdf";
    Type* effects = Type::getType(EFFECT_DEFINITION_TYPE);
    int index = effects ? effects->elements.findIndex(element.c_str(), false) : -1;
    effectDefinition = index >= 0 ? effects->elements[index].value : -1;
    if (EffectDefinition* definition = EffectDefinitionTable::instance()->getDefinition(index)) {
        for (int i = 0; i < definition->count; ++i) {
            WeaponEffectParams& entry = definition->entries[i];
            entry.eventMask = 0;
            LineTokens words(entry.eventText, WeaponEffectParams::EVENT_TEXT_SIZE);
            for (const char* w = words.next(); w && w[0] != '{'; w = words.next())
                entry.eventMask |= parseEvent(w);
        }
    }
    return true;
}

void Modifier::levelAndModify(float level) {
    weightFactor.levelAndModify(level);
    lifetime.levelAndModify(level);
    int total = 0, definitionCount = 0;
    if (Field* fields = getFields(&total, &definitionCount))
        levelFields(fields, definitionCount, level);
}
