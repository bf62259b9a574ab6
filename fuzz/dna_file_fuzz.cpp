// The DNA file form: what loads stays within its maximum, saves, and reads
// back gene for gene.
#include "GameTablesFuzz.h"

#include "foundation/File.h"
#include "ships/DNA.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzgame::setUp();
    fuzz::write("data/dna.txt", data, size);
    DNA dna(12);
    bool read;
    {
        File in("../data/dna.txt", File::READ, File::TEXT);
        read = dna.load(&in);
    }
    fuzz::check(dna.getSize() <= 12, "the maximum holds");
    if (!read)
        return 0;
    {
        File out("../data/dna_out.txt", File::WRITE, File::TEXT);
        dna.save(&out, 1);
    }
    File again("../data/dna_out.txt", File::READ, File::TEXT);
    std::unique_ptr<DNA> back(DNA::createFromDef(&again));
    // gene by gene: DNA equality counts matching pairs, so repeated genes never compare equal
    fuzz::check(back && back->getSize() == dna.getSize(), "a saved DNA reads back whole");
    for (int i = 0; i < dna.getSize(); ++i)
        fuzz::check(back->getGene(i)->equalTo(dna.getGene(i)), "each gene reads back");
    return 0;
}
