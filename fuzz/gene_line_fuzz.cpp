// A gene line: whatever it holds, a line that reads writes a line that reads
// back to the same gene.
#include "GameTablesFuzz.h"

#include "ships/Gene.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzgame::setUp();
    std::string line(reinterpret_cast<const char*>(data), size);
    Gene gene;
    if (!gene.load(line.c_str()))
        return 0;
    fuzz::check(gene.index >= 0 && gene.level >= 0, "a read gene names an attribute at a level");
    char text[Gene::TEXT_SIZE];
    gene.toString(text);
    gene.save(text);
    Gene back;
    fuzz::check(back.load(text), "a written gene reads back");
    fuzz::check(back.type == gene.type && back.index == gene.index && back.level == gene.level,
                "the gene read back is the gene written");
    return 0;
}
