/*
 * Builds, copies, parses, writes, prices and compares genes. Text comes in through load(File*),
 * which passes one line to load(const char*), and goes out through save(char*), whose result
 * save(File*) indents and ends with a newline. The copy constructor and the assignment share
 * copyFields, and the constructor then gives the copy its own identity. Ids come from the current
 * match and creation ticks from the framework, so both are 0 while those do not exist.
 */
#include "ships/Gene.h"

#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "framework/Framework.h"
#include "session/GameState.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

const int Gene::HP_WEIGHT = 50;
const int Gene::TIME_WEIGHT = 5;
const int Gene::VALUE_IN_BLOOD = 300;
const float Gene::PRODUCTION_TIME = 0.2f;

namespace {

int tickNow() {
    return Framework::framework ? Framework::framework->getTickCount() : 0;
}

// The type words "a"/"0", "w"/"1", "m"/"2" in any case; -1 for others.
int typeFromToken(const char* t) {
    if (!t[0] || t[1])
        return -1;
    switch (t[0]) {
    case 'a':
    case 'A':
    case '0':
        return ATTRIBUTE_ABILITY;
    case 'w':
    case 'W':
    case '1':
        return ATTRIBUTE_WEAPON;
    case 'm':
    case 'M':
    case '2':
        return ATTRIBUTE_MODIFIER;
    default:
        return -1;
    }
}

} // namespace

Gene::Gene()
    : orderTick(-1), creationTick(tickNow()), id(generateId()), state(STABLE), productionTimeLeft(0),
      transferTime(0), cloningDuration(3.0f), transferKind(0), otherShip(-1, -1), ghostKeep(0),
      ghostSender(-1, -1), ghostOf(0), type(ATTRIBUTE_ABILITY), index(1), currentLevel(0), spareLevel(0),
      level(0), isItemFlag(false) {}

Gene::Gene(AttributeType type_, int index_, int level_, AttributeType, int, int) : Gene() {
    type = type_;
    index = index_;
    // The sign is only a mark: a level of -3 gives an item with all three levels at 3 and a
    // cloning duration of 5 * 3 = 15.
    isItemFlag = level_ < 0;
    float positive = std::fabs(float(level_));
    currentLevel = spareLevel = level = positive;
    cloningDuration = float(TIME_WEIGHT) * positive;
}

Gene::Gene(const Gene& other) : TRecycled<Gene, MCore::MRefCount>() {
    // Brings over the source's id, state, tick and current level too, so the lines below must come
    // after it; otherwise two genes would answer to one id.
    copyFields(other);
    state = STABLE;
    currentLevel = level;
    id = generateId();
    creationTick = tickNow();
}

// Unlike the copy constructor, this keeps the source's id, state and ticks. The reference count
// stays with each object, as copyFields leaves it out.
Gene& Gene::operator=(const Gene& other) {
    if (this != &other)
        copyFields(other);
    return *this;
}

// Lists the fields by hand, so a field added to Gene must be added here or copies and assignments
// lose it.
void Gene::copyFields(const Gene& o) {
    orderTick = o.orderTick;
    creationTick = o.creationTick;
    id = o.id;
    state = o.state;
    productionTimeLeft = o.productionTimeLeft;
    transferTime = o.transferTime;
    cloningDuration = o.cloningDuration;
    transferKind = o.transferKind;
    otherShip = o.otherShip;
    ghostKeep = o.ghostKeep;
    ghostSender = o.ghostSender;
    ghostOf = o.ghostOf;
    type = o.type;
    index = o.index;
    currentLevel = o.currentLevel;
    spareLevel = o.spareLevel;
    level = o.level;
    isItemFlag = o.isItemFlag;
}

int Gene::generateId() {
    if (!Framework::framework)
        return 0;
    GameState* match = GameState::current();
    return match ? match->nextGeneId++ : 0;
}

void Gene::clear() {
    type = ATTRIBUTE_ABILITY;
    index = 1;
    currentLevel = spareLevel = level = 0;
    transferKind = 0;
}

bool Gene::load(const char* line) {
    state = STABLE;
    transferTime = 0;
    if (!line)
        return false;
    LineTokens tokens(line, int(std::strlen(line)));
    const char* word = tokens.next();
    if (!word || !LineTokens::sameNoCase(word, "gene"))
        return false;
    const char* typeWord = tokens.next();
    if (!typeWord)
        return false;
    int t = typeFromToken(typeWord);
    // An unknown type word is no failure: the gene keeps the type it had, and the name is looked
    // up under that type.
    if (t >= 0)
        type = AttributeType(t);
    const char* name = tokens.next();
    if (!name)
        return false;
    int i = Attribute::getIndex(type, name);
    if (i < 0)
        return false;
    const char* levelWord = tokens.next();
    if (!levelWord)
        return false;
    // A word that does not start with a number reads as 0, so the gene loads at level 0.
    long long n = std::strtoll(levelWord, nullptr, 10);
    // Kept inside the int range so that its magnitude stays a level.
    if (n > INT_MAX)
        n = INT_MAX;
    if (n < -INT_MAX)
        n = -INT_MAX;
    index = i;
    isItemFlag = n < 0;
    currentLevel = level = std::fabs(float(n));
    // Reads level, so it must follow the assignment above: "-3" gives an item of level 3 and a
    // duration of 15.
    cloningDuration = calcCloningDuration();
    return true;
}

bool Gene::load(File* file) {
    return file && load(file->getLine());
}

void Gene::save(char* out) const {
    char first[64];
    const char* name = Attribute::getName(type, index);
    // The minus is written only when the flag is set and the attribute table also calls it an
    // item. The level is rounded, so 2.6 is saved as 3.
    std::snprintf(first, sizeof first,
                  isItemFlag && Attribute::isItem(type, index) ? "%c %s -%.0f" : "%c %s %.0f",
                  Attribute::getCharFromType(type), name ? name : "", double(level));
    std::snprintf(out, TEXT_SIZE, "gene  %-20s %-20s %s", first, "", "");
}

void Gene::save(File* file, int indent) const {
    char text[TEXT_SIZE];
    save(text);
    file->printf("%s%s\n", std::string(std::size_t(indent > 0 ? indent : 0), '\t').c_str(), text);
}

void Gene::toString(char* out) const {
    const char* name = Attribute::getName(type, index);
    std::snprintf(out, TEXT_SIZE, "(%s %.0f)", name ? name : "", double(level));
}

float Gene::calcCloningDuration() const {
    return float(TIME_WEIGHT) * std::fabs(level);
}

int Gene::calcValueInBlood() const {
    // A weapon is worth its definition's price; no weapon is defined yet.
    if (type == ATTRIBUTE_WEAPON)
        return 0;
    // Level 2.5 is worth 300 * 2.5 = 750; a level below 0 counts as 0.
    return int(float(VALUE_IN_BLOOD) * (level > 0 ? level : 0.0f));
}

bool Gene::isItem() const {
    return Attribute::isItem(type, index);
}

bool Gene::equalTo(const Gene* other) const {
    return other && type == other->type && index == other->index && level == other->level;
}

bool Gene::equalTo(int type_, int index_, int level_) const {
    return type == type_ && index == index_ && level == float(level_);
}

bool Gene::operator==(const Gene& other) const {
    return type == other.type && index == other.index && level == std::trunc(other.level);
}

bool Gene::operator<(const Gene& other) const {
    if (type != other.type)
        return type < other.type;
    if (index != other.index)
        return index < other.index;
    return level < other.level;
}
