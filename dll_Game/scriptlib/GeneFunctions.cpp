// The gene script functions: giving genes to ships and parties' pools and
// taking them away, and reading genes. Every gene handed to a script or put
// into a DNA is a new copy, so a script never holds a gene a ship owns.
#include "scriptlib/GameClasses.h"
#include "scriptlib/ScriptArgs.h"

#include "foundation/MSmartPtr.h"
#include "script/Action.h"
#include "script/Func.h"
#include "script/VCollection.h"
#include "script/builtins/BuiltinSteps.h"
#include "script/builtins/GroupConversion.h"
#include "script/values/TString.h"
#include "scriptlib/types/TGene.h"
#include "core/GameState.h"
#include "core/Attribute.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Group.h"

#include <cstdio>

using scriptargs::Args;

namespace {

// Numbers of the script functions handled here. A handler gives its number to Args to read its
// parameters and to reportError to name the function at fault, so both uses must take the same
// constant.
enum {
    GIVE_TO_SHIP = 133,
    REMOVE_OF_SHIP = 134,
    GIVE_TO_PARTY = 135,
    GIVE_BLUEPRINTS = 136,
    REMOVE_OF_PARTY = 137,
    REMOVE_BLUEPRINTS = 138,
    REMOVE_BUT_NOT_ITEMS = 139,
    INCREASE_LEVEL = 150,
    NUM_IN_POOL = 190,
    POOL_OF_PARTY = 191,
    NUM_BLUEPRINTS = 192,
    BLUEPRINT_POOL = 193,
    NUM_IN_SHIP = 205,
    SLOTS_IN_SHIP = 206,
    GENES_OF_SHIP = 209,
    DNA_FROM_GENE = 210,
    GENE_NAME = 211,
    GENE_EQUAL = 212,
    DNA_CONTAINS = 213,
    CHOOSE_GENES = 214,
    GENE_ATTRIBUTE = 215,
    IS_MUTATING = 226
};

// The value must really be a GeneValue, as the cast checks nothing. The result refers into the
// script's own memory, so it is good only as long as that value lives and must be copied to be
// kept.
const GeneRecord& geneAt(const void* value) {
    return static_cast<const GeneValue*>(value)->gene;
}

// A new stable gene with the record's kind and level and an id of its own.
Gene* newCopy(const GeneRecord& r) {
    // Only the GeneRecord part is assigned, so the remaining members of the model keep what the
    // Gene constructor gave them. The caller owns the returned object until it hands it to append.
    Gene model;
    static_cast<GeneRecord&>(model) = r;
    return new Gene(model);
}

// A gene the DNA refuses (a full list) is freed again.
void append(DNA* dna, Gene* g) {
    // Takes over the gene in either case: the DNA keeps it or it is deleted. Callers must not
    // touch the pointer afterwards, so set all its fields first.
    if (!dna->addGene(g))
        delete g;
}

// Appends a copy of the gene to a script gene collection.
void addCopyTo(VCollection* c, const GeneRecord& r) {
    // Follows the same route as newCopy but with locals, because the collection receives the value
    // through steps::addCopy and no heap gene has to be handed over.
    Gene model;
    static_cast<GeneRecord&>(model) = r;
    Gene copy(model);
    GeneValue v{};
    v.gene = copy;
    steps::addCopy(c, &v);
}

// Writes the gene under test into the parameter field that a script condition reads. It has to
// happen before each args.test, or the condition would judge the previous gene.
void setGene(unsigned char* field, const GeneRecord& r) {
    reinterpret_cast<GeneValue*>(field)->gene = r;
}

// Returns null after reporting one and the same error in two cases: parameter i holds no entity,
// or it holds an entity that is not a ship. Callers only need to test for null.
Ship* shipOrError(Action* a, int id, const Args& args, int i) {
    Entity* e = args.entity(i);
    Ship* s = e ? Ship::of(e) : nullptr;
    if (!s)
        a->reportError(id, Func::NONEXISTANT_ENTITY);
    return s;
}

// The party functions refuse an index outside the parties' table as no
// party at all and a party that takes no part as a missing one.
Player* poolOwner(Action* a, int id, int32_t index) {
    // The valid range is 0 to MAX_PARTIES - 1, so MAX_PARTIES itself is already refused.
    if (index < 0 || index >= GameState::MAX_PARTIES) {
        a->reportError(id, Func::NOT_A_PARTY);
        return nullptr;
    }
    return scriptargs::partyOrError(a, id, index);
}

// ---- ships ----

void giveGenesToShip(Action* a, void*, void* params) {
    const Args args(GIVE_TO_SHIP, params);
    if (Ship* s = shipOrError(a, GIVE_TO_SHIP, args, 1)) {
        const VCollection* given = args.list(0);
        const bool instantly = args.flag(2);
        // Room is asked for again before each gene, because the previous round may have filled the
        // last place. If five genes are given and the DNA has room for two, the first two go in
        // and the other three are dropped without an error.
        for (int i = 0; i < given->getSize() && s->genes->hasRoom(); ++i) {
            Gene* g = newCopy(geneAt(given->element(i)));
            if (instantly) {
                // An instant gene brings its hit points at once, in proportion to its level: level
                // 3 adds three times HP_WEIGHT.
                s->hitPoints += float(Gene::HP_WEIGHT) * g->level;
            } else {
                // grows in through the genetics update
                g->transferKind = Gene::TO_GENE_POOL;
                // The state, the zero current level and the transit count belong together. The
                // gene keeps the record's full level while its current level begins at zero, and
                // the ship counts one more gene on its way.
                g->state = Gene::ARRIVING;
                g->currentLevel = 0.0f;
                ++s->geneTransfer.transit;
            }
            append(s->genes, g);
        }
    }
    // Handlers that return no value end with this call on every path, also after an error, so do
    // not return early above it.
    steps::closing(a);
}

void removeGenesOfShip(Action* a, void*, void* params) {
    const Args args(REMOVE_OF_SHIP, params);
    if (Ship* s = shipOrError(a, REMOVE_OF_SHIP, args, 0)) {
        const bool instantly = args.flag(2);
        // The index is not advanced here but in the branches, and the size is read anew each
        // round, because an instant removal shortens the list under the loop.
        for (int i = 0; i < s->genes->getSize();) {
            // held while the condition runs
            MCore::MSmartPtr<Gene> gene(s->genes->getGene(i));
            setGene(args.lateField(1, 0), *gene.get());
            if (!args.test(a, 1)) {
                ++i;
            } else if (instantly) {
                // The next gene moves into position i, so i stays. With genes A, B, C and B
                // removed at 1, the next round tests C at 1.
                s->genes->removeGene(i);
            } else {
                // A gene that leaves gradually is only marked and remains in the list for now. The
                // index must therefore advance, or the same gene would be tested forever.
                gene->transferKind = Gene::TO_SELL_BASKET;
                gene->state = Gene::LEAVING;
                ++s->geneTransfer.transit;
                ++i;
            }
        }
    }
    steps::closing(a);
}

void increaseLevelOfGenesInShips(Action* a, void*, void* params) {
    const Args args(INCREASE_LEVEL, params);
    {
        // The inner block ends the life of the group and its iterator before the closing step
        // runs.
        Group group;
        convertEntityCollectionToGroup(&group, args.list(0));
        Group::Iterator it(&group);
        // The size bounds the loop, and each entity is still tested for null. Entities that are
        // not ships are skipped silently, unlike in the functions that take a single ship.
        for (int i = 0; i < group.getSize(); ++i)
            if (Entity* e = it.getNextEntity())
                if (Ship* s = Ship::of(e))
                    s->genes->increaseLevelOfGenes(args.real(1));
    }
    steps::closing(a);
}

// With no ship the error is reported and 0 is still written, so the script gets a defined number.
void numGenesInShip(Action* a, void* r, void* params) {
    const Args args(NUM_IN_SHIP, params);
    Ship* s = shipOrError(a, NUM_IN_SHIP, args, 0);
    steps::put<int32_t>(r, s ? s->genes->getSize() : 0);
}

// Gives the maximum size of the DNA, not the places still free; the free ones are this minus
// numGenesInShip.
void numGeneSlotsInShip(Action* a, void* r, void* params) {
    const Args args(SLOTS_IN_SHIP, params);
    Ship* s = shipOrError(a, SLOTS_IN_SHIP, args, 0);
    steps::put<int32_t>(r, s ? s->genes->getMaxSize() : 0);
}

// The result must already be a collection. Copies are appended in DNA order to whatever it holds;
// it is not emptied first.
void copiesOf(const DNA* dna, void* r) {
    for (int i = 0; i < dna->getSize(); ++i)
        addCopyTo(static_cast<VCollection*>(r), *dna->getGene(i));
}

void genesOfShip(Action* a, void* r, void* params) {
    const Args args(GENES_OF_SHIP, params);
    if (Ship* s = shipOrError(a, GENES_OF_SHIP, args, 0))
        copiesOf(s->genes, r);
}

void isMutating(Action* a, void* r, void* params) {
    const Args args(IS_MUTATING, params);
    if (Ship* s = shipOrError(a, IS_MUTATING, args, 0))
        scriptargs::putBool(r, s->genes->hasMorphingGenes());
}

// ---- parties ----

void giveToParty(Action* a, int id, void* params, bool genesToo) {
    // Shared by both giving functions. Each given gene becomes a blueprint, and genesToo decides
    // whether the pool receives a gene as well.
    const Args args(id, params);
    if (Player* p = poolOwner(a, id, args.integer(1))) {
        const VCollection* given = args.list(0);
        for (int i = 0; i < given->getSize(); ++i) {
            // This object lasts for one round only and stays ours, while the gene for the pool
            // comes from the heap because append gives it away.
            Gene blueprint;
            static_cast<GeneRecord&>(blueprint) = geneAt(given->element(i));
            p->addBlueprint(&blueprint);
            if (genesToo)
                append(p->genePool, newCopy(blueprint));
        }
    }
    steps::closing(a);
}

void giveGenesToParty(Action* a, void*, void* params) {
    giveToParty(a, GIVE_TO_PARTY, params, true);
}

void giveBlueprintsToParty(Action* a, void*, void* params) {
    giveToParty(a, GIVE_BLUEPRINTS, params, false);
}

// Removes the genes of the DNA for which the condition holds; a removed
// position is tested again.
void removeWhere(Action* a, const Args& args, DNA* dna, bool keepItems) {
    // Same index rule as in removeGenesOfShip: go forward only when the gene stays.
    for (int i = 0; i < dna->getSize();) {
        // The smart pointer keeps the gene alive through the condition and through its own removal
        // from the DNA.
        MCore::MSmartPtr<Gene> gene(dna->getGene(i));
        // Items are passed over before the condition runs, so a script condition with side effects
        // never sees them here.
        if (keepItems && gene->isItem()) {
            ++i;
            continue;
        }
        setGene(args.lateField(1, 0), *gene.get());
        if (args.test(a, 1))
            dna->removeGene(i);
        else
            ++i;
    }
}

// The gene pool is worked through in every case, and the blueprints come in addition.
// RemoveBlueprintsOfParty therefore runs the condition over both lists, the pool first. The flag
// for sparing items applies to the pool alone.
void removeOfParty(Action* a, int id, void* params, bool blueprints, bool keepItems) {
    const Args args(id, params);
    if (Player* p = poolOwner(a, id, args.integer(0))) {
        removeWhere(a, args, p->genePool, keepItems);
        if (blueprints)
            removeWhere(a, args, p->blueprints, false);
    }
    steps::closing(a);
}

void removeGenesOfParty(Action* a, void*, void* params) {
    removeOfParty(a, REMOVE_OF_PARTY, params, false, false);
}

void removeBlueprintsOfParty(Action* a, void*, void* params) {
    removeOfParty(a, REMOVE_BLUEPRINTS, params, true, false);
}

void removeGenesOfPartyButNotItems(Action* a, void*, void* params) {
    removeOfParty(a, REMOVE_BUT_NOT_ITEMS, params, false, true);
}

// Returns the party's own DNA, not a copy, or null once the error is reported. The callers hold it
// as const and only count or copy from it.
DNA* poolOf(Action* a, int id, void* params, bool blueprints) {
    Player* p = scriptargs::partyOrError(a, id, Args(id, params).integer(0));
    return p ? (blueprints ? p->blueprints : p->genePool) : nullptr;
}

void numGenesInPool(Action* a, void* r, void* params) {
    const DNA* d = poolOf(a, NUM_IN_POOL, params, false);
    steps::put<int32_t>(r, d ? d->getSize() : 0);
}

void numBlueprintsInPool(Action* a, void* r, void* params) {
    const DNA* d = poolOf(a, NUM_BLUEPRINTS, params, true);
    steps::put<int32_t>(r, d ? d->getSize() : 0);
}

// When the party is missing, nothing is appended and the result collection stays as it was passed
// in.
void genePoolOfParty(Action* a, void* r, void* params) {
    if (const DNA* d = poolOf(a, POOL_OF_PARTY, params, false))
        copiesOf(d, r);
}

void blueprintPoolOfParty(Action* a, void* r, void* params) {
    if (const DNA* d = poolOf(a, BLUEPRINT_POOL, params, true))
        copiesOf(d, r);
}

// ---- single genes ----

void dnaFromGene(Action*, void* r, void* params) {
    // A DNA in a script is a collection of genes, so turning a gene into one means appending a
    // single copy to the result.
    addCopyTo(static_cast<VCollection*>(r), geneAt(Args(DNA_FROM_GENE, params).at(0)));
}

void geneName(Action*, void* r, void* params) {
    const GeneRecord& g = geneAt(Args(GENE_NAME, params).at(0));
    const char* name = Attribute::getBeautifiedName(g.type, g.index);
    // Cuts a name that does not fit VALUE_SIZE, terminator included, and writes an empty string
    // when there is no name. Passing the name through %s keeps a percent sign in it from being
    // read as a format.
    std::snprintf(static_cast<char*>(r), TString::VALUE_SIZE, "%s", name ? name : "");
}

void geneEqual(Action*, void* r, void* params) {
    const Args args(GENE_EQUAL, params);
    // Compares the two records by value through their equality operator, so separate copies can be
    // equal.
    scriptargs::putBool(r, geneAt(args.at(0)) == geneAt(args.at(1)));
}

void dnaContainsSpecificGene(Action* a, void* r, void* params) {
    const Args args(DNA_CONTAINS, params);
    const VCollection* dna = args.list(0);
    bool found = false;
    // Stops at the first match, so the condition is not run for the genes behind it. An empty
    // collection gives false.
    for (int i = 0; i < dna->getSize() && !found; ++i) {
        setGene(args.lateField(1, 0), geneAt(dna->element(i)));
        found = args.test(a, 1);
    }
    scriptargs::putBool(r, found);
}

void chooseGenes(Action* a, void* r, void* params) {
    const Args args(CHOOSE_GENES, params);
    const VCollection* dna = args.list(0);
    // Unlike the search above, this visits the whole collection. Matches are copied in their
    // original order, and equal genes are each tested and kept on their own.
    for (int i = 0; i < dna->getSize(); ++i) {
        const GeneRecord& g = geneAt(dna->element(i));
        setGene(args.lateField(1, 0), g);
        if (args.test(a, 1))
            addCopyTo(static_cast<VCollection*>(r), g);
    }
}

void geneAttribute(Action*, void* r, void* params) {
    const GeneRecord& g = geneAt(Args(GENE_ATTRIBUTE, params).at(0));
    // Puts two index ranges into one number: abilities keep their index, and other kinds follow
    // after the last ability. Index 3 gives 3 for an ability and NUM_ABILITIES + 3 otherwise, so
    // the two cannot collide.
    steps::put<int32_t>(r, g.type == ATTRIBUTE_ABILITY ? g.index : Ship::NUM_ABILITIES + g.index);
}

// Pairs script names with handlers. The strings must match the engine's names exactly; the order
// of rows has no effect, as binding goes by name.
const steps::Binding BINDINGS[] = {
    {"GiveGenesToShip", giveGenesToShip},
    {"RemoveGenesOfShip", removeGenesOfShip},
    {"GiveGenesToParty", giveGenesToParty},
    {"GiveBlueprintsToParty", giveBlueprintsToParty},
    {"RemoveGenesOfParty", removeGenesOfParty},
    {"RemoveBlueprintsOfParty", removeBlueprintsOfParty},
    {"RemoveGenesOfPartyButNotItems", removeGenesOfPartyButNotItems},
    {"IncreaseLevelOfGenesInShips", increaseLevelOfGenesInShips},
    {"NumGenesInPool", numGenesInPool},
    {"GenePoolOfParty", genePoolOfParty},
    {"NumBlueprintsInPool", numBlueprintsInPool},
    {"BlueprintPoolOfParty", blueprintPoolOfParty},
    {"NumGenesInShip", numGenesInShip},
    {"NumGeneSlotsInShip", numGeneSlotsInShip},
    {"GenesOfShip", genesOfShip},
    {"DNAFromGene", dnaFromGene},
    {"GeneName", geneName},
    {"GeneEqual", geneEqual},
    {"DNAContainsSpecificGene", dnaContainsSpecificGene},
    {"ChooseGenes", chooseGenes},
    {"GeneAttribute", geneAttribute},
    {"IsMutating", isMutating},
};

} // namespace

// A name that cannot be bound is logged by bindGameFunction, and the loop goes on with the rest.
void registerGeneFunctions() {
    for (const steps::Binding& b : BINDINGS)
        bindGameFunction(b.name, b.handler);
}
