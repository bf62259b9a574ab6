/*
 * Loads a script file into a table of actions and runs them tick by tick. initInstance picks the
 * file and calls load, which goes through loadPass twice and stores each action at the index equal
 * to its id. The first update prepares the actions and starts the root; later ones walk
 * activeList, whose entries are indexes into actions, while each action's activeSlot points back
 * at its entry. Starts and stops may change that list during the walk, so a removed entry becomes
 * -1 until compactActiveList runs. A runaway script sets failed, and endAfterFailure follows once
 * no start is in progress.
 */
#include "script/Sequence.h"

#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "foundation/TextBuffer.h"
#include "foundation/Log.h"
#include "framework/Framework.h"
#include "foundation/FileServer.h"
#include "drivers/ISystem.h"
#include "framework/ObjectFactory.h"
#include "platform/MessageBox.h"
#include "script/Action.h"
#include "script/EnumTable.h"
#include "script/Event.h"
#include "script/Func.h"
#include "script/Type.h"
#include "script/VariableList.h"
#include "world/Entity.h"
#include "world/SpecificParams.h"

#include <cstdio>
#include <cstring>

Sequence* Sequence::current = nullptr;
// Goes up in the constructor and down in the destructor; mayPlayAnother compares it with the
// limit.
int Sequence::instances = 0;

namespace {

void box(const char* text, const char* caption) {
    ISystem::showMsgBox(text, caption, MB_OK | MB_ICONERROR);
}

// The first token of a line: blank, tab and newline separate.
std::string firstToken(const char* line) {
    LineTokens tokens(line, File::LINE_SIZE);
    const char* t = tokens.next();
    return t ? t : "";
}

// The first token with ':' as a separator too.
std::string keyword(const char* line) {
    std::string t;
    for (const char* p = line; *p; ++p) {
        bool sep = *p == ':' || *p == ' ' || *p == '\t' || *p == '\n';
        // Separators before the word are skipped because t is still empty; the first one after it
        // ends the word, so "  act:3" gives "act".
        if (sep && !t.empty())
            break;
        if (!sep)
            t += *p;
    }
    return t;
}

// Sets the file name and the path in the world's sequences folder; false
// when either would not fit.
bool setNames(char* fileName, char* path, const std::string& name) {
    const char* world = Framework::framework ? Framework::framework->worldFolder : ".";
    std::string full = std::string(world) + "/sequences/" + name;
    // The full path is longer than the name alone, so this one test covers both buffers. The
    // terminator needs a place, so 299 characters is the longest path; on refusal neither buffer
    // is touched.
    if (full.size() >= Sequence::NAME_SIZE)
        return false;
    std::memcpy(fileName, name.c_str(), name.size() + 1);
    std::memcpy(path, full.c_str(), full.size() + 1);
    return true;
}

// A limit from the configuration, the fallback when it is not set.
int setting(const char* name, int fallback) {
    CfgVar* v = Framework::framework && Framework::framework->config ? Framework::framework->config->get(name)
                                                                     : nullptr;
    // Zero and negative settings count as not set, so a limit cannot be switched off this way.
    return v && v->getInt() > 0 ? v->getInt() : fallback;
}

void rebuildActionEnumeration() {
    if (Type* t = Type::getType(Type::ACTION))
        t->initEnumeration(nullptr);
}

} // namespace

// In edit mode running starts false, which makes update return at once. Only the address of
// ownLocals is stored here, so it does not matter that the list itself is constructed later.
Sequence::Sequence(Entity* owner)
    : TRecycled<Sequence, SpecificEntity>(owner), localVariables(&ownLocals),
      running(!(Framework::framework && Framework::framework->getEditMode())) {
    // Sequence::of tests this bit before it casts; without it the part would not be recognised as
    // a sequence.
    kinds |= KIND;
    ++instances;
}

Sequence::~Sequence() {
    deleteActions();
    --instances;
}

void* Sequence::create(void* params) {
    SpecificParams* p = static_cast<SpecificParams*>(params);
    return new Sequence(p ? p->entity : nullptr);
}

void Sequence::registerClass() {
    ObjectFactory::instance()->registerClass("Sequence", "SpecificEntity", &Sequence::create);
}

SpecificEntity* Sequence::clone(Entity* newEntity) {
    // Only the new owner is passed on: the clone has no actions or names until initInstance or
    // load gives it some.
    return new Sequence(newEntity);
}

int Sequence::initInstance(const TextBuffer* instanceParams) {
    bool named = instanceParams && instanceParams->getNumLines() > 0;
    if (instanceParams && !named)
        ISystem::showMsgBox("Unnamed sequence instantiated", "WARNING", MB_OK | MB_ICONWARNING);
    std::string first = named ? firstToken(instanceParams->getLine(0)) : "";
    sequenceId = -1;
    fileName[0] = 0;
    path[0] = 0;
    if (!first.empty()) {
        sequenceId = int(std::strtol(first.c_str(), nullptr, 10));
        std::string name;
        int offending = 0;
        if (instanceParams->getNumLines() > 1) {
            name = firstToken(instanceParams->getLine(1));
            offending = 1;
        } else if (sequenceId != -1) {
            Type* t = Type::getType(Type::SEQUENCE);
            const EnumElement* e = t ? t->elements.findByValue(sequenceId) : nullptr;
            if (e)
                name = std::string(e->name) + ".seq";
        }
        if (!name.empty() || sequenceId != -1) {
            // The name comes from outside: it must stay inside the folder.
            if (!FileServer::isSafeFileName(name.c_str()) || !setNames(fileName, path, name))
                return offending;
            // The table must be empty before loading, or actions of the former script would
            // survive at ids the new file does not use.
            deleteActions();
            if (!load(path))
                return 0;
        }
    }
    if (entity && !(Framework::framework && Framework::framework->getEditMode()))
        entity->setDrawable(false);
    return -1;
}

// Fills in the id and the names without loading anything or touching the actions. Each path
// returns -1, so a missing or unknown id is not reported as an error.
int Sequence::checkInstanceParams(const TextBuffer* instanceParams, void*) {
    if (!instanceParams)
        return -1;
    if (instanceParams->getNumLines() == 0) {
        ISystem::showMsgBox("Unnamed sequence instantiated", "WARNING", MB_OK | MB_ICONWARNING);
        return -1;
    }
    std::string first = firstToken(instanceParams->getLine(0));
    if (first.empty())
        return -1;
    sequenceId = int(std::strtol(first.c_str(), nullptr, 10));
    if (sequenceId == -1)
        return -1;
    Type* t = Type::getType(Type::SEQUENCE);
    const EnumElement* e = t ? t->elements.findByValue(sequenceId) : nullptr;
    if (e && FileServer::isSafeFileName(e->name))
        setNames(fileName, path, std::string(e->name) + ".seq");
    return -1;
}

bool Sequence::saveState(File*) {
    return true;
}

void Sequence::formInstanceParams(TextBuffer* out) {
    if (!out)
        return;
    char* line = out->allocateLine();
    // The id comes first because initInstance reads only the first token of the line; the file
    // name behind the slashes is there for people, as in "7  //door.seq".
    if (line)
        std::snprintf(line, TextBuffer::LINE_CHARS, "%d  //%.300s", sequenceId, fileName);
}

bool Sequence::loadPass(const char* filePath, bool parse) {
    File file;
    if (!filePath || !file.open(filePath, File::READ, File::TEXT))
        return false;
    const char* line = file.getLine();
    if (!line || !LineTokens::sameNoCase(keyword(line).c_str(), "variables")) {
        box("Sequence file syntax error\nKeyword 'variables' expected", "LOADING ERROR");
        return false;
    }
    // Each pass opens the file anew, so the variables are read both times to get to the actions
    // behind them.
    if (!localVariables->load(&file))
        return false;
    line = file.getLine();
    if (!line || !LineTokens::sameNoCase(keyword(line).c_str(), "actions")) {
        box("Sequence file syntax error\nKeyword 'actions' expected", "LOADING ERROR");
        return false;
    }
    while ((line = file.getLine())) {
        std::string head = line;
        if (!LineTokens::sameNoCase(keyword(line).c_str(), "act")) {
            box("Sequence file syntax error\nKeyword 'act' expected", "LOADING ERROR");
            return false;
        }
        // The label: the rest of the line after "act" and one separator.
        std::size_t at = head.find_first_not_of(" \t:");
        // "act" and one separator make four characters: "act:open door" gives "open door". A bare
        // "act" is shorter than that and gives an empty label, where substr would throw.
        std::string rest = at == std::string::npos || head.size() < at + 4 ? "" : head.substr(at + 4);
        Action* action = Action::load(this, &file, parse);
        if (!action) {
            // In the first pass an unreadable action ends the load. In the second a null result
            // only moves on to the next action.
            if (!parse)
                return false;
            continue;
        }
        if (!parse) {
            // The table grows to the highest id, so the range is checked before the resize. A
            // refused action is not in the table yet and must be deleted here.
            if (action->id < 0 || action->id >= MAX_ACTIONS) {
                delete action;
                box("Sequence file syntax error\nAction id out of range", "LOADING ERROR");
                return false;
            }
            if (!rest.empty())
                action->label = rest;
            // Ids may leave gaps: id 5 in an empty table makes six entries with 0 to 4 null, so
            // loops over actions have to expect null.
            if (std::size_t(action->id) >= actions.size())
                actions.resize(std::size_t(action->id) + 1, nullptr);
            // When two actions carry the same id, the later one in the file replaces the earlier.
            delete actions[std::size_t(action->id)];
            actions[std::size_t(action->id)] = action;
        }
    }
    return true;
}

// The enumeration is rebuilt between the passes, with current set to this sequence, so the second
// can refer to actions that stand further down in the file. Afterwards the former current comes
// back, with its enumeration if there was one, so a load may happen while another sequence is
// current.
bool Sequence::load(const char* filePath) {
    Sequence* remembered = current;
    bool ok = loadPass(filePath, false);
    current = this;
    rebuildActionEnumeration();
    if (ok)
        ok = loadPass(filePath, true);
    current = remembered;
    if (current)
        rebuildActionEnumeration();
    return ok;
}

bool Sequence::save(const char* filePath) const {
    File file;
    if (!filePath || !file.open(filePath, File::WRITE, File::TEXT))
        return false;
    // The order matters: loadPass expects the variables first and then the "actions" line.
    localVariables->save(&file);
    file.printf("actions\n");
    for (Action* a : actions)
        if (a) {
            a->save(&file);
            file.printf("\n");
        }
    return true;
}

Action* Sequence::actionAt(int id) const {
    return id >= 0 && std::size_t(id) < actions.size() ? actions[std::size_t(id)] : nullptr;
}

void Sequence::activateAction(int id) {
    Action* a = actionAt(id);
    if (!a)
        return;
    if (a->invalid) {
        box("Invalid action in sequence", "ERROR");
        return;
    }
    if (a->active) {
        // An action that is still active gets one last update with shuttingDown set before it is
        // activated afresh.
        a->shuttingDown = true;
        a->update();
        a->shuttingDown = false;
        // Stopped: the old entries go, so the action runs once a tick.
        deactivateAction(id);
    }
    // The slot is the index that the push_back below fills; deactivateAction finds the entry by it
    // without a search.
    a->activeSlot = int32_t(activeList.size());
    activeList.push_back(id);
    a->active = true;
}

void Sequence::deactivateAction(int id) {
    Action* a = actionAt(id);
    if (!a)
        return;
    if (a->activeSlot >= 0 && std::size_t(a->activeSlot) < activeList.size() &&
        activeList[a->activeSlot] == id)
        activeList[std::size_t(a->activeSlot)] = -1;
    // The entry was overwritten with -1 and not erased: erasing would shift the entries behind it,
    // making their activeSlot wrong and upsetting an update that is walking the list.
    a->activeSlot = -1;
    a->active = false;
}

void Sequence::startAction(int id) {
    if (failed)
        return;
    // Starts nest on the C stack, not on the script's data stack: an
    // action that starts itself is stopped here.
    if (startDepth >= MAX_START_DEPTH || startsThisTick >= MAX_STARTS) {
        fail(actionAt(id),
             startDepth >= MAX_START_DEPTH ? "stack overflow" : "too many action starts in one tick");
        return;
    }
    ++startsThisTick;
    ++startDepth;
    activateAction(id);
    Action* a = actionAt(id);
    if (a && a->active)
        a->startUp();
    // The end waits for the outermost start, because it updates and stops actions whose startUp
    // may still be on the stack. With 200 starts in progress the next is refused, all of them
    // return, and only the last to do so ends the script.
    if (--startDepth == 0 && failed)
        endAfterFailure();
}

bool Sequence::takeLoopStart() {
    if (loopStartsThisTick >= MAX_LOOP_STARTS)
        return false;
    ++loopStartsThisTick;
    return true;
}

bool Sequence::maySpawn(Action* action) {
    const int limit = setting("scriptSpawnLimit", DEFAULT_SPAWN_LIMIT);
    // Tests what countSpawned has added so far: with a limit of 1000 it agrees at 999 and refuses
    // at 1000.
    if (spawnedThisTick < limit)
        return true;
    if (action) {
        char text[120];
        std::snprintf(text, sizeof text, "more than %d entities spawned in one tick; refused", limit);
        action->report(text);
    }
    return false;
}

bool Sequence::mayPlayAnother(Action* action) {
    const int limit = setting("sequenceLimit", DEFAULT_SEQUENCE_LIMIT);
    // Sequences count from construction to destruction, including those that have stopped running.
    if (instances < limit)
        return true;
    if (action) {
        char text[120];
        std::snprintf(text, sizeof text, "more than %d sequences playing; refused", limit);
        action->report(text);
    }
    return false;
}

void Sequence::fail(Action* action, const char* why) {
    // Only the first reason is reported; later failures in the same unwinding are dropped.
    if (failed)
        return;
    failed = true;
    if (action)
        action->report(why);
    else if (Framework::framework && Framework::framework->log)
        Framework::framework->log->append("seq %s, %s\n", fileName, why);
    if (startDepth == 0)
        endAfterFailure();
}

void Sequence::endAfterFailure() {
    // Since failed is already set, a start attempted by one of these last updates returns at once
    // and cannot bring the script back to life.
    shutDownAllActions();
    running = false;
    if (entity)
        entity->setState(Entity::DEAD);
}

void Sequence::shutDownAllActions() {
    for (std::size_t i = 0; i < actions.size(); ++i) {
        Action* a = actions[i];
        if (!a || !a->active)
            continue;
        a->shuttingDown = true;
        a->update();
        a->shuttingDown = false;
        deactivateAction(int(i));
    }
}

void Sequence::deleteActions() {
    // Active actions get their last update while the whole table still exists; deleting first
    // would leave them reaching for freed neighbours.
    shutDownAllActions();
    for (Action* a : actions)
        delete a;
    actions.clear();
    activeList.clear();
    activeCount = 0;
}

Action* Sequence::findAction(int id) const {
    // Compares the id field, not the index as actionAt does, since addAction appends wherever the
    // table ends. Searching from the back lets the last entry win when ids repeat.
    for (std::size_t i = actions.size(); i-- > 0;)
        if (actions[i] && actions[i]->id == id)
            return actions[i];
    return nullptr;
}

// The root is the first action that no thenAction or nextAction names. With 0 leading to 1 and 1
// to 2 it is 0; when 0 and 1 name each other and nothing else exists, the result is null.
Action* Sequence::findRootAction() const {
    for (Action* a : actions) {
        if (!a)
            continue;
        bool named = false;
        for (Action* b : actions)
            if (b && (b->thenAction == a->id || b->nextAction == a->id)) {
                named = true;
                break;
            }
        if (!named)
            return a;
    }
    return nullptr;
}

int Sequence::addAction(Action* action) {
    // The table takes ownership, and deleteActions will delete the action. The result is the new
    // table length, one more than the index used.
    actions.push_back(action);
    return int(actions.size());
}

int Sequence::determineEventId(int actionId) const {
    if (actionId == -1)
        return -1;
    Action* a = findAction(actionId);
    int f = a ? a->topFunction() : -1;
    if (f < 0)
        return -1;
    const char* name = Func::getFunc(f)->name;
    if (!name || std::strlen(name) < 4)
        return -1;
    // The event is looked up by the function's name without its first four characters.
    return Event::getEventId(name + 4);
}

int Sequence::findFreeActionId() const {
    if (actions.empty())
        return 0;
    for (std::size_t id = 0; id < actions.size(); ++id)
        if (!findAction(int(id)))
            return int(id);
    // Ids 0 to size - 1 are all taken here, which uses up every entry, so size itself must be
    // free.
    return int(actions.size());
}

void Sequence::compactActiveList() {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < activeList.size(); ++i)
        if (activeList[i] != -1) {
            // The action's slot has to follow its entry: [4, -1, 7] becomes [4, 7], and the slot
            // of action 7 goes from 2 to 1.
            if (Action* a = actionAt(activeList[i]))
                a->activeSlot = int32_t(kept);
            activeList[kept++] = activeList[i];
        }
    // Dropping the removed entries keeps the list as long as the live ones.
    activeList.resize(kept);
    activeCount = int(kept);
}

void Sequence::update() {
    if (!running)
        return;
    // The budgets cover one tick and are refilled before any action runs.
    startsThisTick = 0;
    loopStartsThisTick = 0;
    spawnedThisTick = 0;
    if (notStarted) {
        for (Action* a : actions) {
            if (!a)
                continue;
            if (a->invalid) {
                box("Invalid action. Aborting sequence.", "ERROR");
                if (entity)
                    entity->setState(Entity::DEAD);
                running = false;
                return;
            }
            a->prepareForRuntime();
        }
        // The script stack is shared by all sequences, so it is emptied before the root starts.
        Action::sp = 0;
        Action* root = actions.empty() ? nullptr : findRootAction();
        if (root) {
            startAction(root->id);
            notStarted = false;
        }
        return;
    }
    compactActiveList();
    int visited = 0;
    // activeCount was fixed by compactActiveList, so an action started during the walk lies beyond
    // it and gets its first update next tick. Indexing also stays valid when such a start makes
    // the vector move its storage.
    for (int i = 0; i < activeCount && !failed; ++i) {
        int id = activeList[std::size_t(i)];
        if (id == -1)
            continue;
        ++visited;
        if (Action* a = actionAt(id))
            a->update();
    }
    // An action that finishes in this tick was still visited, so a script that runs out of actions
    // ends its entity one tick later.
    if ((visited == 0 || failed) && entity)
        entity->setState(Entity::DEAD);
}
