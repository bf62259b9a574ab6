// A "numGenes" block and a definition's count block of instance lines: a
// refused block leaves the DNA as it was, and no gene that did not read
// reaches the list.
#include "FuzzLines.h"
#include "GameTablesFuzz.h"

#include "foundation/TextBuffer.h"
#include "core/DNA.h"

#include <cstdio>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzgame::setUp();
    TextBuffer buffer = fuzz::toLines(fuzz::text(data, size));
    DNA dna;
    dna.addGene(new Gene(ATTRIBUTE_ABILITY, 0, 1));
    if (!dna.init(&buffer, 0))
        fuzz::check(dna.getSize() == 1 && dna.getGene(0)->index == 0, "a refused block changes nothing");
    fuzz::check(dna.getSize() <= DNA::MAX_BLOCK_GENES + 1, "a block holds at most 20 genes");
    std::unique_ptr<DNA> made(DNA::createFromDef(&buffer, 0));
    for (int i = 0; i < made->getSize(); ++i)
        fuzz::check(made->getGene(i)->index >= 0, "only genes that read are added");
    return 0;
}
