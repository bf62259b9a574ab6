// Feeds arbitrary bytes through the shader preprocessor and parser.
#include "graphics/shader/ShaderParser.h"
#include "graphics/shader/ShaderPreprocessor.h"
#include "platform/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {
int quietBox(const char*, const char*, int) {
    return IDOK;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::setMessageBoxHandler(quietBox);
    std::string text(reinterpret_cast<const char*>(data), size);
    PreprocSymbols symbols;
    symbols.add("HIGH_QUALITY");
    ShaderPreprocessor pre(symbols, "../data/shaders");
    // The include expander reads files only: give it the bytes as one.
    const char* input = "shader_fuzz_input.shader";
    if (FILE* f = fopen(input, "wb")) {
        fwrite(data, 1, size, f);
        fclose(f);
        std::string expanded;
        pre.expand(input, expanded);
        remove(input);
    }
    std::string out;
    pre.preprocess(text, "fuzz.shader", out);
    ShaderDef def;
    ShaderParser().parse(out, "fuzz.shader", def);
    // The raw text too, so inputs the preprocessor cuts short still reach the parser.
    ShaderParser().parse(text, "fuzz.shader", def);
    return 0;
}
