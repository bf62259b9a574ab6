/*
 * Builds the realm list from a text file, naming each element by the first token of its line.
 */
#include "script/values/TRealm.h"

#include "foundation/File.h"
#include "foundation/LineTokens.h"

void TRealm::initEnumeration(const char*) {
    // Clearing before the open means that a missing file leaves an empty list, not the previous
    // elements.
    elements.clear();
    File file;
    if (!file.open("../data/realms.txt", File::READ, File::TEXT))
        return;
    int position = 0;
    while (const char* line = file.getLine()) {
        LineTokens tokens(line, File::LINE_SIZE);
        const char* first = tokens.next();
        if (!first)
            continue;
        EnumElement e;
        e.setName(first);
        // Lines without a token were skipped above and use up no number.
        e.value = position++;
        e.layer = EnumElement::DATA;
        e.state = EnumElement::PRESENT;
        elements.add(e);
    }
}
