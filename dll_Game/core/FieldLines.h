#pragma once

#include "foundation/Field.h"

// Blocks of fields in files are positional: each field takes exactly the
// next line, and a line naming another field leaves the field as it was.
inline void loadFieldLines(File* file, Field* fields, const char* const* names, int count) {
    for (int i = 0; i < count; ++i)
        fields[i].load(file, names[i], LOAD_VALUES);
}

// Levels every field of a block (-1 clears the modifications).
inline void levelFields(Field* fields, int count, float level) {
    Field::levelAll(fields, count, level);
}
