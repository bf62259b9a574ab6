/*
 * Holds the one font manager and builds a font from a glyph texture and a text file of widths.
 * load picks the full or the reduced texture, reads the widths, then lets Font::setup check the
 * cell size. The texture manager has to exist before the first load, which otherwise gives null.
 */
#include "graphics/FontManager.h"

#include "foundation/File.h"
#include "foundation/FileServer.h"
#include "drivers/ISystem.h"
#include "drivers/IWindow.h"
#include "graphics/ITextureManager.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

FontManager* FontManager::manager = nullptr;

namespace {

const char* const FOLDER = "../data/resources/fonts/";

// Without a system or a window the answer is false, which selects the full texture.
bool smallWindow() {
    ISystem* system = ISystem::instance();
    IWindow* window = system ? system->getWindow() : nullptr;
    return window && window->getWidth() <= 1024;
}

// The numbers of a ".fnt" text: pieces between blanks (a line break does not
// separate them); a piece that does not start with a number is -1.
std::vector<float> readWidths(const std::string& text) {
    // The text "12 7\n9 x" gives 12, 7 and -1: the middle piece is "7\n9", and strtol stops at the
    // line break.
    std::vector<float> out;
    size_t at = 0;
    while (at < text.size() && out.size() < Font::NUM_GLYPHS) {
        // When no blank is left the piece runs to the end of the text, and at then passes the size
        // and ends the loop.
        const size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) {
            const std::string piece = text.substr(at, end - at);
            char* stop = nullptr;
            const long v = std::strtol(piece.c_str(), &stop, 10);
            out.push_back(stop == piece.c_str() ? -1.0f : (float)v);
        }
        at = end + 1;
    }
    return out;
}

} // namespace

bool FontManager::init() {
    if (!manager)
        manager = new FontManager();
    return manager != nullptr;
}

void FontManager::shutdown() {
    delete manager;
    manager = nullptr;
}

FontManager::~FontManager() {
    // Clears the pointer also when the manager is deleted directly and not through shutdown.
    if (manager == this)
        manager = nullptr;
}

Font* FontManager::load(const char* name) {
    if (!ITextureManager::manager)
        return nullptr;
    const std::string base = std::string(FOLDER) + (name ? name : "");
    std::string texturePath = base + "_low.dds";
    const bool reduced = smallWindow() && FileServer::instance().filePathExists(texturePath.c_str());
    if (!reduced)
        texturePath = base + ".dds";

    // A missing or empty width file is no failure: the font then loads with every glyph width 0.
    std::vector<float> widths;
    File file;
    if (file.open((base + ".fnt").c_str(), File::READ, File::BINARY) && file.getSize() > 0) {
        std::string text((size_t)file.getSize(), '\0');
        const int got = file.read(&text[0], 1, file.getSize());
        text.resize(got > 0 ? (size_t)got : 0);
        widths = readWidths(text);
    }

    ResourceHandle<ITexture> glyphs = ITextureManager::manager->load(texturePath.c_str(), true, false);
    ITexture* t = ITextureManager::manager->getResource(glyphs);
    if (!t)
        return nullptr;
    Font* font = new Font();
    if (!font->setup(glyphs, t->getInfo().width, t->getInfo().height, reduced, widths.data(),
                     (int)widths.size())) {
        // The font has not been handed out yet, so it is deleted here.
        delete font;
        return nullptr;
    }
    return font;
}
