/*
 * Reads, writes, compares and prices genes, and gives each newly built gene its identity. The
 * plain record does the parsing, formatting and arithmetic; the counted gene passes its file calls
 * on to it and adds an id and a creation tick. Ids come from a counter in the current match, so
 * building or copying a gene uses one up.
 */
#include "core/Gene.h"

#include "foundation/CheckedNumber.h"
#include "foundation/File.h"
#include "foundation/IntConvert.h"
#include "foundation/LineTokens.h"
#include "framework/Framework.h"
#include "core/GameState.h"
#include "foundation/TextCut.h"

#include <climits>
#include <cmath>
#include <cstdint>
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

// The six type tokens, any case; -1 for any other.
int typeOfToken(const char* token) {
    // Only a single character counts as a type, so a whole word such as "weapon" gives -1.
    if (!token || !token[0] || token[1])
        return -1;
    switch (token[0]) {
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

// ---- the record ----

bool GeneRecord::load(const char* line) {
    // These two are reset even when the line is then refused.
    state = STABLE;
    transferTime = 0;
    if (!line)
        return false;
    LineTokens tokens(line, File::LINE_SIZE);
    if (!LineTokens::sameNoCase(tokens.next(), "gene"))
        return false;
    const char* typeToken = tokens.next();
    if (!typeToken)
        return false;
    int readType = typeOfToken(typeToken);
    // An unknown type token doesn't refuse the line: the record's present type stands, and the
    // name is looked up under it.
    AttributeType newType = readType < 0 ? type : AttributeType(readType);
    const char* nameToken = tokens.next();
    if (!nameToken)
        return false;
    // the splitter reuses its token: keep the name before the next one
    std::string name = nameToken;
    const char* levelToken = tokens.next();
    if (!levelToken)
        return false;
    int newIndex = Attribute::getIndex(newType, name.c_str());
    if (newIndex < 0)
        return false;
    // a level past the limit is refused, never cut: hit points, cloning
    // time and blood value grow with it
    int64_t readLevel = 0;
    if (!CheckedNumber::parseInt(levelToken, -Gene::LEVEL_LIMIT, Gene::LEVEL_LIMIT, readLevel))
        return false;
    type = newType;
    index = newIndex;
    // The sign only marks an item, and the level itself is kept positive: "-3" reads as an item of
    // level 3.
    isItemFlag = readLevel < 0;
    level = currentLevel = std::fabs(float(readLevel));
    // Computed from level, so it must follow the assignment above; level 3 gives 15.
    cloningDuration = calcCloningDuration();
    return true;
}

void GeneRecord::save(char* out) const {
    const char* name = Attribute::getName(type, index);
    char item[TEXT_SIZE];
    // The minus sign is written only if the attribute table agrees that this is an item; load
    // turns it back into the flag.
    const char* format = isItemFlag && Attribute::isItem(type, index) ? "%c %s -%.0f" : "%c %s %.0f";
    std::snprintf(item, sizeof item, format, Attribute::getCharFromType(type), name ? name : "", level);
    char line[2 * TEXT_SIZE];
    std::snprintf(line, sizeof line, "gene  %-20s %-20s %s", item, "", "");
    TextCut::copy(out, TEXT_SIZE, line);
}

void GeneRecord::toString(char* out) const {
    const char* name = Attribute::getName(type, index);
    std::snprintf(out, TEXT_SIZE, "(%s %.0f)", name ? name : "", level);
}

void GeneRecord::clear() {
    type = ATTRIBUTE_ABILITY;
    index = 1;
    currentLevel = spareLevel = level = 0;
    transferKind = TO_ENTITY;
}

float GeneRecord::calcCloningDuration() const {
    return float(Gene::TIME_WEIGHT) * std::fabs(level);
}

int GeneRecord::calcValueInBlood() const {
    // Abilities and modifiers cost 300 a level, so level 2 is worth 600; a weapon costs its own
    // price a level, or nothing if the weapon isn't found.
    int perLevel = Gene::VALUE_IN_BLOOD;
    if (type == ATTRIBUTE_WEAPON) {
        Weapon* weapon = Attribute::getWeapon(index);
        perLevel = weapon ? weapon->baseInt(Weapon::PRICE) : 0;
    }
    // a weapon's price comes from its file: the product saturates
    return IntConvert::toInt(double(perLevel) * double(level > 0 ? level : 0.0f));
}

bool GeneRecord::equalTo(const GeneRecord* other) const {
    return other && type == other->type && index == other->index && level == other->level;
}

bool GeneRecord::equalTo(int otherType, int otherIndex, int otherLevel) const {
    return type == otherType && index == otherIndex && level == float(otherLevel);
}

bool GeneRecord::operator==(const GeneRecord& other) const {
    return type == other.type && index == other.index && level == std::trunc(other.level);
}

// Level is part of the order, so the drop rules treat two levels of the same ability as different
// genes.
bool GeneRecord::operator<(const GeneRecord& other) const {
    if (type != other.type)
        return type < other.type;
    if (index != other.index)
        return index < other.index;
    return level < other.level;
}

bool GeneRecord::strongestThen(const GeneRecord* other) const {
    if (!other)
        return false;
    // For the same attribute the higher level wins and a tie beats nothing. Otherwise only two
    // weapons of one category can be compared.
    if (type == other->type && index == other->index)
        return level > other->level;
    if (type != ATTRIBUTE_WEAPON || other->type != ATTRIBUTE_WEAPON)
        return false;
    Weapon* mine = Attribute::getWeapon(index);
    Weapon* theirs = Attribute::getWeapon(other->index);
    if (!mine || !theirs || mine->flags(Weapon::CATEGORY) != theirs->flags(Weapon::CATEGORY))
        return false;
    switch (mine->flags(Weapon::CATEGORY)) {
    case Weapon::ARTILLERY:
        // Another artillery weapon must lead by more than two levels: 6 beats 3, but 5 does not.
        return level > other->level + 2;
    case Weapon::FIREPOWER:
        return mine->flags(Weapon::CARRIER_TYPE) == theirs->flags(Weapon::CARRIER_TYPE) &&
               level > other->level;
    default:
        return false;
    }
}

// ---- the counted gene ----

Gene::Gene() {
    orderTick = -1;
    state = STABLE;
    productionTimeLeft = 0;
    transferTime = 0;
    cloningDuration = 3.0f;
    transferKind = TO_ENTITY;
    ghostKeep = 0;
    ghostOf = 0;
    type = ATTRIBUTE_ABILITY;
    index = 1;
    currentLevel = spareLevel = level = 0;
    isItemFlag = false;
    stampNew();
}

// The default constructor runs first and stamps the id, so only the given values are set here. A
// level of -4 makes an item of level 4 with a cloning duration of 20.
Gene::Gene(AttributeType geneType, int geneIndex, int geneLevel, AttributeType, int, int) : Gene() {
    type = geneType;
    index = geneIndex;
    isItemFlag = geneLevel < 0;
    float positive = std::fabs(float(geneLevel));
    currentLevel = spareLevel = level = positive;
    cloningDuration = float(TIME_WEIGHT) * positive;
}

// The count base is built afresh, so the copy doesn't inherit the other's holders. Transfer fields
// not reset here, such as transferTime and transferKind, come along unchanged.
Gene::Gene(const Gene& other) : TRecycled<Gene, MCore::MRefCount>(), GeneRecord(other) {
    state = STABLE;
    currentLevel = level;
    stampNew();
}

Gene& Gene::operator=(const Gene& other) {
    // Unlike the copy constructor this takes over id, state and currentLevel too, so both genes
    // then carry the same id.
    if (this != &other)
        static_cast<GeneRecord&>(*this) = other;
    return *this;
}

MCore::MRefCount& Gene::operator=(const MCore::MRefCount& other) {
    // Assigning a counted object that is not a gene changes nothing.
    if (const Gene* gene = dynamic_cast<const Gene*>(&other))
        *this = *gene;
    return *this;
}

void Gene::stampNew() {
    id = generateId();
    creationTick = tickNow();
}

bool Gene::load(File* file) {
    // Without a file the record gets a null line and answers false.
    return GeneRecord::load(file ? file->getLine(false) : nullptr);
}

void Gene::save(File* file, int indent) const {
    if (!file)
        return;
    char text[TEXT_SIZE];
    save(text);
    char line[TEXT_SIZE + 64];
    // At most 63 tabs, so that they fit with a full text of 127 characters and its end into the
    // 192 of line.
    int tabs = indent < 0 ? 0 : indent > 63 ? 63 : indent;
    std::memset(line, '\t', std::size_t(tabs));
    std::snprintf(line + tabs, sizeof line - std::size_t(tabs), "%s", text);
    file->putLine(line);
}

int Gene::generateId() {
    GameState* match = Framework::framework ? GameState::current() : nullptr;
    return match ? match->nextGeneId++ : 0;
}
