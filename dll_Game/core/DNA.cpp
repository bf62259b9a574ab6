/*
 * Keeps an ordered list of reference-counted genes and does the work around it: editing,
 * searching, choosing the best gene, summing genes into a ship's records, and reading or writing
 * text. Nearly every addition ends in addGene, which enforces the maximum and stamps the creation
 * tick, while removals by description go through findFirst and removeGene. Positions shift down
 * when a gene is erased, so the loops that remove while walking take care of their index. A gene
 * may be held by several lists after an assignment, and a change to its levels then shows in all
 * of them.
 */
#include "core/DNA.h"

#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "foundation/Log.h"
#include "foundation/Random.h"
#include "foundation/TextBuffer.h"
#include "framework/Framework.h"
#include "core/GameState.h"
#include "core/ModifierState.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Cuts toward zero, so level 2.9 matches 2, and both 0.5 and -0.5 match 0. Lookups by whole level
// depend on this.
int truncated(float level) {
    return int(level);
}

int tickNow() {
    return Framework::framework ? Framework::framework->getTickCount() : 0;
}

// Clamps the indent so that the tabs and the closing zero fit in size: with size 64, an indent of
// 100 gives 63 tabs.
void writeIndent(char* line, int size, int indent) {
    int tabs = indent < 0 ? 0 : indent >= size ? size - 1 : indent;
    std::memset(line, '\t', std::size_t(tabs));
    line[tabs] = 0;
}

// The count of a count line: its first word, a whole number; false otherwise.
bool readCount(const char* line, const char* keyword, long* count) {
    // With a keyword the count is the second word, as in "numGenes 3"; without one it is the
    // first.
    LineTokens tokens(line, File::LINE_SIZE);
    const char* word = tokens.next();
    if (keyword) {
        if (!LineTokens::sameNoCase(word, keyword))
            return false;
        word = tokens.next();
    }
    if (!word)
        return false;
    char* end = nullptr;
    *count = std::strtol(word, &end, 10);
    // strtol leaves end at the start of the word when it finds no digits. Trailing characters are
    // tolerated, so "12x" reads as 12, and the sign is left for the callers to check.
    return end != word;
}

void logSkipped(const char* line) {
    if (Framework::framework && Framework::framework->log)
        Framework::framework->log->append("DNA: gene line left out: %s\n", line ? line : "(none)");
}

} // namespace

DNA::DNA(int max) : maxSize(max) {}

// The -1 is only a starting value; set replaces it with the other's maximum before it adds the
// copies.
DNA::DNA(const DNA& other) : TRecycled<DNA>(), maxSize(-1) {
    set(&other);
}

DNA& DNA::operator=(const DNA& other) {
    if (this != &other) {
        maxSize = other.maxSize;
        genes = other.genes;
    }
    return *this;
}

void DNA::addNew(Gene* gene) {
    // Holds a reference during the call, so a gene that addGene refuses is released on return
    // instead of leaking.
    MCore::MSmartPtr<Gene> keep(gene);
    addGene(gene);
}

void DNA::set(const DNA* other) {
    // Setting a DNA from itself must stop here, because clearing the list would also empty the
    // source.
    if (!other || other == this)
        return;
    genes.clear();
    maxSize = other->maxSize;
    for (const MCore::MSmartPtr<Gene>& g : other->genes)
        addNew(new Gene(*g));
}

void DNA::attach(const DNA* other) {
    if (!other)
        return;
    // Works on a snapshot, since other may be this same DNA and appending to a vector while
    // walking it would invalidate the iteration.
    std::vector<MCore::MSmartPtr<Gene>> theirs = other->genes;
    int total = getSize() + int(theirs.size());
    if (maxSize < total)
        maxSize = total;
    for (const MCore::MSmartPtr<Gene>& g : theirs)
        addNew(new Gene(*g));
}

void DNA::clear() {
    genes.clear();
}

bool DNA::addGene(Gene* gene) {
    if (!gene || (maxSize >= 0 && getSize() >= maxSize))
        return false;
    // The tick is written into the gene itself, so a gene moved in from another DNA is stamped
    // anew.
    gene->creationTick = tickNow();
    genes.push_back(MCore::MSmartPtr<Gene>(gene));
    return true;
}

void DNA::setGene(int position, Gene* gene) {
    if (Gene* target = getGene(position))
        if (gene)
            *target = *gene;
}

void DNA::removeGene(int position) {
    // A position outside the list is ignored. removeFirst and removeGeneById rely on this when a
    // search returns -1.
    if (position >= 0 && position < getSize())
        genes.erase(genes.begin() + position);
}

void DNA::removeGeneById(int id) {
    removeGene(findGeneById(id));
}

bool DNA::removeGhostOfGene(int id) {
    return removeFirst([id](const Gene& g) { return g.state == Gene::GHOST && g.ghostOf == id; });
}

int DNA::remove(const DNA* other) {
    if (!other)
        return 0;
    int removed = 0;
    // Walks from the back, so an erase moves only genes that have already been checked.
    for (int i = getSize() - 1; i >= 0; --i) {
        if (other->contains(genes[std::size_t(i)].get())) {
            removeGene(i);
            ++removed;
        }
    }
    return removed;
}

void DNA::deleteGenesByDnaDescription(const DNA* other) {
    if (!other)
        return;
    std::vector<MCore::MSmartPtr<Gene>> theirs = other->genes;
    // Each gene of the description takes away at most one match, the first in the list: two equal
    // entries remove two genes. Levels are compared with a small tolerance instead of exactly.
    for (const MCore::MSmartPtr<Gene>& g : theirs)
        removeFirst([&g](const Gene& mine) {
            return mine.type == g->type && mine.index == g->index &&
                   std::fabs(mine.level - g->level) <= 0.000001f;
        });
}

void DNA::deleteGenesByDnaDescriptionLevelFree(const DNA* other) {
    if (!other)
        return;
    std::vector<MCore::MSmartPtr<Gene>> theirs = other->genes;
    for (const MCore::MSmartPtr<Gene>& g : theirs)
        removeFirst([&g](const Gene& mine) { return mine.type == g->type && mine.index == g->index; });
}

void DNA::deleteGeneByDescription(int type, int level) {
    removeFirst([=](const Gene& g) { return g.type == type && truncated(g.level) == level; });
}

int DNA::transferGenesFrom(DNA* source, int limit) {
    if (!source)
        return -1;
    if (source == this)
        return 0;
    int n = source->getSize();
    if (limit >= 0 && limit < n)
        n = limit;
    int moved = 0;
    int position = 0;
    // Looks at n genes in all, refused ones included. A move brings the next gene to the same
    // position, so position advances only on a refusal. With source A, B, C, a limit of 2 and room
    // for one, A moves, B is refused and stays, and the result is 1.
    for (int i = 0; i < n; ++i) {
        // This reference keeps the gene alive while it changes lists.
        MCore::MSmartPtr<Gene> gene = source->genes[std::size_t(position)];
        if (addGene(gene.get())) {
            source->removeGene(position);
            ++moved;
        } else {
            ++position;
        }
    }
    return moved;
}

bool DNA::spendCharge(AttributeType type, int index) {
    int weakest = -1;
    for (int i = 0; i < getSize(); ++i) {
        const Gene* g = genes[std::size_t(i)].get();
        if (g->type == type && g->index == index &&
            (weakest < 0 || g->level < genes[std::size_t(weakest)]->level))
            weakest = i;
    }
    if (weakest < 0)
        return false;
    Gene* g = genes[std::size_t(weakest)].get();
    // A gene with this flag serves the request without losing any level, so it is never used up
    // here.
    if (g->isItemFlag)
        return true;
    // The three levels go down together, but only level decides removal. A gene at 1.5 drops to
    // 0.5 and stays; the next charge takes it to -0.5 and removes it.
    g->currentLevel -= 1;
    g->spareLevel -= 1;
    g->level -= 1;
    if (g->level <= 0)
        removeGene(weakest);
    return true;
}

void DNA::increaseLevelOfGenes(float amount) {
    for (MCore::MSmartPtr<Gene>& g : genes) {
        g->currentLevel += amount;
        g->spareLevel += amount;
        g->level += amount;
    }
}

// ---- queries ----

Gene* DNA::getGene(int position) const {
    // Returns null for -1 as well, which lets the searches pass a failed findFirst straight in.
    return position >= 0 && position < getSize() ? genes[std::size_t(position)].get() : nullptr;
}

Gene* DNA::getGeneById(int id) const {
    return getGene(findGeneById(id));
}

int DNA::findGeneById(int id) const {
    return findFirst([id](const Gene& g) { return g.id == id; });
}

Gene* DNA::getGene(int type, int index, int level) const {
    return getFirst(
        [=](const Gene& g) { return g.type == type && g.index == index && truncated(g.level) == level; });
}

bool DNA::contains(const Gene* gene) const {
    if (!gene)
        return false;
    for (const MCore::MSmartPtr<Gene>& g : genes)
        if (g->equalTo(gene))
            return true;
    return false;
}

int DNA::countGenes(int type, int index, int level) const {
    int n = 0;
    for (const MCore::MSmartPtr<Gene>& g : genes)
        if (g->type == type && g->index == index && truncated(g->level) == level)
            ++n;
    return n;
}

int DNA::countGenes(const Gene* gene) const {
    if (!gene)
        return 0;
    int n = 0;
    // Unlike the overload above, this one also requires both genes to agree on being items.
    for (const MCore::MSmartPtr<Gene>& g : genes)
        if (g->type == gene->type && g->index == gene->index && g->isItem() == gene->isItem() &&
            truncated(g->level) == truncated(gene->level))
            ++n;
    return n;
}

int DNA::findMaxLevel() const {
    int best = 0;
    for (const MCore::MSmartPtr<Gene>& g : genes)
        if (truncated(g->level) > best)
            best = truncated(g->level);
    return best;
}

int DNA::findMaxLevel(AttributeType type, int index) const {
    int best = 0;
    for (const MCore::MSmartPtr<Gene>& g : genes)
        if (g->type == type && g->index == index && truncated(g->level) > best)
            best = truncated(g->level);
    return best;
}

Gene* DNA::getGhostOfGene(int id) const {
    return getFirst([id](const Gene& g) { return g.state == Gene::GHOST && g.ghostOf == id; });
}

bool DNA::hasMorphingGenes() const {
    for (const MCore::MSmartPtr<Gene>& g : genes)
        if (g->state != Gene::STABLE)
            return true;
    return false;
}

int DNA::getNumItems() const {
    int n = 0;
    for (const MCore::MSmartPtr<Gene>& g : genes)
        if (g->isItem())
            ++n;
    return n;
}

bool DNA::operator==(const DNA& other) const {
    if (getSize() != other.getSize())
        return false;
    int pairs = 0;
    for (const MCore::MSmartPtr<Gene>& a : genes)
        for (const MCore::MSmartPtr<Gene>& b : other.genes)
            if (a->type == b->type && a->index == b->index && a->level == b->level)
                ++pairs;
    return pairs == getSize();
}

float DNA::calcCloningDuration() const {
    float total = 0;
    // Uses the size of the level, so a gene at -2 adds as much time as one at 2.
    for (const MCore::MSmartPtr<Gene>& g : genes)
        total += float(Gene::TIME_WEIGHT) * std::fabs(g->level);
    return total;
}

int DNA::calcValueInBlood() const {
    int total = 0;
    for (const MCore::MSmartPtr<Gene>& g : genes)
        total += g->calcValueInBlood();
    return total;
}

// ---- best genes ----

Gene* DNA::GetBestAbilityGene(int ability) const {
    Gene* best = nullptr;
    float bestLevel = 0;
    for (const MCore::MSmartPtr<Gene>& g : genes) {
        // Starting from 0 with a strict comparison means genes at or below 0 are not chosen, and
        // the first of equal genes wins.
        if (g->type == ATTRIBUTE_ABILITY && g->index == ability && g->currentLevel > bestLevel) {
            best = g.get();
            bestLevel = g->currentLevel;
        }
    }
    return best;
}

// Keeps the highest current level among weapon genes that pass the test. With levels 2, 3, 3 the
// first 3 replaces the 2 without a draw, and the second 3 takes over only if its draw gives 1.
// Without a generator the earlier gene stays.
template <class Test> Gene* DNA::bestWeapon(Test test) const {
    Gene* best = nullptr;
    float bestLevel = 0;
    Random* random = Framework::framework ? Framework::framework->random : nullptr;
    for (const MCore::MSmartPtr<Gene>& g : genes) {
        if (g->type != ATTRIBUTE_WEAPON)
            continue;
        const Weapon* weapon = Attribute::getWeapon(g->index);
        if (!weapon || !test(*weapon))
            continue;
        bool better = g->currentLevel > bestLevel;
        // one draw per tie, in DNA order, so every machine picks alike
        if (!better && g->currentLevel == bestLevel && random)
            better = random->genLong(2) == 1;
        if (better) {
            best = g.get();
            bestLevel = g->currentLevel;
        }
    }
    return best;
}

Gene* DNA::GetBestAutomaticWeaponGene(int carrierType) const {
    return bestWeapon([carrierType](const Weapon& w) {
        // A carrier type of -1 accepts weapons of any carrier.
        return w.flags(Weapon::CATEGORY) == Weapon::FIREPOWER &&
               (carrierType == -1 || w.flags(Weapon::CARRIER_TYPE) == carrierType);
    });
}

Gene* DNA::GetBestArtilleryWeaponGene() const {
    return bestWeapon([](const Weapon& w) { return w.flags(Weapon::CATEGORY) == Weapon::ARTILLERY; });
}

Gene* DNA::GetBestCriplerWeaponGene() const {
    return bestWeapon([](const Weapon& w) { return w.flags(Weapon::CATEGORY) == Weapon::CRIPPLER; });
}

Gene* DNA::GetBestBoosterWeaponGene() const {
    return bestWeapon([](const Weapon& w) { return w.flags(Weapon::CATEGORY) == Weapon::BOOSTER; });
}

Gene* DNA::GetBestHealWeaponGene() const {
    return bestWeapon(
        [](const Weapon& w) { return (w.flags(Weapon::EFFECT_ON_HP) & Weapon::HP_HEALS) != 0; });
}

Gene* DNA::GetBestProjectileProtectWeaponGene() const {
    return bestWeapon([](const Weapon& w) {
        return (w.flags(Weapon::EFFECT_ON_WEAPONS) & Weapon::PROTECTS_FROM_PROJECTILES) != 0;
    });
}

Gene* DNA::GetBestDeCriplerWeaponGene() const {
    return bestWeapon([](const Weapon& w) {
        return (w.flags(Weapon::EFFECT_ON_WEAPONS) & Weapon::REMOVES_CRIPPLING) != 0;
    });
}

// ---- the genetics sum ----

void DNA::toAttributes(Attribute abilities[], Attribute weapons[], ModifierState states[]) const {
    // Resets the records first and then adds the genes, so that repeated sums start from the same
    // base. Each array may be null, and genes of its kind are then passed over.
    const int numWeapons = Attribute::getNumWeapons();
    const int numModifiers = Attribute::getNumModifiers();
    auto reset = [](Attribute& a) {
        // a record the ship definition gives keeps its flags, but its level
        // restarts from the definition's like every other, or it would grow
        // with each sum
        a.level = a.baseLevel;
        if (!a.fixed)
            a.present = a.positive = 0;
    };
    if (abilities)
        for (int i = 0; i < Attribute::MAX_ABILITIES; ++i)
            reset(abilities[i]);
    if (weapons)
        for (int i = 0; i < numWeapons; ++i)
            reset(weapons[i]);
    if (states)
        for (int i = 0; i < numModifiers; ++i)
            if (states[i].origin == ModifierState::FROM_GENES)
                states[i].level = 0;
    for (const MCore::MSmartPtr<Gene>& g : genes) {
        // Ghosts stay in the list but add nothing to the sum.
        if (g->state == Gene::GHOST)
            continue;
        Attribute* record = nullptr;
        if (g->type == ATTRIBUTE_ABILITY && abilities && g->index >= 0 && g->index < Attribute::MAX_ABILITIES)
            record = &abilities[g->index];
        else if (g->type == ATTRIBUTE_WEAPON && weapons && g->index >= 0 && g->index < numWeapons)
            record = &weapons[g->index];
        if (record) {
            record->level += g->currentLevel;
            record->present = 1;
            // One gene above 0 is enough to set this, even if the total ends lower: a base level
            // of 1 with genes of 2 and -4 gives level -1 with positive set.
            if (g->currentLevel > 0)
                record->positive = 1;
        } else if (g->type == ATTRIBUTE_MODIFIER && states && g->index >= 0 && g->index < numModifiers) {
            ModifierState& s = states[g->index];
            // States of any other origin take nothing from the genes.
            if (s.origin == ModifierState::FROM_DEFINITION || s.origin == ModifierState::FROM_GENES)
                s.level += g->currentLevel;
        }
    }
}

// ---- text ----

bool DNA::load(File* file) {
    const char* line = file ? file->getLine(false) : nullptr;
    if (!line)
        return false;
    // From here on the old genes are gone, even if the count turns out unreadable; only a missing
    // line leaves them in place.
    clear();
    long count = 0;
    if (!readCount(line, nullptr, &count) || count < 0)
        return false;
    for (long i = 0; i < count; ++i) {
        MCore::MSmartPtr<Gene> gene(new Gene);
        if (!gene->load(file))
            return false;
        // A full list drops the gene, but its line has been read, so the file still ends up past
        // the whole block.
        addGene(gene.get());
    }
    return true;
}

void DNA::save(File* file, int indent) const {
    if (!file)
        return;
    char line[80];
    // The limit of 64 leaves at least 17 of the 80 bytes for the count, enough for any 32-bit int
    // and its zero.
    writeIndent(line, 64, indent);
    std::size_t used = std::strlen(line);
    std::snprintf(line + used, sizeof line - used, "%d", getSize());
    file->putLine(line);
    for (const MCore::MSmartPtr<Gene>& g : genes)
        g->save(file, indent);
}

void DNA::saveToBuffer(TextBuffer* buffer) const {
    if (!buffer)
        return;
    // Writes gene lines only. A caller that wants init to read them back has to put the "numGenes
    // N" line before them.
    for (const MCore::MSmartPtr<Gene>& g : genes) {
        char text[Gene::TEXT_SIZE];
        g->save(text);
        if (char* out = buffer->allocateLine())
            std::snprintf(out, std::size_t(TextBuffer::LINE_CHARS), "%s", text);
    }
}

bool DNA::init(const TextBuffer* buffer, int line) {
    long count = 0;
    if (!buffer || !readCount(buffer->getLine(line), "numGenes", &count))
        return false;
    if (count < 0 || count > MAX_BLOCK_GENES || line + count >= buffer->getNumLines())
        return false;
    // Genes are gathered here first, so that a bad line can return before the current list is
    // touched.
    std::vector<MCore::MSmartPtr<Gene>> read;
    for (long i = 1; i <= count; ++i) {
        MCore::MSmartPtr<Gene> gene(new Gene);
        if (!gene->load(buffer->getLine(line + int(i))))
            return false;
        read.push_back(gene);
    }
    clear();
    for (const MCore::MSmartPtr<Gene>& g : read)
        addGene(g.get());
    return true;
}

// Returns an empty DNA, not null, when the buffer or count is missing, unlike the File overload.
// The caller owns the result.
DNA* DNA::createFromDef(const TextBuffer* buffer, int line) {
    DNA* dna = new DNA(-1);
    long count = 0;
    if (!buffer || !readCount(buffer->getLine(line), nullptr, &count))
        return dna;
    for (long i = 1; i <= count && line + i < buffer->getNumLines(); ++i) {
        const char* text = buffer->getLine(line + int(i));
        MCore::MSmartPtr<Gene> gene(new Gene);
        if (gene->load(text))
            dna->addGene(gene.get());
        else
            logSkipped(text);
    }
    return dna;
}

DNA* DNA::createFromDef(File* file) {
    DNA* dna = new DNA(-1);
    if (dna->load(file))
        return dna;
    delete dna;
    return nullptr;
}

void DNA::ApplyDroppingRule() {
    GameState* match = GameState::current();
    if (!match)
        return;
    // Moves on only past a kept gene, because a removal puts the next one at i. Without a current
    // match the list stays as it is.
    for (int i = 0; i < getSize();) {
        if (match->geneDropRules.DropGene(getGene(i)))
            ++i;
        else
            removeGene(i);
    }
}
