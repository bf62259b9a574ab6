// DNA: its edits, both text forms with bad lines, the best-gene choices with
// their random draws, and the genetics sum.
#include "GeneticsFixture.h"

#include "foundation/File.h"
#include "foundation/Random.h"
#include "foundation/TextBuffer.h"
#include "core/DNA.h"
#include "core/ModifierState.h"

#include <memory>
#include <string>

namespace {

// These tests exercise DNA, a list of reference-counted genes with an optional maximum size. The
// fixture writes a small arsenal and loads the tables, after which genes can be built by ability
// number or by weapon name. The tests then go through adding, copying, removing and moving genes,
// the choice of a best gene with its random draws, the sum of all genes into attribute records,
// and the file and buffer forms. Several expectations depend on exact positions in the list, so
// the order in which genes are added matters.
class DNATest : public GeneticsFixture {
protected:
    // The arsenal has to be on disk before loadTables() reads it, and weapon() depends on the
    // loaded names.
    DNATest() {
        writeArsenal();
        loadTables();
    }
    // The gene is returned without an owner. Once addGene() accepts it, the list holds a reference
    // to it, so the tests do not delete it themselves.
    Gene* ability(int index, int level) { return new Gene(ATTRIBUTE_ABILITY, index, level); }
    Gene* weapon(const char* name, int level) {
        return new Gene(ATTRIBUTE_WEAPON, Attribute::getWeaponIndex(name), level);
    }
    // Splits the text at line ends into buffer lines. For "a\nb" the first round takes "a" and
    // moves start to 2; the second finds no line end, takes the rest and stops. A line end at the
    // very end adds no empty line, and an empty text gives no lines at all.
    TextBuffer buffer(const std::string& text) {
        TextBuffer b;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            std::string line = text.substr(start, end - start);
            std::snprintf(b.allocateLine(), TextBuffer::LINE_CHARS, "%s", line.c_str());
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return b;
    }
};

TEST_F(DNATest, AddsWithinItsMaximumAndCountsRoom) {
    DNA dna(2);
    EXPECT_FALSE(dna.addGene(nullptr));
    // Set before the first addGene(), which stamps the gene with the current tick.
    sim.fw().tickCount = 9;
    // Smart pointers keep the genes alive whether or not a list accepts them. For the accepted
    // gene a this gives a count of 2, one for the pointer and one for the list.
    MCore::MSmartPtr<Gene> a(ability(0, 1)), b(ability(1, 1)), c(ability(2, 1));
    EXPECT_TRUE(dna.addGene(a.get()));
    EXPECT_EQ(a->creationTick, 9);
    EXPECT_TRUE(dna.addGene(b.get()));
    EXPECT_FALSE(dna.hasRoom());
    EXPECT_FALSE(dna.addGene(c.get()));
    EXPECT_EQ(dna.getFreeRoom(), 0);
    EXPECT_EQ(a->getRefCount(), 2);
    // A maximum of 0 means a list that takes nothing; it must not be confused with the unlimited
    // one below.
    DNA none(0);
    EXPECT_FALSE(none.addGene(c.get()));
    DNA unlimited;
    for (int i = 0; i < 3; ++i)
        unlimited.addGene(ability(i, 1));
    // An unlimited list has the maximum -1, so three genes give -1 - 3 = -4. A negative result
    // therefore does not mean that the list is full; hasRoom() answers that question.
    EXPECT_EQ(unlimited.getFreeRoom(), -4);
    EXPECT_TRUE(unlimited.hasRoom());
    EXPECT_EQ(unlimited.getGene(3), nullptr);
    EXPECT_EQ(unlimited.getGene(-1), nullptr);
}

TEST_F(DNATest, CopiesShareOnlyByAssignment) {
    DNA source(5);
    source.addGene(ability(0, 2));
    // The gene is put halfway through a change, so that sharing and copying can be told apart: the
    // copy starts out stable at its full level 2 and not at 0.5.
    source.getGene(0)->state = Gene::ARRIVING;
    source.getGene(0)->currentLevel = 0.5f;
    DNA shared;
    shared = source;
    EXPECT_EQ(shared.getGene(0), source.getGene(0));
    EXPECT_EQ(shared.getMaxSize(), 5);
    DNA copied(source);
    EXPECT_NE(copied.getGene(0), source.getGene(0));
    EXPECT_NE(copied.getGene(0)->id, source.getGene(0)->id);
    EXPECT_EQ(copied.getGene(0)->state, Gene::STABLE);
    EXPECT_EQ(copied.getGene(0)->currentLevel, 2);
    EXPECT_EQ(copied.getMaxSize(), 5);

    DNA small(1);
    small.addGene(ability(3, 1));
    DNA more;
    more.addGene(ability(4, 1));
    more.addGene(ability(5, 1));
    // attach() is not held back by the maximum: the list of one takes two more, and its maximum
    // grows to the new size of 3.
    small.attach(&more);
    EXPECT_EQ(small.getSize(), 3);
    EXPECT_EQ(small.getMaxSize(), 3);
    DNA open;
    // Attaching to an unlimited list gives it a limit, here its new size of 2, which also outlasts
    // the emptying by randomize().
    open.attach(&more);
    EXPECT_EQ(open.getMaxSize(), 2);
    open.randomize();
    EXPECT_EQ(open.getSize(), 0);
    EXPECT_EQ(open.getMaxSize(), 2);
}

TEST_F(DNATest, RemovesByPositionIdGhostAndDescription) {
    DNA dna;
    dna.addGene(ability(0, 1));
    dna.addGene(ability(0, 2));
    dna.addGene(ability(1, 2));
    Gene* ghost = ability(0, 2);
    ghost->state = Gene::GHOST;
    // The number 77 belongs to no gene in the list, which shows that a ghost is found by its
    // ghostOf field alone.
    ghost->ghostOf = 77;
    dna.addGene(ghost);
    EXPECT_EQ(dna.getGhostOfGene(77), ghost);
    EXPECT_TRUE(dna.hasMorphingGenes());
    EXPECT_TRUE(dna.removeGhostOfGene(77));
    EXPECT_FALSE(dna.removeGhostOfGene(77));
    EXPECT_FALSE(dna.hasMorphingGenes());
    int id = dna.getGene(1)->id;
    EXPECT_EQ(dna.findGeneById(id), 1);
    dna.removeGeneById(id);
    EXPECT_EQ(dna.getGeneById(id), nullptr);
    // An id that no gene has leaves the list as it was, so callers need not look it up first.
    dna.removeGeneById(-5);
    dna.removeGene(9); // outside: nothing
    EXPECT_EQ(dna.getSize(), 2);

    DNA other;
    other.addGene(ability(1, 2));
    other.addGene(ability(5, 5));
    // Genes are matched by what they describe and not by identity: one of the two given genes has
    // a counterpart here, so the result is 1.
    EXPECT_EQ(dna.remove(&other), 1);
    EXPECT_EQ(dna.getSize(), 1);

    DNA many;
    many.addGene(ability(2, 3));
    many.addGene(ability(2, 4));
    many.addGene(ability(2, 3));
    DNA description;
    description.addGene(ability(2, 3));
    // One gene in the description takes away one match, the first: levels 3, 4, 3 become 4, 3. The
    // form that ignores levels then takes the 4 and leaves the 3.
    many.deleteGenesByDnaDescription(&description);
    EXPECT_EQ(many.countGenes(0, 2, 3), 1);
    many.deleteGenesByDnaDescriptionLevelFree(&description);
    EXPECT_EQ(many.getGene(0)->level, 3); // the first of that attribute went, whatever its level
    many.deleteGeneByDescription(ATTRIBUTE_ABILITY, 3);
    EXPECT_EQ(many.getSize(), 0);
}

TEST_F(DNATest, TransfersAndKeepsWhatAFullTargetRefuses) {
    DNA source;
    for (int i = 0; i < 4; ++i)
        source.addGene(ability(i, 1));
    // The state is set so the test can show that a transfer moves the gene object itself: it
    // arrives with the same id and still LEAVING, where a copy would get a new id and be stable.
    source.getGene(0)->state = Gene::LEAVING;
    int firstId = source.getGene(0)->id;
    DNA pool;
    // A missing source gives -1, which is distinct from 0 genes moved. As the second argument, -1
    // asks for all genes.
    EXPECT_EQ(pool.transferGenesFrom(nullptr, -1), -1);
    EXPECT_EQ(pool.transferGenesFrom(&source, 1), 1);
    EXPECT_EQ(pool.getGene(0)->id, firstId);
    EXPECT_EQ(pool.getGene(0)->state, Gene::LEAVING);
    DNA full(1);
    // The source holds three genes here. The target has room for one, so 1 is returned and two
    // remain for the next call.
    EXPECT_EQ(full.transferGenesFrom(&source, -1), 1);
    EXPECT_EQ(source.getSize(), 2); // the refused genes stay where they were
    EXPECT_EQ(pool.transferGenesFrom(&source, -1), 2);
    EXPECT_EQ(source.getSize(), 0);
}

TEST_F(DNATest, SpendsChargesAndRaisesLevels) {
    DNA dna;
    dna.addGene(weapon("laser", 3));
    dna.addGene(weapon("laser", 1));
    Gene* item = weapon("mortar", 2);
    item->isItemFlag = true;
    dna.addGene(item);
    // Of the laser genes with levels 3 and 1 the weaker one pays. Its only level is used up, so
    // the gene leaves the list.
    EXPECT_TRUE(dna.spendCharge(ATTRIBUTE_WEAPON, Attribute::getWeaponIndex("laser")));
    EXPECT_EQ(dna.getSize(), 2); // the weakest laser gene of level 1 is used up
    EXPECT_TRUE(dna.spendCharge(ATTRIBUTE_WEAPON, Attribute::getWeaponIndex("mortar")));
    // An item answers true as well but keeps its level.
    EXPECT_EQ(item->level, 2);
    EXPECT_FALSE(dna.spendCharge(ATTRIBUTE_ABILITY, 0));
    dna.increaseLevelOfGenes(0.5f);
    EXPECT_EQ(dna.getGene(0)->level, 3.5f);
    EXPECT_EQ(dna.getGene(0)->spareLevel, 3.5f);
    EXPECT_EQ(dna.getNumItems(), 1);
    // The highest level is now 3.5, and findMaxLevel() reports it as the whole number 3.
    EXPECT_EQ(dna.findMaxLevel(), 3);
    EXPECT_EQ(dna.findMaxLevel(ATTRIBUTE_WEAPON, Attribute::getWeaponIndex("mortar")), 2);
    EXPECT_EQ(dna.findMaxLevel(ATTRIBUTE_ABILITY, 0), 0);
}

TEST_F(DNATest, QueriesAndEquality) {
    DNA aa, ab, ba;
    aa.addGene(ability(0, 1));
    aa.addGene(ability(0, 1));
    ab.addGene(ability(0, 1));
    ab.addGene(ability(1, 1));
    ba.addGene(ability(1, 1));
    ba.addGene(ability(0, 1));
    EXPECT_TRUE(aa == ab); // two matching pairs for a count of two
    EXPECT_TRUE(ab == ba);
    EXPECT_EQ(ab.getGene(0, 1, 1), ab.getGene(1));
    EXPECT_EQ(ab.getGene(0, 1, 2), nullptr);
    EXPECT_TRUE(ab.contains(ba.getGene(0)));
    EXPECT_EQ(aa.countGenes(0, 0, 1), 2);
    EXPECT_EQ(aa.countGenes(ab.getGene(0)), 2);
    // Each level counts 5 towards the duration and 300 towards the blood value, so two genes of
    // level 1 give 10 and 600.
    EXPECT_EQ(ab.calcCloningDuration(), 10.0f);
    EXPECT_EQ(ab.calcValueInBlood(), 600);
}

TEST_F(DNATest, BestGenesDrawOncePerTie) {
    DNA dna;
    dna.addGene(weapon("laser", 2));
    dna.addGene(weapon("laser", 2));
    dna.addGene(weapon("mortar", 4));
    dna.addGene(weapon("healer", 3));
    dna.addGene(ability(Attribute::SPEED, 2));
    dna.addGene(ability(Attribute::SPEED, 2));
    Random& random = *sim.fw().random;
    // With a fixed seed the draw that settles the tie can be repeated below, and getUsage() shows
    // how many draws were made.
    random.setSeed(5);
    int before = random.getUsage();
    Gene* best = dna.GetBestAutomaticWeaponGene(-1);
    EXPECT_EQ(random.getUsage(), before + 1);
    // Starts the generator again and makes the same draw by hand: a 1 means that the second of the
    // two equal lasers replaced the first. An extra draw inside the choice would shift the random
    // sequence for everything that follows it.
    random.setSeed(5);
    bool second = random.genLong(2) == 1;
    EXPECT_EQ(best, dna.getGene(second ? 1 : 0));
    EXPECT_EQ(dna.GetBestAutomaticWeaponGene(2), nullptr); // another carrier type
    // Read again because the draw by hand has moved the counter. From here on each choice has at
    // most one candidate, so the counter must stand still.
    int usage = random.getUsage();
    EXPECT_EQ(dna.GetBestArtilleryWeaponGene(), dna.getGene(2));
    EXPECT_EQ(dna.GetBestBoosterWeaponGene(), dna.getGene(3));
    EXPECT_EQ(dna.GetBestHealWeaponGene(), dna.getGene(3));
    EXPECT_EQ(dna.GetBestCriplerWeaponGene(), nullptr);
    EXPECT_EQ(dna.GetBestProjectileProtectWeaponGene(), nullptr);
    EXPECT_EQ(dna.GetBestDeCriplerWeaponGene(), nullptr);
    EXPECT_EQ(random.getUsage(), usage);
    // abilities never draw: the first of equal ones stays
    EXPECT_EQ(dna.GetBestAbilityGene(Attribute::SPEED), dna.getGene(4));
    EXPECT_EQ(random.getUsage(), usage);
    // The gene's level is still 2, but only the current level counts, so a gene that has no effect
    // yet is not chosen.
    dna.getGene(4)->currentLevel = 0;
    dna.getGene(5)->currentLevel = 0;
    EXPECT_EQ(dna.GetBestAbilityGene(Attribute::SPEED), nullptr);
}

TEST_F(DNATest, GeneticsSumWithPartialLevelsAndFixedRecords) {
    // The caller keeps these records between sums, so toAttributes() has to clear what an earlier
    // sum left in them.
    Attribute abilities[Attribute::MAX_ABILITIES];
    Attribute weapons[Attribute::MAX_WEAPONS];
    ModifierState states[Attribute::MAX_MODIFIERS];
    int laser = Attribute::getWeaponIndex("laser");
    int burn = Attribute::getModifierIndex("burn");
    abilities[Attribute::ARMOR].baseLevel = 2;
    abilities[Attribute::ARMOR].fixed = 1;
    abilities[Attribute::ARMOR].present = 1;
    // Marked as present without any gene for it, to show that the sum takes stale marks away.
    abilities[Attribute::SPEED].present = 1;
    states[burn].origin = ModifierState::FROM_GENES;
    states[burn].level = 9;
    DNA dna;
    dna.addGene(ability(Attribute::ARMOR, 3));
    dna.addGene(ability(Attribute::STEALTH, 2));
    // An arriving gene counts with its current level and a ghost not at all, so Stealth comes to
    // 0.5 and not to 2, 4 or 6.
    dna.getGene(1)->state = Gene::ARRIVING;
    dna.getGene(1)->currentLevel = 0.5f;
    Gene* ghost = ability(Attribute::STEALTH, 4);
    ghost->state = Gene::GHOST;
    dna.addGene(ghost);
    dna.addGene(weapon("laser", 2));
    dna.addGene(new Gene(ATTRIBUTE_MODIFIER, burn, 1));
    // Summing three times shows that nothing piles up: Armor is 2 + 3 = 5 each time, where adding
    // to the last result would give 5, 8 and 11.
    for (int sum = 0; sum < 3; ++sum) {
        dna.toAttributes(abilities, weapons, states);
        // a fixed record starts again from its definition's level every time
        EXPECT_EQ(abilities[Attribute::ARMOR].level, 5);
        EXPECT_EQ(abilities[Attribute::ARMOR].fixed, 1);
        EXPECT_EQ(abilities[Attribute::STEALTH].level, 0.5f);
        EXPECT_EQ(abilities[Attribute::STEALTH].present, 1);
        EXPECT_EQ(abilities[Attribute::SPEED].present, 0);
        EXPECT_EQ(weapons[laser].level, 2);
        EXPECT_EQ(weapons[laser].positive, 1);
        EXPECT_EQ(states[burn].level, 1);
        EXPECT_FALSE(states[burn].active);
    }
    // A modifier put on by an effect is not the genes' to change: it keeps its level 3 although
    // the list holds a gene of level 1 for it.
    states[burn].origin = ModifierState::FROM_EFFECT;
    states[burn].level = 3;
    dna.toAttributes(abilities, weapons, states);
    EXPECT_EQ(states[burn].level, 3);
}

TEST_F(DNATest, FileFormReadsWithinTheMaximum) {
    write("data/dna.txt", "3\ngene a Speed 1\ngene a Armor 2\ngene a Stealth 3\n");
    File file("../data/dna.txt", File::READ, File::TEXT);
    DNA two(2);
    EXPECT_TRUE(two.load(&file));
    // Stopping at the maximum counts as success, although the file announces three genes.
    EXPECT_EQ(two.getSize(), 2);

    write("data/bad.txt", "3\ngene a Speed 1\ngene a Nothing 2\ngene a Stealth 3\n");
    File bad("../data/bad.txt", File::READ, File::TEXT);
    DNA partial;
    EXPECT_FALSE(partial.load(&bad));
    // The genes read before the bad line stay in the list, so after a failed load it need not be
    // empty.
    EXPECT_EQ(partial.getSize(), 1);

    write("data/word.txt", "many\ngene a Speed 1\n");
    File word("../data/word.txt", File::READ, File::TEXT);
    EXPECT_EQ(DNA::createFromDef(&word), nullptr);
    File empty("../data/none.txt", File::READ, File::TEXT);
    EXPECT_FALSE(partial.load(&empty));

    {
        // The inner block closes the file before it is read back.
        File out("../data/out_dna.txt", File::WRITE, File::TEXT);
        two.save(&out, 1);
    }
    EXPECT_EQ(sim.tree().read("data/out_dna.txt").substr(0, 10), "\t2\n\tgene  ");
    File in("../data/out_dna.txt", File::READ, File::TEXT);
    std::unique_ptr<DNA> back(DNA::createFromDef(&in));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(*back == two);
    // The maximum is not part of the file form, so a list limited to 2 comes back unlimited.
    EXPECT_EQ(back->getMaxSize(), -1);
}

TEST_F(DNATest, BufferFormRefusesBadBlocksWhole) {
    DNA dna;
    dna.addGene(ability(0, 1));
    struct Case {
        const char* text;
        bool reads;
        int size;
    } cases[] = {
        {"numgenes 0", true, 0},
        {"NUMGENES 2\ngene a Speed 1\ngene w laser 2", true, 2},
        {"genes 1\ngene a Speed 1", false, 1},
        {"numGenes 2\ngene a Speed 1\ngene a Unknown 1", false, 1},
        {"numGenes 3\ngene a Speed 1", false, 1},  // fewer lines than announced
        {"numGenes 21\ngene a Speed 1", false, 1}, // more than a block holds
        {"numGenes -1", false, 1},
        {"numGenes", false, 1},
    };
    // Each target starts with one gene. A size of 1 after a refusal means that the old content was
    // left alone, while 0 or 2 means that the block replaced it.
    for (const Case& c : cases) {
        DNA target;
        target.addGene(ability(0, 1));
        TextBuffer b = buffer(c.text);
        EXPECT_EQ(target.init(&b, 0), c.reads) << c.text;
        EXPECT_EQ(target.getSize(), c.size) << c.text;
    }
    TextBuffer out;
    DNA two;
    two.addGene(ability(0, 1));
    two.addGene(weapon("laser", 2));
    two.saveToBuffer(&out);
    // Only the gene lines are written, without the count line that init() needs in front of them.
    ASSERT_EQ(out.getNumLines(), 2);
    EXPECT_EQ(std::string(out.getLine(1)).substr(0, 15), "gene  w laser 2");
}

TEST_F(DNATest, DefinitionBlocksLeaveOutLinesThatDoNotRead) {
    // Here a bad line is logged and skipped and the reading goes on, unlike load(), which stops at
    // it, and init(), which refuses the whole block.
    TextBuffer b = buffer("3\ngene a Speed 1\ngene q Nothing 1\ngene a Armor 2\nnext");
    std::unique_ptr<DNA> dna(DNA::createFromDef(&b, 0));
    ASSERT_EQ(dna->getSize(), 2);
    for (int i = 0; i < dna->getSize(); ++i)
        EXPECT_GE(dna->getGene(i)->index, 0);
    EXPECT_NE(sim.log().find("gene line left out: gene q Nothing 1"), std::string::npos);
    // The announced count is only an upper bound; the reading ends with the lines of the buffer.
    TextBuffer huge = buffer("100000\ngene a Speed 1");
    std::unique_ptr<DNA> cut(DNA::createFromDef(&huge, 0));
    EXPECT_EQ(cut->getSize(), 1);
}

} // namespace
