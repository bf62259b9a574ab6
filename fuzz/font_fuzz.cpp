// The font reader: the input is split at the first 0x01 byte into the ".fnt"
// widths and the glyph texture, written where fonts are looked for; a font
// that loads is measured.
#include "FuzzFolder.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "graphics/memory/MemoryRenderer.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryRenderer* renderer = [] {
        std::filesystem::create_directories(fuzzFolder() + "/bin");
        std::filesystem::create_directories(fuzzFolder() + "/data/resources/fonts");
        std::filesystem::current_path(fuzzFolder() + "/bin");
        return new MemoryRenderer();
    }();
    (void)renderer;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\x01');
    writeFuzzFile("data/resources/fonts/f.fnt", input.substr(0, cut));
    writeFuzzFile("data/resources/fonts/f.dds", cut == std::string::npos ? "" : input.substr(cut + 1));
    FontManager fonts;
    ResourceHandle<Font> h = fonts.create("f");
    if (Font* f = fonts.getResource(h)) {
        f->calcWidth("Az \xC3\x84\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80\xC3");
        f->calcWidth("abc", 2);
        f->calcFit("the quick brown fox", 20.0f, 1.5f);
        f->getSpaceWidth();
    }
    return 0;
}
