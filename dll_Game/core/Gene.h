#pragma once

#include "foundation/Handle.h"
#include "foundation/MRefCount.h"
#include "foundation/TRecycled.h"
#include "core/Attribute.h"

#include <cstdint>

class File;

// The fields of a gene: what it gives (type, index, level) and the state of
// a transfer in progress. Plain data, so that a script value can hold a
// gene without its count.
struct GeneRecord {
    enum State { LEAVING = 0, ARRIVING = 1, STABLE = 2, GHOST = 3, PRODUCED = 4 };
    // Where a leaving gene goes (the script's gene locations).
    enum TransferKind { TO_ENTITY = 0, TO_GENE_POOL = 1, TO_SELL_BASKET = 2, TO_HEAL_SHIP = 3 };
    // Characters a written line or a toString needs.
    enum { TEXT_SIZE = 128 };

    int32_t orderTick;
    int32_t creationTick;
    int32_t id;
    int32_t state;
    float productionTimeLeft;
    float transferTime;
    float cloningDuration;
    int32_t transferKind;
    Handle otherShip;
    int32_t ghostKeep;
    Handle ghostSender;
    int32_t ghostOf;
    AttributeType type;
    int32_t index;
    float currentLevel;
    float spareLevel;
    float level;
    bool isItemFlag;

    // Parses "gene <type> <name> <level>"; false (type, index and levels as
    // they were) for a line that does not read.
    bool load(const char* line);
    // The line form; out holds TEXT_SIZE characters.
    void save(char* out) const;
    // "(name level)".
    void toString(char* out) const;
    // Ability 1 at level 0.
    void clear();

    float calcCloningDuration() const;
    int calcValueInBlood() const;
    bool isItem() const { return Attribute::isItem(type, index); }

    bool equalTo(const GeneRecord* other) const;
    bool equalTo(int type, int index, int level) const;
    bool operator==(const GeneRecord& other) const;
    // By type, index, then level: the order of the gene drop rules.
    bool operator<(const GeneRecord& other) const;
    // Whether this gene beats other as a ship's choice for the same slot.
    bool strongestThen(const GeneRecord* other) const;
};

// One unit of heredity: an ability, weapon or modifier at a level. Shared
// by counting (MSmartPtr) between DNAs; pooled as "Game.Gene".
class Gene : public TRecycled<Gene, MCore::MRefCount>, public GeneRecord {
public:
    static const int HP_WEIGHT;
    static const int TIME_WEIGHT;
    static const int VALUE_IN_BLOOD;
    static const float PRODUCTION_TIME;
    // The largest level a gene line may give, either sign.
    static constexpr int64_t LEVEL_LIMIT = 1000000;

    static const char* getClassName() { return "Game.Gene"; }

    Gene();
    // A negative level makes an item; the last three arguments are not used.
    Gene(AttributeType type, int index, int level, AttributeType = ATTRIBUTE_ABILITY, int = 0, int = 0);
    // A new stable gene with its full level and a new id.
    Gene(const Gene& other);
    ~Gene() override {}
    // Every field but the count.
    Gene& operator=(const Gene& other);
    MCore::MRefCount& operator=(const MCore::MRefCount& other) override;

    using GeneRecord::load;
    using GeneRecord::save;
    // The next line of the file.
    bool load(File* file);
    // indent tabs, then the line.
    void save(File* file, int indent) const;

    // The match's next gene id; 0 without a framework.
    static int generateId();

private:
    void init() {}
    void stampNew();
};
