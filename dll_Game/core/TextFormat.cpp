/*
 * Puts one value into a text whose format comes from data, and looks up a font and world texts.
 * formatName and formatNumber share formatOne, which scans the format itself and hands just the
 * first matching conversion to their callback, the only piece that snprintf gets to interpret.
 * tooltipFont and readWorldText go through the global Framework and answer null or false without
 * it.
 */
#include "core/TextFormat.h"

#include "foundation/Config.h"
#include "foundation/File.h"
#include "framework/Framework.h"
#include "graphics/FontManager.h"
#include "script/Type.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Copies format into out, filling the first conversion whose letter is in
// letters through fill(conversion).
template <class Fill>
void formatOne(char* out, std::size_t size, const char* format, const char* letters, Fill fill) {
    if (!out || size == 0)
        return;
    std::string result;
    bool filled = false;
    for (const char* p = format ? format : ""; *p;) {
        if (*p != '%') {
            result += *p++;
            continue;
        }
        if (p[1] == '%') {
            result += '%';
            p += 2;
            continue;
        }
        const char* q = p + 1;
        // Skips flags, width and precision in printf's order, so q ends on the conversion letter.
        // In "%ld" or "%*d" it stops at 'l' or '*', which is in neither letter set; such a
        // conversion would make snprintf expect other arguments, and it stays plain text.
        while (*q && std::strchr("-+ 0#", *q))
            ++q;
        while (std::isdigit((unsigned char)*q))
            ++q;
        if (*q == '.') {
            ++q;
            while (std::isdigit((unsigned char)*q))
                ++q;
        }
        // The test of *q matters because strchr also finds the closing zero. A conversion longer
        // than 16 characters is not filled.
        if (!filled && *q && std::strchr(letters, *q) && q - p < 16) {
            result += fill(std::string(p, std::size_t(q - p + 1)));
            filled = true;
            p = q + 1;
        } else {
            result += *p++;
        }
    }
    // The result is complete before out is written, so out may be the buffer that held format or
    // name; a long result is cut to size.
    std::snprintf(out, size, "%s", result.c_str());
}

} // namespace

void formatName(char* out, std::size_t size, const char* format, const char* name) {
    formatOne(out, size, format, "s", [name](const std::string& conversion) {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, conversion.c_str(), name ? name : "");
        return std::string(buffer);
    });
}

void formatNumber(char* out, std::size_t size, const char* format, double value) {
    formatOne(out, size, format, "fFgGeEdi", [value](const std::string& conversion) {
        char buffer[128];
        std::string s = conversion;
        char letter = s.back();
        // "%5.2i" becomes "%5d" and "%3i" becomes "%3d"; the value is cut toward zero, so 2.9
        // prints as 2.
        if (letter == 'd' || letter == 'i') {
            // Precision means nothing to an integer here.
            s = s.substr(0, s.find('.') == std::string::npos ? s.size() - 1 : s.find('.')) + "d";
            std::snprintf(buffer, sizeof buffer, s.c_str(), int(value));
        } else {
            std::snprintf(buffer, sizeof buffer, s.c_str(), value);
        }
        return std::string(buffer);
    });
}

const Font* tooltipFont() {
    Config* config = Framework::framework ? Framework::framework->config : nullptr;
    CfgVar* name = config ? config->get("tooltipFont") : nullptr;
    if (!name || !FontManager::manager)
        return nullptr;
    ResourceHandle<Font> font = FontManager::manager->create(name->getString());
    return font.isNull() ? nullptr : FontManager::manager->getResource(font);
}

// Every false return leaves out and second as they were. A file with a single line succeeds and
// gives an empty second.
bool readWorldText(int textValue, char* out, std::size_t size, char* second, std::size_t secondSize) {
    Type* texts = Type::getType(Type::TEXT);
    if (!texts || !Framework::framework)
        return false;
    int index = texts->elements.findIndex(textValue, false);
    if (index < 0)
        return false;
    char path[700];
    std::snprintf(path, sizeof path, "%s/texts/%s.txt", Framework::framework->worldFolder,
                  texts->elements[index].name);
    File file;
    if (!file.open(path, File::READ, File::TEXT))
        return false;
    const char* first = file.getLine();
    if (!first)
        return false;
    std::snprintf(out, size, "%s", first);
    if (second && secondSize) {
        const char* next = file.getLine();
        std::snprintf(second, secondSize, "%s", next ? next : "");
    }
    return true;
}
