/*
 * Writes an entity as a block of text lines and builds an entity back from one. save and load
 * agree line for line: fixed values first, then the messages, then the components, which load
 * picks by keyword until the closing brace. A component must read exactly the lines it wrote,
 * because the caller takes the next line as its closing brace. The behaviour functions move the
 * physicsScript and aiScript blocks alone, into an entity that already exists.
 */
#include "world/EntityState.h"

#include "foundation/LineTokens.h"
#include "foundation/File.h"
#include "framework/ObjectFactory.h"
#include "world/AIScript.h"
#include "world/Entity.h"
#include "world/Message.h"
#include "world/PhysicsScript.h"
#include "world/SpecificEntity.h"
#include "world/SpecificParams.h"
#include "foundation/FloatBits.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
const char* skipBlanks(const char* c) {
    while (*c == ' ' || *c == '\t')
        ++c;
    return c;
}

// The first word of a line into out; false for a line of blanks.
bool firstWord(const char* line, char* out, std::size_t size, const char** rest = nullptr) {
    const char* c = skipBlanks(line);
    std::size_t n = 0;
    while (c[n] && c[n] != ' ' && c[n] != '\t')
        ++n;
    // A word that does not fit is refused, not cut short. On success rest points just behind the
    // word, so a second call reads the next one: "specific Ship {" yields "specific", then "Ship".
    if (n == 0 || n >= size)
        return false;
    std::memcpy(out, c, n);
    out[n] = 0;
    if (rest)
        *rest = c + n;
    return true;
}

// The leading integer of the next line.
bool readNumber(File* f, long& out) {
    const char* line = f->getLine();
    if (!line)
        return false;
    char* end = nullptr;
    const char* start = skipBlanks(line);
    out = std::strtol(start, &end, 10);
    // Only the start of the line has to be a number, so the labels save adds do no harm: "42 //
    // handle" reads as 42.
    return end != start;
}

bool readInt32(File* f, int32_t& out) {
    long v = 0;
    if (!readNumber(f, v))
        return false;
    out = int32_t(v);
    return true;
}

// A component without a class name is written as "0", since it could not be made again by name.
// Callers repeat the same test before they write the component's lines and closing brace; the two
// tests must stay alike or the braces no longer match.
void writeComponent(File* f, const char* keyword, const char* className, bool present) {
    if (present && className[0])
        f->printf("\t%s %s {\n", keyword, className);
    else
        f->printf("\t%s 0\n", keyword);
}

// The file stands just after the head line here, and the record passes it on so that the script
// can take its own lines while it is being made.
AIScript* makeAIScript(Entity* e, const char* className, File* f) {
    AIScriptParams record;
    record.stateFile = f;
    record.entity = e;
    return static_cast<AIScript*>(ObjectFactory::instance()->createAs(className, "AIScript", &record));
}

// Once load has made its entity, every failing return passes through here: the half-read entity is
// marked DEAD and then deleted.
struct Deleter {
    void operator()(Entity* e) const {
        e->setState(Entity::DEAD);
        delete e;
    }
};
} // namespace

bool Entity::saveState(File* file) const {
    return EntityState::save(*this, file);
}

Entity* Entity::createFromState(File* file) {
    return EntityState::load(file);
}

bool EntityState::save(const Entity& e, File* f) {
    if (!f)
        return false;
    f->putLine("entity {");
    f->printf("\t%d \t// handle\n", e.handle.getId());
    f->printf("\t%d \t// type\n", int32_t(e.type));
    f->printf("\t%d \t// player\n", e.player);
    f->printf("\t%d \t// collisionType\n", e.collisionType);
    // The bit pattern avoids decimal rounding: 1.0f is written as 1065353216.
    f->printf("\t%d \t// radius\n", FloatBits::signedOf(e.radius));
    // No count is written for these lines, so load must expect the same MAX_PLAYERS. Only the
    // first line carries the label.
    for (int p = 0; p < Entity::MAX_PLAYERS; ++p)
        f->printf("\t %d %s\n", FloatBits::signedOf(e.getVisibility(p)), p == 0 ? "\t// visibleTo" : "");
    f->printf("\t%s \t// acceptsMessages\n", e.acceptMessages ? "yes" : "no");
    int n = 0;
    // The count comes from walking the list itself, so it matches the number of message lines that
    // follow.
    for (const Message* m = e.messages; m; m = m->next)
        ++n;
    f->printf("\t%d \t// numMessages\n", n);
    char text[Message::SAVE_SIZE];
    for (const Message* m = e.messages; m; m = m->next) {
        m->save(text);
        f->printf("\t\t%s\n", text);
    }
    // The body is made from the prototype, never from the state.
    f->putLine(e.body ? "\tbody {" : "\tbody 0");
    if (e.body)
        f->putLine("\t}");
    bool ok = saveAIScript(e, f);
    writeComponent(f, "physicsScript", e.physicsScriptClass, e.physicsScript);
    if (e.physicsScript && e.physicsScriptClass[0]) {
        // The call stands before "&& ok" so that this component is still written after an earlier
        // one failed, and the block keeps its shape.
        ok = e.physicsScript->save(f) && ok;
        f->putLine("\t}");
    }
    writeComponent(f, "specific", e.specificClass, e.specific);
    if (e.specific && e.specificClass[0]) {
        ok = e.specific->saveState(f) && ok;
        f->putLine("\t}");
    }
    f->putLine("}");
    f->putLine("");
    return ok;
}

Entity* EntityState::load(File* f) {
    if (!f)
        return nullptr;
    char word[Entity::CLASS_NAME_SIZE];
    const char* head = f->getLine();
    if (!head || !firstWord(head, word, sizeof word) || !LineTokens::sameNoCase(word, "entity"))
        return nullptr;
    std::unique_ptr<Entity, Deleter> e(new Entity());
    long id = 0;
    if (!readNumber(f, id))
        return nullptr;
    // The handle gets its slot index once the entity is placed. It is not
    // left pending in the world: a block that fails to read frees it.
    e->handle.set(-1, int32_t(id));
    int32_t type = 0, radius = 0;
    if (!readInt32(f, type) || !readInt32(f, e->player) || !readInt32(f, e->collisionType) ||
        !readInt32(f, radius))
        return nullptr;
    // save printed the kind bits as a signed number, so a set top bit comes back negative; the
    // cast restores the pattern, for example -2147483647 to 0x80000001.
    e->type = uint32_t(type);
    e->radius = FloatBits::toFloat(radius);
    float grades[Entity::MAX_PLAYERS];
    for (float& v : grades) {
        int32_t bits = 0;
        if (!readInt32(f, bits))
            return nullptr;
        v = FloatBits::toFloat(bits);
    }
    e->setVisibilities(grades);
    const char* line = f->getLine();
    if (!line || !firstWord(line, word, sizeof word))
        return nullptr;
    e->acceptMessages = LineTokens::sameNoCase(word, "yes");
    long count = 0;
    if (!readNumber(f, count) || count < 0)
        return nullptr;
    // tail points at the link to fill next, so messages are appended in file order. Each link is
    // set before the next line is read, so a later failure leaves the earlier messages owned by
    // the entity.
    Message** tail = &e->messages;
    for (long i = 0; i < count; ++i) {
        line = f->getLine();
        if (!line)
            return nullptr;
        *tail = new Message(skipBlanks(line));
        tail = &(*tail)->next;
        ++e->numMessages;
    }
    // Components may come in any order. The closing brace is the only way to succeed; running out
    // of lines first ends in the null return below the loop.
    while ((line = f->getLine())) {
        const char* rest = nullptr;
        if (!firstWord(line, word, sizeof word, &rest))
            return nullptr;
        if (std::strcmp(word, "}") == 0)
            return e.release();
        char className[Entity::CLASS_NAME_SIZE];
        // A body has no class name, so for "body {" the brace itself is taken as the second word
        // and counts as opened. "body 0", or a keyword standing alone, does not.
        const bool opened = firstWord(rest, className, sizeof className) && std::strcmp(className, "0") != 0;
        if (std::strcmp(word, "body") == 0) {
            // save puts nothing between the body's braces, so one line is skipped, the closing
            // one.
            if (opened && !f->getLine())
                return nullptr;
            continue;
        }
        if (!opened)
            continue;
        bool made = false;
        if (std::strcmp(word, "aiScript") == 0) {
            e->aiScript = makeAIScript(e.get(), className, f);
            made = e->aiScript != nullptr;
            // The script is made here directly, so its class name has to be stored here too; with
            // an empty name, the next save would write "aiScript 0".
            if (made)
                e->aiScriptClass.set(className, Entity::CLASS_NAME_SIZE);
        } else if (std::strcmp(word, "physicsScript") == 0) {
            made = e->setPhysicsScript(0, className, f);
        } else if (std::strcmp(word, "specific") == 0) {
            SpecificParams params;
            params.stateFile = f;
            made = e->setSpecific(className, &params);
        } else {
            // An opened component with an unknown keyword cannot be skipped, because nothing tells
            // how many lines it has.
            return nullptr;
        }
        // The component read its own lines; its closing line follows.
        if (!made || !f->getLine())
            return nullptr;
    }
    return nullptr;
}

// The flight model comes before the behaviour here, the reverse of save's order. loadBehaviour
// reads the two in this fixed order and does not search by keyword, so both functions must change
// together.
bool EntityState::saveBehaviour(const Entity& e, File* f) {
    if (!f)
        return false;
    bool ok = true;
    writeComponent(f, "physicsScript", e.physicsScriptClass, e.physicsScript);
    if (e.physicsScript && e.physicsScriptClass[0]) {
        ok = e.physicsScript->save(f) && ok;
        f->putLine("\t}");
    }
    return saveAIScript(e, f) && ok;
}

bool EntityState::saveAIScript(const Entity& e, File* f) {
    if (!f)
        return false;
    writeComponent(f, "aiScript", e.aiScriptClass, e.aiScript);
    // writeComponent has already written the "0" line, which is a complete block, so this counts
    // as success.
    if (!e.aiScript || !e.aiScriptClass[0])
        return true;
    const bool ok = e.aiScript->save(f);
    f->putLine("\t}");
    return ok;
}

namespace {
// A component's head line: its class name, empty for " 0"; false when the
// line is not the keyword's.
bool componentHead(File* f, const char* keyword, char* className, std::size_t size) {
    // Stricter than load: the line must start with exactly this keyword and must have a second
    // word, a class name or "0".
    char word[64];
    const char* rest = nullptr;
    const char* line = f->getLine();
    if (!line || !firstWord(line, word, sizeof word, &rest) || std::strcmp(word, keyword) != 0 ||
        !firstWord(rest, className, size))
        return false;
    if (std::strcmp(className, "0") == 0)
        className[0] = 0;
    return true;
}

bool closingLine(File* f) {
    char word[64];
    const char* close = f->getLine();
    return close && firstWord(close, word, sizeof word) && std::strcmp(word, "}") == 0;
}
} // namespace

bool EntityState::loadBehaviour(Entity* e, File* f) {
    if (!e || !f)
        return false;
    char className[Entity::CLASS_NAME_SIZE];
    if (!componentHead(f, "physicsScript", className, sizeof className))
        return false;
    // The behaviour keeps the flight model it was made with: the model comes
    // back first.
    if (className[0] && (!e->setPhysicsScript(0, className, f) || !closingLine(f)))
        return false;
    return loadAIScript(e, f);
}

bool EntityState::loadAIScript(Entity* e, File* f) {
    if (!e || !f)
        return false;
    char className[Entity::CLASS_NAME_SIZE];
    if (!componentHead(f, "aiScript", className, sizeof className))
        return false;
    // A "0" head is a valid block that names no behaviour; the entity's present one is left as it
    // is.
    if (!className[0])
        return true;
    AIScript* made = makeAIScript(e, className, f);
    // The behaviour read its own lines; its closing line follows.
    if (!made || !closingLine(f)) {
        delete made;
        return false;
    }
    // The old behaviour goes only after the new one has been read up to its closing line. While
    // the new script is being made, the entity therefore still points to the old one.
    delete e->aiScript;
    e->aiScript = made;
    e->aiScriptClass.set(className, Entity::CLASS_NAME_SIZE);
    return true;
}

bool EntityState::behaviourStarted(const Entity& e) {
    return !e.firstBehave;
}

void EntityState::startBehaviour(Entity* e) {
    // firstBehave makes this a one-time step: a second call does nothing. The flag is cleared even
    // for an entity without a script, and before start runs, so behaviourStarted is already true
    // inside start.
    if (!e || !e->firstBehave)
        return;
    e->firstBehave = false;
    if (e->aiScript)
        e->aiScript->start();
}
