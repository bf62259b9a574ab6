// Party files: whatever the file holds, the reader stays in its fields; a
// party that reads saves (with and without comments) and reads back the
// same, and the table's check agrees with the reader.
#include "FuzzGame.h"

#include "foundation/File.h"
#include "core/Party.h"
#include "core/PartyTable.h"

#include <cstring>

namespace {

// Order counts: the same genes in another sequence are different. The size test comes first so
// that every index used on a is also in range for b.
bool sameGenes(const DNA& a, const DNA& b) {
    if (a.getSize() != b.getSize())
        return false;
    for (int i = 0; i < a.getSize(); ++i)
        if (!a.getGene(i)->equalTo(b.getGene(i)))
            return false;
    return true;
}

// Compares member by member, so a Party member that is not listed here can be lost in a save
// without this comparison showing it. Extend the list when the file format gains a field.
bool same(const Party& a, const Party& b) {
    return a.type == b.type && a.hasDisplayName == b.hasDisplayName &&
           !std::strcmp(a.displayName, b.displayName) && !std::strcmp(a.displayImage, b.displayImage) &&
           a.isDiplomat == b.isDiplomat && a.slotConstraint == b.slotConstraint && a.required == b.required &&
           a.ordinal == b.ordinal && a.aiType == b.aiType && a.startPosConstraint == b.startPosConstraint &&
           a.startPos == b.startPos && a.factionConstraint == b.factionConstraint && a.faction == b.faction &&
           a.colorConstraint == b.colorConstraint && a.color == b.color &&
           a.teamConstraint == b.teamConstraint && a.team == b.team && a.attitude == b.attitude &&
           a.attitudeImprovable == b.attitudeImprovable && a.attitudeDegradable == b.attitudeDegradable &&
           a.blood == b.blood && a.maintenance == b.maintenance && sameGenes(a.genePool, b.genePool) &&
           sameGenes(a.blueprints, b.blueprints);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::gameState();
    // The file is written relative to the run tree and opened relative to its bin folder, hence
    // the two spellings of one path.
    fuzz::write("bin/f.party", data, size);
    Party party;
    bool read;
    {
        // The inner block ends this File before the table opens the same path for its own check.
        File file("f.party", File::READ, File::TEXT);
        read = party.load(&file, false);
    }
    char message[PartyTable::MESSAGE_SIZE] = "";
    PartyTable table(nullptr);
    // Compared before the early return, so the two must agree on refused files as well as on
    // accepted ones.
    fuzz::check(table.check("f.party", message) == read, "the check agrees with the reader");
    if (!read)
        return 0;
    for (bool comments : {true, false}) {
        {
            // The writer goes out of scope before g.party is opened for reading. Both rounds reuse
            // that name, and each result is compared with the party first read, not with the other
            // round.
            File out("g.party", File::WRITE, File::TEXT);
            party.save(&out, comments);
        }
        Party back;
        File in("g.party", File::READ, File::TEXT);
        fuzz::check(back.load(&in, false), "a saved party reads");
        fuzz::check(same(party, back), "a saved party reads back the same");
    }
    return 0;
}
