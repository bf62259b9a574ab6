/*
 * Turns text files into templates once and fills them by index afterwards. get looks a name up
 * with find and calls add for a new one; add splits the first line into plain text and placeholder
 * positions, and print weaves the inserted texts back in at those positions. An index stays valid
 * until clear deletes the templates.
 */
#include "foundation/FormattedLine.h"

#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "foundation/EngineHooks.h"

#include <cstdio>
#include <cstring>

std::vector<FormattedLine*> FormattedLine::lines;

int FormattedLine::find(const char* name) {
    // compared as stored: cut to the name field
    char key[NAME_CHARS];
    // Names that agree in their first 299 characters share one template; comparing the uncut name
    // would never match a longer one and would load it again on each call.
    std::snprintf(key, sizeof key, "%s", name);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (LineTokens::sameNoCase(lines[i]->name, key))
            return (int)i;
    }
    return -1;
}

int FormattedLine::add(const char* name) {
    File file;
    char path[1024];
    const char* world = engineHooks().worldFolder ? engineHooks().worldFolder() : nullptr;
    bool opened = false;
    // without a world there is no world folder to look in
    if (world && *world) {
        std::snprintf(path, sizeof path, "%s/texts/%s.txt", world, name);
        opened = file.open(path, File::READ, File::TEXT);
    }
    if (!opened) {
        std::snprintf(path, sizeof path, "../data/texts/%s.txt", name);
        opened = file.open(path, File::READ, File::TEXT);
    }

    // The template is added even when neither file opened: the name gets a valid index with empty
    // text, and later calls find it without trying the files again.
    FormattedLine* t = new FormattedLine;
    std::snprintf(t->name, sizeof t->name, "%s", name);
    t->text[0] = 0;
    t->placeholderCount = 0;
    std::memset(t->placeholders, 0, sizeof t->placeholders);
    std::memset(t->positions, 0, sizeof t->positions);
    t->secondLine[0] = 0;
    lines.push_back(t);

    if (opened) {
        const char* first = file.getLine(false);
        int len = 0;
        for (const char* p = first; p && *p && len < TEXT_CHARS - 1; ++p) {
            // "Hi %n, %c!" gives the text "Hi , !" with 'n' at 3 and 'c' at 5. Once four
            // placeholders are stored, a further '%' is kept as plain text.
            if (*p == '%' && t->placeholderCount < MAX_PLACEHOLDERS) {
                if (!p[1])
                    break; // a '%' at the end ends the text
                t->placeholders[t->placeholderCount] = p[1];
                t->positions[t->placeholderCount] = len;
                ++t->placeholderCount;
                ++p;
                continue;
            }
            t->text[len++] = *p;
        }
        t->text[len] = 0;
        const char* second = first ? file.getLine(false) : nullptr;
        if (second)
            std::snprintf(t->secondLine, sizeof t->secondLine, "%s", second);
        file.close();
    }
    return (int)lines.size() - 1;
}

int FormattedLine::get(const char* name) {
    if (!name)
        name = "";
    int index = find(name);
    return index >= 0 ? index : add(name);
}

const FormattedLine* FormattedLine::get(int index) {
    if (index < 0 || index >= (int)lines.size())
        return nullptr;
    return lines[index];
}

void FormattedLine::print(char* out, int size, int index, const InsertedText* inserted, int count) {
    if (!out || size <= 0)
        return;
    int o = 0;
    // Stops at size - 1 characters, which leaves room for the closing zero.
    auto put = [&](const char* from, int n) {
        for (int i = 0; i < n && from[i] && o < size - 1; ++i)
            out[o++] = from[i];
    };
    const FormattedLine* t = get(index);
    if (!t) {
        out[0] = 0;
        return;
    }
    int textLen = (int)std::strlen(t->text);
    // With two placeholders and a count of 5 the first two inserted texts are searched; with no
    // inserted texts, none are, and the placeholders vanish from the output.
    int searched = !inserted || count <= 0 ? 0 : count < t->placeholderCount ? count : t->placeholderCount;
    int from = 0;
    for (int i = 0; i < t->placeholderCount; ++i) {
        int at = t->positions[i];
        if (at > textLen)
            at = textLen;
        if (at > from) {
            put(t->text + from, at - from);
            from = at;
        }
        // The first entry with the placeholder's character wins; a null text or no match inserts
        // nothing.
        for (int k = 0; k < searched; ++k) {
            if (inserted[k].character == t->placeholders[i]) {
                if (inserted[k].text)
                    put(inserted[k].text, (int)std::strlen(inserted[k].text));
                break;
            }
        }
    }
    put(t->text + from, textLen - from);
    out[o] = 0;
}

void FormattedLine::clear() {
    for (FormattedLine* t : lines)
        delete t;
    lines.clear();
}
