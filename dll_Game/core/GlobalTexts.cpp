/*
 * Keeps one table of messages, each with its text template, its sound and its value in the TText
 * enumeration. Registering a name checks for a text file, fetches the template and adds an entry
 * unless that template is already there. A look-up by value searches the table first and registers
 * from the enumeration on a miss. An index is a position in the table and holds until the table is
 * cleared.
 */
#include "core/GlobalTexts.h"

#include "foundation/File.h"
#include "foundation/FormattedLine.h"
#include "framework/Framework.h"
#include "sound/SoundManager.h"
#include "script/Type.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

struct GlobalText {
    int32_t templateIndex;
    int32_t sound;
    int32_t value; // the TText element of the same name; -1 none
};

std::vector<GlobalText> gGlobalTexts;

int textValueOf(const char* name) {
    Type* texts = Type::getType(Type::TEXT);
    if (!texts)
        return -1;
    int i = texts->elements.findIndex(name, false);
    return i < 0 ? -1 : texts->elements[i].value;
}

// The engine keeps an empty template for a name without a file; a message
// needs a text, in the world's texts or the shared ones.
bool hasTemplate(const char* name) {
    char path[700];
    if (Framework::framework && Framework::framework->worldFolder[0]) {
        std::snprintf(path, sizeof path, "%s/texts/%s.txt", Framework::framework->worldFolder, name);
        if (File::exists(path))
            return true;
    }
    std::snprintf(path, sizeof path, "../data/texts/%s.txt", name);
    return File::exists(path);
}

} // namespace

int registerGlobalText(const char* name) {
    // The file check comes before FormattedLine::get, which would otherwise keep an empty template
    // for an unknown name.
    if (!name || !hasTemplate(name))
        return -1;
    const int index = FormattedLine::get(name);
    if (index < 0)
        return -1;
    const FormattedLine* line = FormattedLine::get(index);
    // A template's second line names its sound; if it is empty, the message's own name is used.
    const char* soundName = line && line->secondLine[0] ? line->secondLine : name;
    SoundManager* sm = Framework::framework ? Framework::framework->soundManager : nullptr;
    const int sound = sm ? sm->getPrototype(soundName, 2) : -1;
    // For a template already in the table the first entry stays as it is, with its sound and
    // value.
    for (std::size_t i = 0; i < gGlobalTexts.size(); ++i)
        if (gGlobalTexts[i].templateIndex == index)
            return int(i);
    gGlobalTexts.push_back({index, sound, textValueOf(name)});
    return int(gGlobalTexts.size()) - 1;
}

int findGlobalTextIndex(int textValue) {
    for (std::size_t i = 0; i < gGlobalTexts.size(); ++i)
        if (gGlobalTexts[i].value == textValue)
            return int(i);
    Type* texts = Type::getType(Type::TEXT);
    if (!texts)
        return -1;
    for (int i = 0; i < texts->elements.getSize(); ++i) {
        const EnumElement& e = texts->elements[i];
        // The first fitting element decides: if it has no template, the answer is -1 and the
        // search ends.
        if (e.value == textValue && e.layer != EnumElement::BOTH && !e.isPlaceholder())
            return registerGlobalText(e.name);
    }
    return -1;
}

void clearGlobalTexts() {
    // Indices handed out earlier no longer hold after this, and later registrations reuse the same
    // numbers.
    gGlobalTexts.clear();
}

int globalTextTemplate(int index) {
    return index >= 0 && index < int(gGlobalTexts.size()) ? gGlobalTexts[std::size_t(index)].templateIndex
                                                          : -1;
}

int globalTextSound(int index) {
    return index >= 0 && index < int(gGlobalTexts.size()) ? gGlobalTexts[std::size_t(index)].sound : -1;
}

int globalTextCount() {
    return int(gGlobalTexts.size());
}
