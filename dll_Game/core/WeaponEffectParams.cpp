/*
 * Reads one entry of a weapon effect definition from a text file and owns the objects the entry
 * creates. The first line gives a keyword, then a name or placement where the kind has one, then
 * the events; some kinds continue with a body on the following lines. load frees what an earlier
 * read left, parses that line through EntryLine, creates or looks up what the kind needs, and
 * enables the entry only as its last step. clear relies on this flag to know whether there is
 * anything to free.
 */
#include "core/WeaponEffectParams.h"

#include "drivers/ISystem.h"
#include "platform/MessageBox.h"
#include "core/CreateByClass.h"
#include "core/Damage.h"
#include "core/Temperature.h"
#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "framework/Framework.h"
#include "sound/SoundManager.h"
#include "graphics/Effect.h"
#include "view/particles/Burst.h"
#include "core/Attribute.h"
#include "foundation/TextCut.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

const char* const WeaponEffectParams::VISUAL_BASE = "Effect";

namespace {

const char* const CAPTION = "Error loading weapon effect params!";

// One entry line split at blanks, tabs, line ends and parentheses; each
// token remembers where it ends, so that the rest of the line (the event
// words) and the text right after a token can be read.
class EntryLine {
public:
    // The line is copied, so the tokens stay readable while further lines are taken from the file.
    explicit EntryLine(const char* line) : text(line ? line : "") {}

    // Returns a pointer into a buffer that the next call overwrites; a caller that needs two
    // tokens at once must copy the first. At the end of the line it returns null and leaves
    // consumed where it was. For "visual Glow (owner) hit", three calls give visual, Glow and
    // owner, and rest() is then ") hit".
    const char* next() {
        while (pos < text.size() && isSeparator(text[pos]))
            ++pos;
        if (pos >= text.size())
            return nullptr;
        std::size_t start = pos;
        while (pos < text.size() && !isSeparator(text[pos]))
            ++pos;
        token.assign(text, start, pos - start);
        consumed = pos;
        return token.c_str();
    }
    // The text after the last token read.
    const char* rest() const { return text.c_str() + consumed; }

private:
    static bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '(' || c == ')'; }

    std::string text;
    std::string token;
    std::size_t pos = 0;
    std::size_t consumed = 0;
};

bool same(const char* a, const char* b) {
    return LineTokens::sameNoCase(a, b);
}

// Null arguments print as empty text, and a message longer than the buffer is cut by snprintf.
void report(const char* format, const char* first, const char* second) {
    char text[1200];
    std::snprintf(text, sizeof text, format, first ? first : "", second ? second : "");
    ISystem::showMsgBox(text, CAPTION, MB_OK | MB_ICONERROR);
}

} // namespace

WeaponEffectParams::~WeaponEffectParams() {
    clear();
}

// A disabled entry owns nothing: load enables it only after success, and its failing paths leave
// no object behind. Setting the pointers to null lets the destructor or a second load call this
// again without freeing twice.
void WeaponEffectParams::clear() {
    if (!enabled)
        return;
    delete damage;
    delete temperature;
    delete burst;
    delete visual;
    damage = nullptr;
    temperature = nullptr;
    burst = nullptr;
    visual = nullptr;
    enabled = false;
}

// Compares with exact case, unlike the entry keywords: "Owner" is not "owner" and gives PARENT, as
// does a missing word.
int WeaponEffectParams::parseTarget(const char* word) {
    if (word && std::strcmp(word, "owner") == 0)
        return OWNER;
    if (word && std::strcmp(word, "target") == 0)
        return TARGET;
    return PARENT;
}

bool WeaponEffectParams::load(File* file, int mode) {
    // The same object may be read repeatedly, so the objects of the previous entry go first,
    // before any early return.
    clear();
    prototype = PrototypeRef();
    const char* raw = file ? file->getLine(false) : nullptr;
    if (!raw)
        return false;
    EntryLine line(raw);
    const char* token = line.next();
    // A closing brace is a successful read that leaves the entry disabled; this is how a caller
    // can tell the end of the block from an entry.
    if (token && std::strcmp(token, "}") == 0)
        return true;
    while (token && std::strncmp(token, "//", 2) == 0) {
        raw = file->getLine(false);
        if (!raw)
            return false;
        line = EntryLine(raw);
        token = line.next();
    }
    ignore = false;
    // The prefix only sets a flag. "ignore damage hit" goes on as a damage entry, so its body is
    // still consumed and the file stays in step for the next entry.
    if (same(token, "ignore")) {
        ignore = true;
        token = line.next();
    }
    playOnce = true;
    if (same(token, "carrier")) {
        kind = CARRIER;
        TextCut::copy(name, sizeof name, line.next());
    } else if (same(token, "damage")) {
        kind = DAMAGE;
        TextCut::copy(name, sizeof name, "damage");
    } else if (same(token, "modifier")) {
        kind = MODIFIER;
        TextCut::copy(name, sizeof name, line.next());
    } else if (same(token, "temperature")) {
        kind = TEMPERATURE;
        TextCut::copy(name, sizeof name, "temperature");
    } else if (same(token, "visual")) {
        kind = VISUAL;
        TextCut::copy(name, sizeof name, line.next());
        placement = parseTarget(line.next());
    } else if (same(token, "sound")) {
        kind = SOUND;
        TextCut::copy(name, sizeof name, line.next());
        placement = parseTarget(line.next());
        // "loop" counts only right after the placement and one separator
        const char* after = line.rest();
        // Testing after[0] first keeps after + 1 inside the string. For "sound boom target loop
        // hit" the rest is " loop hit", so the test matches and next() takes "loop" out of the
        // event words. With two blanks before it, the word stays among the events.
        if (after[0] && std::strncmp(after + 1, "loop", 4) == 0) {
            line.next();
            playOnce = false;
        }
    } else if (same(token, "quaker")) {
        kind = QUAKER;
        placement = parseTarget(line.next());
    } else {
        report("Unrecognized weapon effect: \"%s\"\nin file: \"%s\"", token, file->getName());
        return false;
    }
    // A definition keeps the event words as text for its users to turn into masks; a saved state
    // holds the mask itself as a decimal number, 0 when absent.
    if (mode == DEFINITION_MODE) {
        eventMask = 0;
        TextCut::copy(eventText, sizeof eventText, line.rest());
    } else {
        const char* mask = line.next();
        eventMask = mask ? (int32_t)std::strtol(mask, nullptr, 10) : 0;
    }
    switch (kind) {
    case CARRIER:
        burst = new Burst;
        burst->load(file, LOAD_VALUES);
        // One line after the burst's own lines is read and dropped, as for damage, temperature and
        // visual entries. Modifier and sound entries are complete on their first line and must not
        // drop one.
        file->getLine(false);
        break;
    case DAMAGE:
        damage = new Damage;
        damage->load(file, mode);
        file->getLine(false);
        break;
    case MODIFIER:
        modifier = Attribute::getModifierIndex(name);
        break;
    case TEMPERATURE:
        temperature = new Temperature;
        temperature->load(file, mode);
        file->getLine(false);
        break;
    case VISUAL:
        // The cast relies on createByClass making only classes under the base named by
        // VISUAL_BASE.
        visual = static_cast<Effect*>(createByClass(name, VISUAL_BASE, file));
        if (!visual) {
            report("Unrecognized visual effect: \"%s\"\nin file: \"%s\"", name, file->getName());
            return false;
        }
        file->getLine(false);
        break;
    case SOUND: {
        SoundManager* sounds = Framework::framework ? Framework::framework->soundManager : nullptr;
        // Without a sound manager the index is -1 and the entry still loads; only -2 refuses it.
        sound = sounds ? sounds->getPrototype(name, SOUND_CATEGORY) : -1;
        if (sound == -2) {
            report("Unexisting sound file: \"%s\"\nin file: \"%s\"", name, file->getName());
            return false;
        }
        break;
    }
    case QUAKER:
        // The defaults are set again because a reused entry still holds the values of its last
        // read.
        quakerStrength = 1.0f;
        quakerLifetime = 3.0f;
        quakerRadius = 100.0f;
        quakerScaling = 0.0f;
        while (const char* body = file->getLine(false)) {
            EntryLine values(body);
            const char* first = values.next();
            if (first && first[0] == '}')
                break;
            // The key is copied because reading the value overwrites the token buffer.
            std::string key = first ? first : "";
            const char* value = values.next();
            // A key without a value counts as 0, and unknown keys are passed over. The loop ends
            // at a closing brace or at the end of the file.
            float v = value ? (float)std::atof(value) : 0.0f;
            if (same(key.c_str(), "strength"))
                quakerStrength = v;
            else if (same(key.c_str(), "lifetime"))
                quakerLifetime = v;
            else if (same(key.c_str(), "radius"))
                quakerRadius = v;
            else if (same(key.c_str(), "scaling"))
                quakerScaling = v;
        }
        break;
    default:
        break;
    }
    enabled = true;
    return true;
}
