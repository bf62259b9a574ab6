/*
 * Holds a ship's genes as an ordered list, owned through smart pointers and optionally limited in
 * size. New genes enter through addGene, which enforces the limit and stamps the creation tick;
 * copying with set and loading both go that way. Searches go by id, by exact match or by whole
 * level, and the totals are summed afresh on each call. Saving writes the number of genes and then
 * each gene, which is the order load expects.
 */
#include "ships/DNA.h"

#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "framework/Framework.h"
#include "session/GameState.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Cuts toward zero: 2.9 counts as level 2 and -1.7 as -1.
int truncated(float level) {
    return int(std::trunc(level));
}

// Levels must be equal to the last fraction here, so 2.5 and 2.9 differ although the searches by
// whole level treat both as 2.
bool sameGene(const Gene& a, const Gene& b) {
    return a.type == b.type && a.index == b.index && a.level == b.level;
}

} // namespace

DNA::DNA(int maxSize_) : maxSize(maxSize_) {}

DNA::DNA(const DNA& other) : TRecycled<DNA>(), maxSize(-1) {
    set(&other);
}

// Copies the pointers, not the genes, whereas set() creates a new Gene for each entry.
DNA& DNA::operator=(const DNA& other) {
    maxSize = other.maxSize;
    genes = other.genes;
    return *this;
}

void DNA::set(const DNA* other) {
    // Without this check the clear below would empty the source before it is copied.
    if (other == this)
        return;
    genes.clear();
    if (!other)
        return;
    // The limit has to be taken over before the genes, because addGene checks against it. A null
    // source empties the list but leaves the limit alone.
    maxSize = other->maxSize;
    for (const MCore::MSmartPtr<Gene>& g : other->genes)
        addNew(new Gene(*g));
}

// Takes ownership in either case: a gene the list refuses is deleted.
void DNA::addNew(Gene* gene) {
    if (!addGene(gene))
        delete gene;
}

void DNA::clear() {
    genes.clear();
}

bool DNA::addGene(Gene* gene) {
    // A negative limit means no limit, and 0 admits nothing. On false the gene still belongs to
    // the caller.
    if (!gene || (maxSize >= 0 && getSize() >= maxSize))
        return false;
    gene->creationTick = Framework::framework ? Framework::framework->getTickCount() : 0;
    genes.emplace_back(gene);
    return true;
}

void DNA::removeGene(int position) {
    genes.erase(genes.begin() + position);
}

void DNA::removeGeneById(int id) {
    int i = findGeneById(id);
    if (i >= 0)
        removeGene(i);
}

// Every match goes, not one per gene in the other list: A, B, B minus B leaves A and returns 2.
int DNA::remove(const DNA* other) {
    if (!other)
        return 0;
    int removed = 0;
    for (int i = 0; i < getSize();) {
        if (other->contains(getGene(i))) {
            // The next gene slides into this position, so the index stays where it is.
            removeGene(i);
            ++removed;
        } else {
            ++i;
        }
    }
    return removed;
}

Gene* DNA::getGeneById(int id) const {
    int i = findGeneById(id);
    return i >= 0 ? getGene(i) : nullptr;
}

int DNA::findGeneById(int id) const {
    for (int i = 0; i < getSize(); ++i)
        if (genes[std::size_t(i)]->id == id)
            return i;
    return -1;
}

Gene* DNA::getGene(int type, int index, int level) const {
    for (const MCore::MSmartPtr<Gene>& g : genes)
        if (g->type == type && g->index == index && truncated(g->level) == level)
            return g.get();
    return nullptr;
}

bool DNA::contains(const Gene* gene) const {
    if (!gene)
        return false;
    for (const MCore::MSmartPtr<Gene>& g : genes)
        if (sameGene(*g, *gene))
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
    for (const MCore::MSmartPtr<Gene>& g : genes)
        if (g->type == gene->type && g->index == gene->index && g->isItem() == gene->isItem() &&
            truncated(g->level) == truncated(gene->level))
            ++n;
    return n;
}

int DNA::findMaxLevel() const {
    // Starting at 0 means an empty list, or one with only negative levels, answers 0.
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

float DNA::calcCloningDuration() const {
    float sum = 0;
    // Negative levels cost time too: levels 2 and -3 together weigh as much as 5.
    for (const MCore::MSmartPtr<Gene>& g : genes)
        sum += float(Gene::TIME_WEIGHT) * std::fabs(g->level);
    return sum;
}

int DNA::calcValueInBlood() const {
    int sum = 0;
    for (const MCore::MSmartPtr<Gene>& g : genes)
        sum += g->calcValueInBlood();
    return sum;
}

bool DNA::operator==(const DNA& other) const {
    if (getSize() != other.getSize())
        return false;
    int pairs = 0;
    for (const MCore::MSmartPtr<Gene>& a : genes)
        for (const MCore::MSmartPtr<Gene>& b : other.genes)
            if (sameGene(*a, *b))
                ++pairs;
    return pairs == getSize();
}

void DNA::ApplyDroppingRule() {
    GameState* match = GameState::current();
    if (!match)
        return;
    for (int i = 0; i < getSize();) {
        // A gene stays when DropGene answers true and is removed otherwise.
        if (match->geneDropRules.DropGene(getGene(i)))
            ++i;
        else
            removeGene(i);
    }
}

bool DNA::load(File* file) {
    const char* line = file ? file->getLine() : nullptr;
    if (!line)
        return false;
    // Cleared only once a line was read, so a missing file leaves the genes untouched. A later
    // failure keeps those read so far.
    clear();
    LineTokens tokens(line, int(std::strlen(line)));
    const char* first = tokens.next();
    if (!first)
        return false;
    char* end = nullptr;
    long count = std::strtol(first, &end, 10);
    if (end == first || count < 0)
        return false;
    // Every gene takes a line, so a count beyond the file ends at its end.
    for (long i = 0; i < count; ++i) {
        Gene* gene = new Gene;
        if (!gene->load(file)) {
            delete gene;
            return false;
        }
        // Genes beyond the size limit are still read and then deleted, which keeps the file
        // position right for whatever follows.
        addNew(gene);
    }
    return true;
}

void DNA::save(File* file, int indent) const {
    std::string tabs(std::size_t(indent > 0 ? indent : 0), '\t');
    file->printf("%s%d\n", tabs.c_str(), getSize());
    for (const MCore::MSmartPtr<Gene>& g : genes)
        g->save(file, indent);
}
