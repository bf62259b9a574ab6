#pragma once

#include "foundation/MSmartPtr.h"
#include "foundation/TRecycled.h"
#include "ships/Gene.h"

#include <vector>

class File;

// An ordered list of shared genes, pooled as "Game.DNA". A maximum size of
// -1 leaves it unbounded. The DNA owns one reference to each gene.
//
// File form: a line whose first word is the gene count, then that many gene
// lines, each after the same indent of tabs.
class DNA : public TRecycled<DNA> {
public:
    explicit DNA(int maxSize = -1);
    // Copies of the other's genes.
    DNA(const DNA& other);
    // Shares the other's genes.
    DNA& operator=(const DNA& other);
    ~DNA() = default;

    static const char* getClassName() { return "Game.DNA"; }

    // Replaces the genes by copies of the other's and takes its maximum.
    void set(const DNA* other);
    void clear();

    int getSize() const { return int(genes.size()); }
    int getMaxSize() const { return maxSize; }
    bool hasRoom() const { return maxSize < 0 || getSize() < maxSize; }

    // False for a null gene or a full list; stamps the gene's creation tick.
    bool addGene(Gene* gene);
    void removeGene(int position);
    void removeGeneById(int id);
    // Removes every gene that other contains; how many went.
    int remove(const DNA* other);

    Gene* getGene(int position) const { return genes[std::size_t(position)].get(); }
    Gene* getGeneById(int id) const;
    int findGeneById(int id) const;
    // The first gene of that type and index whose truncated level is level.
    Gene* getGene(int type, int index, int level) const;
    // A gene with the same type, index and level.
    bool contains(const Gene* gene) const;
    int countGenes(int type, int index, int level) const;
    int countGenes(const Gene* gene) const;
    // The highest truncated level, 0 when none is above 0.
    int findMaxLevel() const;
    int findMaxLevel(AttributeType type, int index) const;
    float calcCloningDuration() const;
    int calcValueInBlood() const;
    // Same count and as many pairs of equal genes as the count.
    bool operator==(const DNA& other) const;

    // Keeps only the genes the match's drop rules let drop.
    void ApplyDroppingRule();

    // False with no count line, a negative count or a gene line that does
    // not read (the genes read so far stay).
    bool load(File* file);
    void save(File* file, int indent) const;

private:
    // Adds a gene nobody holds yet; a full list frees it.
    void addNew(Gene* gene);

    int maxSize;
    std::vector<MCore::MSmartPtr<Gene>> genes;
};
