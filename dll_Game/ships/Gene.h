#pragma once

#include "foundation/Handle.h"
#include "foundation/MRefCount.h"
#include "foundation/TRecycled.h"
#include "ships/Attribute.h"

class File;

// One unit of heredity: an ability, a weapon or a modifier at a level,
// shared by counting (MCore::MSmartPtr) and pooled as "Game.Gene". It also
// carries the state of a transfer between carriers.
//
// Text form, one line: "gene", the type ("a"/"0", "w"/"1", "m"/"2"), the
// attribute's name and the level as a whole number; a negative level makes
// the gene an item. Written as "gene  " and "a Speed 3" padded to 20, then
// two empty fields of 20.
class Gene : public TRecycled<Gene, MCore::MRefCount> {
public:
    enum State { LEAVING = 0, ARRIVING = 1, STABLE = 2, GHOST = 3, PRODUCED = 4 };
    // Characters a save or toString buffer must hold.
    enum { TEXT_SIZE = 128 };

    static const int HP_WEIGHT;
    static const int TIME_WEIGHT;
    static const int VALUE_IN_BLOOD;
    static const float PRODUCTION_TIME;

    Gene();
    // A negative level makes an item of the positive level; the last three
    // arguments are not used.
    Gene(AttributeType type, int index, int level, AttributeType = ATTRIBUTE_ABILITY, int = 0, int = 0);
    // A stable copy at its full level with a new id.
    Gene(const Gene& other);
    Gene& operator=(const Gene& other);
    ~Gene() override = default;

    static const char* getClassName() { return "Game.Gene"; }
    // The match's next gene id; 0 without a match state.
    static int generateId();

    void clear();

    // Parses the text form; false on a null line, a first word other than
    // "gene", a missing word or a name unknown for the type.
    bool load(const char* line);
    // The file's next line, parsed as above.
    bool load(File* file);
    void save(char* out) const;
    void save(File* file, int indent) const;
    // "(Speed 3)".
    void toString(char* out) const;

    float calcCloningDuration() const;
    int calcValueInBlood() const;
    bool isItem() const;

    bool equalTo(const Gene* other) const;
    bool equalTo(int type, int index, int level) const;
    bool operator==(const Gene& other) const;
    // By type, then index, then level.
    bool operator<(const Gene& other) const;

    int orderTick;
    int creationTick;
    int id;
    int state;
    float productionTimeLeft;
    float transferTime;
    float cloningDuration;
    int transferKind;
    Handle otherShip;
    int ghostKeep;
    Handle ghostSender;
    int ghostOf;
    AttributeType type;
    int index;
    float currentLevel;
    float spareLevel;
    float level;
    bool isItemFlag;

private:
    void copyFields(const Gene& other);
};
