#pragma once

#include "foundation/MSmartPtr.h"
#include "foundation/TRecycled.h"
#include "core/Gene.h"

#include <vector>

class File;
class TextBuffer;
struct ModifierState;

// A bounded, ordered list of shared genes (a ship's genes and inventory, a
// party's gene pool and blueprints), pooled as "Game.DNA". A maximum of -1
// leaves it unbounded. The DNA owns one reference to each gene; only
// assignment shares genes, every other copy makes new ones.
//
// File form: a line whose first word is the gene count, then that many gene
// lines, each after the same indent of tabs. Buffer form (instance
// parameters): a "numGenes N" line, then N gene lines, at most 20.
class DNA : public TRecycled<DNA> {
public:
    enum { MAX_BLOCK_GENES = 20 };

    explicit DNA(int maxSize = -1);
    // Copies of the other's genes.
    DNA(const DNA& other);
    // Shares the other's genes.
    DNA& operator=(const DNA& other);
    ~DNA() = default;

    static const char* getClassName() { return "Game.DNA"; }

    // Copies of the other's genes in place of these, with its maximum.
    void set(const DNA* other);
    // Appends copies of the other's genes, raising the maximum to fit them.
    void attach(const DNA* other);
    void clear();
    void randomize() { clear(); }

    int getSize() const { return int(genes.size()); }
    int getMaxSize() const { return maxSize; }
    bool hasRoom() const { return maxSize < 0 || getSize() < maxSize; }
    int getFreeRoom() const { return maxSize - getSize(); }

    // False for a null gene or a full list; stamps the gene's creation tick.
    bool addGene(Gene* gene);
    void setGene(int position, Gene* gene);
    void removeGene(int position);
    void removeGeneById(int id);
    bool removeGhostOfGene(int id);
    // Removes every gene that other contains; how many went.
    int remove(const DNA* other);
    void deleteGenesByDnaDescription(const DNA* other);
    void deleteGenesByDnaDescriptionLevelFree(const DNA* other);
    void deleteGeneByDescription(int type, int level);
    // Moves the first genes of source (all, or limit); a gene this DNA
    // refuses stays in the source. The number moved, -1 for no source.
    int transferGenesFrom(DNA* source, int limit);
    // Keeps only the genes the match's drop rules let drop.
    void ApplyDroppingRule();
    // One charge of the weakest gene of the attribute.
    bool spendCharge(AttributeType type, int index);
    void increaseLevelOfGenes(float amount);

    // The position of the first gene match(Gene&) accepts, -1 when none.
    template <class Match> int findFirst(Match match) const {
        for (int i = 0; i < getSize(); ++i)
            if (match(*genes[std::size_t(i)]))
                return i;
        return -1;
    }
    // The first gene match accepts, null when none.
    template <class Match> Gene* getFirst(Match match) const { return getGene(findFirst(match)); }
    // Removes the first gene match accepts; whether one went.
    template <class Match> bool removeFirst(Match match) {
        const int i = findFirst(match);
        removeGene(i);
        return i >= 0;
    }

    // Null outside the list.
    Gene* getGene(int position) const;
    Gene* getGeneById(int id) const;
    int findGeneById(int id) const;
    // The first gene of that type and index whose truncated level is level.
    Gene* getGene(int type, int index, int level) const;
    bool contains(const Gene* gene) const;
    int countGenes(int type, int index, int level) const;
    int countGenes(const Gene* gene) const;
    // The highest truncated level, 0 when none is above 0.
    int findMaxLevel() const;
    int findMaxLevel(AttributeType type, int index) const;
    Gene* getGhostOfGene(int id) const;
    bool hasMorphingGenes() const;
    int getNumItems() const;
    bool operator==(const DNA& other) const;
    float calcCloningDuration() const;
    int calcValueInBlood() const;

    // The choices of ship behaviour: the gene of the highest current level
    // (above 0); weapon ties draw once each from the match's generator.
    Gene* GetBestAbilityGene(int ability) const;
    Gene* GetBestAutomaticWeaponGene(int carrierType) const;
    Gene* GetBestArtilleryWeaponGene() const;
    Gene* GetBestCriplerWeaponGene() const;
    Gene* GetBestBoosterWeaponGene() const;
    Gene* GetBestHealWeaponGene() const;
    Gene* GetBestProjectileProtectWeaponGene() const;
    Gene* GetBestDeCriplerWeaponGene() const;

    // The genetics sum into the ship's records (6 abilities, one per weapon
    // and one state per modifier of the tables).
    void toAttributes(Attribute abilities[], Attribute weapons[], ModifierState states[]) const;

    // False with no count line or a gene line that does not read (the genes
    // read so far stay).
    bool load(File* file);
    void save(File* file, int indent) const;
    void saveToBuffer(TextBuffer* buffer) const;
    // A "numGenes N" block at line; false (the DNA unchanged) for another
    // line, more than 20 genes, fewer lines than announced or a bad gene.
    bool init(const TextBuffer* buffer, int line);
    // A new unbounded DNA of a count line and its gene lines; lines that do
    // not read are left out and logged.
    static DNA* createFromDef(const TextBuffer* buffer, int line);
    // A new unbounded DNA of the file form, null when it does not read.
    static DNA* createFromDef(File* file);

private:
    // Adds a gene nobody holds yet; a full list frees it.
    void addNew(Gene* gene);
    // The best weapon gene whose definition passes the test.
    template <class Test> Gene* bestWeapon(Test test) const;

    int maxSize;
    std::vector<MCore::MSmartPtr<Gene>> genes;
};
