// Gene and DNA lines: every line that reads as a gene writes and reads back
// the same; a DNA in its file form that reads saves and reads back the same.
#include "GameTablesFuzz.h"

#include "foundation/File.h"
#include "core/DNA.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // with the weapon and modifier tables, so that every type of gene reads
    fuzzgame::setUp();
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        Gene gene;
        if (gene.load(line.c_str())) {
            char saved[Gene::TEXT_SIZE];
            gene.save(saved);
            Gene back;
            fuzz::check(back.load(saved), "a written gene reads");
            fuzz::check(back.equalTo(&gene), "a written gene reads back the same");
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    fuzz::write("bin/f.dna", data, size);
    DNA dna;
    bool read;
    {
        File in("f.dna", File::READ, File::TEXT);
        read = dna.load(&in);
    }
    if (!read)
        return 0;
    {
        File out("g.dna", File::WRITE, File::TEXT);
        dna.save(&out, 1);
    }
    DNA back;
    File in("g.dna", File::READ, File::TEXT);
    fuzz::check(back.load(&in), "a saved DNA reads");
    fuzz::check(back.getSize() == dna.getSize(), "a saved DNA keeps its genes");
    for (int i = 0; i < dna.getSize(); ++i)
        fuzz::check(back.getGene(i)->equalTo(dna.getGene(i)), "a saved gene reads back the same");
    return 0;
}
