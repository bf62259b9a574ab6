// A modifier file of each of our classes through the modifier table: the
// first byte picks the class (int, float and yes-no fields among them), the
// rest is the file after its class line. What reads keeps the class's own
// field kinds and a category, and levels at any level without harm.
#include "GameTablesFuzz.h"

#include "core/AttributeFiles.h"
#include "core/ModifierTable.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

const char* const CLASSES[] = {
    "Amplify",         "ArmorIncrease", "BlueFog",      "Cooldown",    "Fog",
    "Invulnerability", "Speed",         "Tranquilizer", "ArmorAura",   "ChurchBellAura",
    "TemperatureMod",  "ModifyInRange", "BloodRain",    "OneForAll",   "Breeder",
    "Freezer",         "Parasites",     "Punisher",     "Soften",      "Return",
    "Hybernate",       "Embrace",       "Sacrifice",    "Obey",        "Forbidden",
    "Petrifier",       "Exchange",      "Intruder",     "MirrorImage", "Reconstruct",
    "GeneTherapy",     "Placenta",      "Purify"};
static_assert(sizeof CLASSES / sizeof CLASSES[0] == 33, "every modifier class");
const int NUM_CLASSES = int(sizeof CLASSES / sizeof CLASSES[0]);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzgame::setUp();
    if (size < 1)
        return 0;
    const char* className = CLASSES[data[0] % NUM_CLASSES];
    std::string text = std::string("class ") + className + "\n";
    text.append(reinterpret_cast<const char*>(data + 1), size - 1);
    fuzz::write("data/objects/modifiers/fuzz.mdf", reinterpret_cast<const uint8_t*>(text.data()),
                text.size());
    char message[64] = {};
    Attribute::getModifierTable()->check("../data/objects/modifiers/fuzz.mdf", message);
    fuzz::check(std::strlen(message) < sizeof message, "the table's message fits");

    std::unique_ptr<Attribute::ModifierInfo> info(new Attribute::ModifierInfo);
    bool read = AttributeFiles::readModifier(*info, "../data/objects/modifiers/fuzz.mdf");
    fuzz::check(read && info->modifier, "each of our classes reads any file");
    Modifier* m = info->modifier;
    fuzz::check(m->category != 0, "a category is never NONE");
    int total = 0, count = 0;
    Field* fields = m->getFields(&total, &count);
    const char* const* names = m->getFieldNames();
    fuzz::check(std::strcmp(names[count], "RUN_TIME_FIELDS") == 0,
                "the count is the run-time marker's place");
    fuzz::check(total == count + 1 && fields[count].kind == Field::NONE, "a placeholder ends the fields");
    for (float level : {-1.0f, 0.0f, 1.0f, 2.5f, 40.0f})
        m->levelAndModify(level);
    return 0;
}
