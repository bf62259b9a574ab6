#pragma once

#include <cstdint>

class File;

// Tells a definition loader whether to take values: LOAD_VALUES reads them;
// any other value reads and consumes the lines but leaves the fields as they
// are (used to step over a block).
enum LoadType : int { LOAD_SKIP = 0, LOAD_VALUES = 1 };

// One data-driven parameter of a definition (a particle emitter, a weapon, a
// modifier). A parameter block is an array of Fields with a parallel table of
// names; loadFields reads the block's lines in any order. Integer, float and
// range fields grow per level ("additive" or "percent"); their owner sets the
// percent and additive bonuses, and levelAndModify computes the value that
// users read.
class Field {
public:
    enum Type : int32_t { NONE = 0, INT = 1, FLOAT = 2, YES_NO = 3, RANGE = 4, FLAGS = 5 };
    enum Mode : int32_t { NO_GROWTH = 0, ADDITIVE = 1, PERCENT = 2 };

    struct IntValue {
        int32_t base, growth, mode, modPercent, modAdd, value;
    };
    struct FloatValue {
        float base, growth;
        int32_t mode;
        float modPercent, modAdd, value;
    };
    struct RangeValue {
        float min, max, growthMin, growthMax;
        int32_t mode;
        float modPercentMin, modPercentMax, modAddMin, modAddMax, valueMin, valueMax;
    };

    // A range with every member 0.
    Field();
    virtual ~Field() {}

    // Sets the kind and its base from value (truncated for integers and flags).
    void init(int32_t kind, float value);
    // Reads one line; when its first token equals name (any case) and type is
    // LOAD_VALUES, the rest of the line is parsed by kind.
    virtual void load(File* file, const char* name, LoadType type);
    // Reads up to count field lines of a block; the number read. A line whose
    // name is not in names is pushed back and ends the block (reported unless
    // it is "}").
    static int loadFields(File* file, Field* fields, int count, const char* const* names, LoadType type);
    // The value for a level with the owner's bonuses; a level below 0 clears the bonuses.
    void levelAndModify(float level);
    // levelAndModify of each field of a block, in one call.
    static void levelAll(Field* fields, int count, float level);
    void dump() {}
    void saveState(File*) {}

    int32_t kind;
    union {
        IntValue integer;
        FloatValue real;
        bool yesNo;
        RangeValue range;
        int32_t flags;
    };
};
