/*
 * Compares, prints, saves and loads the twenty fired records of one effect. The saved form is the
 * number of active records, then each one's index followed by its own data, so inactive records
 * take no space and load can put each back in its place.
 */
#include "core/EffectId.h"

#include "foundation/File.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool readInt(File* file, long& out) {
    const char* line = file->getLine(false);
    if (!line)
        return false;
    char* end = nullptr;
    out = std::strtol(line, &end, 10);
    // Fails only when no digits were read; text after the number is ignored, so "7 x" gives 7.
    return end != line;
}

} // namespace

// Masks and visual ids count for inactive records too, so two effects with nothing active can
// still differ.
bool EffectId::operator==(const EffectId& other) const {
    for (int i = 0; i < NUM_ENTRIES; ++i) {
        const FiredWeaponEffect& a = entries[i];
        const FiredWeaponEffect& b = other.entries[i];
        if (a.active != b.active || (a.active && a.kind != b.kind) || a.eventMask != b.eventMask ||
            a.visualId != b.visualId)
            return false;
    }
    return true;
}

int EffectId::countActive() const {
    int n = 0;
    for (const FiredWeaponEffect& e : entries)
        n += e.active ? 1 : 0;
    return n;
}

// The buffer needs at least 9 bytes, for "20 fired" and its terminator.
void EffectId::toString(char* out) const {
    std::sprintf(out, "%d fired", countActive());
}

void EffectId::save(File* file, int indent) const {
    if (!file)
        return;
    file->printf("\t%d\n", countActive());
    for (int i = 0; i < NUM_ENTRIES; ++i)
        if (entries[i].active) {
            file->printf("\t%d\n", i);
            entries[i].save(file, indent);
        }
}

bool EffectId::load(File* file) {
    if (!file)
        return false;
    long count = 0;
    // The count and the indices come from the file: the records are read
    // into a copy and taken only when every one of them is in range.
    if (!readInt(file, count) || count < 0 || count > NUM_ENTRIES)
        return false;
    // Starts from the present records, so an index the file does not name keeps its state.
    EffectId read = *this;
    for (long n = 0; n < count; ++n) {
        long index = -1;
        if (!readInt(file, index) || index < 0 || index >= NUM_ENTRIES)
            return false;
        if (!read.entries[index].load(file))
            return false;
    }
    *this = read;
    return true;
}
