/*
 * Hands out slots and ids for playing sounds, keeps the state a back-end has to act on, and
 * records or replays the calls that change it. play() takes the lowest free slot, later calls find
 * it again through resolveSlot, and it stays in use until deleteSound. While recording, set-up,
 * play and stop calls write their line as they happen; advance() then adds the state of the sounds
 * and a listener line that closes the frame. Replay feeds the lines back through the same methods
 * in the same order. setMode has to come before the calls that are to be recorded.
 */
#include "sound/SoundManager.h"

#include <cstdio>
#include <cstring>

#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "foundation/TextBuffer.h"
#include "framework/Framework.h"

namespace {

const char* const RECORD_FILE = "../soundrec.txt";

// A null vector stores zeros, so a caller can pass null to clear a position, velocity or
// direction.
void copy3(float* out, const float* v) {
    for (int i = 0; i < 3; ++i)
        out[i] = v ? v[i] : 0.0f;
}

// The simulation tick at which a sound starts.
int currentTick() {
    return Framework::framework ? Framework::framework->getTickCount() : 0;
}

// Null while no framework exists; loading then leaves the mixer as it is and saving does nothing.
Config* config() {
    return Framework::framework ? Framework::framework->config : nullptr;
}

// The order must match the setter table in loadCfgSoundSettings and the arguments of
// SoundMixer::getVolumes, since one index walks them together.
const char* const VOLUME_KEYS[4] = {"sndMusicVol", "sndSpeechVol", "sndSfxVol", "sndMasterVol"};

int clampPercent(int v) {
    return v < 0 ? 0 : v > 100 ? 100 : v;
}

} // namespace

SoundManager::SoundManager() {
    textArea = new char[500]();
    textBuffer = new TextBuffer(200);
    // Up to these sizes the vectors do not move their elements. Growth beyond them does, and
    // pointers from getPrototype, getPlayingSound or getSlot then go stale.
    prototypes.reserve(100);
    slots.reserve(500);
    slotIds.reserve(500);
    loadCfgSoundSettings();
}

SoundManager::~SoundManager() {
    delete recordFile;
    delete textBuffer;
    delete[] textArea;
}

unsigned SoundManager::createBufferEx(const ExtendedProtoSound&) {
    return 0;
}

void SoundManager::unused() {}

// ---- set-up -------------------------------------------------------------------

void SoundManager::setMode(Mode m) {
    mode = m;
    if (!recordFile)
        recordFile = new File();
    recordFile->open(RECORD_FILE, m == REPLAY ? File::READ : File::WRITE, File::TEXT);
}

// RECORD is the mode from the start, so only the open file tells whether setMode has begun a
// recording.
bool SoundManager::recording() const {
    return mode == RECORD && recordFile && recordFile->isOpen();
}

void SoundManager::setSoundsPath(const char* path) {
    // A path of more than 299 characters is cut, and the record gets the cut form.
    std::snprintf(soundsPath, sizeof(soundsPath), "%s", path ? path : "");
    if (recording())
        recordFile->printf("path %s\n", soundsPath);
}

// Prototypes store an index into this table and not the id, so the table belongs before the first
// getPrototype call. It is not written to the record: a replay needs the same table for a stopall
// mask to reach the same sounds. A null table or a negative count leaves no categories, and a
// count of 20 becomes 16.
void SoundManager::setCategories(int count, const CategoryInfo* infos) {
    if (count < 0 || !infos)
        count = 0;
    if (count > MAX_CATEGORIES)
        count = MAX_CATEGORIES;
    for (int i = 0; i < count; ++i)
        categories[i] = infos[i];
    categoryCount = count;
}

const SoundManager::CategoryInfo* SoundManager::getCategory(int index) const {
    if (index < 0 || index >= categoryCount)
        return nullptr;
    return &categories[index];
}

int SoundManager::findCategoryIndex(int id) const {
    for (int i = 0; i < categoryCount; ++i)
        if (categories[i].id == id)
            return i;
    return -1;
}

// ---- prototypes ---------------------------------------------------------------

int SoundManager::getPrototype(const char* name, int categoryId) {
    if (!name)
        return -2;
    int categoryIndex = findCategoryIndex(categoryId);
    // A disposed prototype still matches and keeps its index; its sample is loaded again by the
    // next play.
    for (size_t i = 0; i < prototypes.size(); ++i) {
        const ProtoSound& p = prototypes[i];
        if (p.categoryIndex == categoryIndex && LineTokens::sameNoCase(p.name, name))
            return (int)i;
    }
    // Written before the load, so the record also holds requests that failed. A name found above
    // writes no line.
    if (recording())
        recordFile->printf("proto %s %d\n", name, categoryId);
    unsigned buffer = createBuffer(name);
    if (!buffer)
        return -2;
    ProtoSound p;
    p.buffer = buffer;
    p.duration = getBufferDuration(buffer);
    std::snprintf(p.name, sizeof(p.name), "%s", name);
    p.categoryIndex = categoryIndex;
    prototypes.push_back(p);
    return (int)prototypes.size() - 1;
}

ProtoSound* SoundManager::getPrototype(int index) {
    if (index < 0 || index >= (int)prototypes.size())
        return nullptr;
    return &prototypes[index];
}

// The entry stays in the vector because sounds and callers refer to prototypes by index. The
// buffer of 0 makes the next play load the sample again.
void SoundManager::disposePrototype(int index) {
    ProtoSound* p = getPrototype(index);
    if (!p)
        return;
    if (recording())
        recordFile->printf("dispose %d\n", index);
    releaseBuffer(p->name);
    p->buffer = 0;
}

// ---- playing ------------------------------------------------------------------

int SoundManager::resolveSlot(const Handle& h) const {
    // Once slot 3 has passed from id 3 to id 5, the handle (3, 3) gives -1 and (3, 5) gives 3, so
    // an old handle cannot reach the sound that took its slot.
    int index = h.getIndex();
    if (index < 0 || index >= (int)slotIds.size())
        return -1;
    if (slotIds[index] == -1)
        return -1;
    // An index alone (id -1) names whatever plays in that slot.
    if (h.getId() != -1 && h.getId() != slotIds[index])
        return -1;
    return index;
}

Handle SoundManager::play(int prototype) {
    // Recorded before anything can fail: a play whose sample does not load still uses up an id,
    // and the replay has to use it up too. The second number is a constant 0 that the replay does
    // not use.
    if (recording())
        recordFile->printf("play %d %d\n", prototype, 0);
    ProtoSound* proto = getPrototype(prototype);
    if (!proto)
        return Handle::dummy();
    int slot = 0;
    // The lowest free slot is taken: with 0, 1 and 3 in use the sound gets 2. When none is free,
    // both vectors grow together, because they share the index.
    while (slot < (int)slotIds.size() && slotIds[slot] != -1)
        ++slot;
    if (slot == (int)slotIds.size()) {
        slots.emplace_back();
        slotIds.push_back(-1);
    }
    int id = nextUniqueId++;
    PlayingSound& s = slots[slot];
    // Clears what the slot's previous sound left, such as its position and flags.
    s = PlayingSound();
    slotIds[slot] = id;
    s.handle.set(slot, id);
    s.state = PlayingSound::STARTED;
    if (!proto->buffer) {
        unsigned buffer = createBuffer(proto->name);
        // Looked up again because a back-end that adds a prototype while loading would move the
        // vector's elements.
        proto = getPrototype(prototype);
        proto->buffer = buffer;
    }
    if (!proto->buffer) {
        // The slot is given back but the id is not, so the next sound skips a number.
        slotIds[slot] = -1;
        return Handle::dummy();
    }
    s.volume = 1.0f;
    s.prototype = prototype;
    s.channel = -1;
    s.counter = 1;
    s.newSound = true;
    s.startTick = currentTick();
    return s.handle;
}

void SoundManager::playUnitResponse(int prototype) {
    // While the last response still holds its slot, the new one is dropped without using an id or
    // writing a record line.
    if (resolveSlot(unitResponse) != -1)
        return;
    unitResponse = play(prototype);
}

void SoundManager::stop(const Handle& h) {
    if (recording())
        recordFile->printf("stop %d %d\n", h.getIndex(), h.getId());
    int slot = resolveSlot(h);
    // This is only a request. The slot and its handle stay valid until the back-end frees them.
    if (slot != -1)
        slots[slot].state = PlayingSound::STOP_REQUESTED;
}

void SoundManager::stopAllSounds(int mask) {
    if (recording())
        recordFile->printf("stopall %d\n", mask);
    for (size_t i = 0; i < slotIds.size(); ++i) {
        if (slotIds[i] == -1)
            continue;
        const ProtoSound* p = getPrototype(slots[i].prototype);
        if (!p)
            continue;
        // A prototype of an unknown category has no id: only "all" reaches it.
        bool match = p->categoryIndex >= 0 ? (categories[p->categoryIndex].id & mask) != 0 : mask == -1;
        // Mask 5 stops sounds of the ids 1 and 4 but not of 2.
        if (match)
            slots[i].state = PlayingSound::STOP_REQUESTED;
    }
    // Only the outermost call clears the flag. A nested one, made from a back-end's advance(),
    // would otherwise let a frame be written in the middle of the outer stop.
    bool outer = !stoppingAll;
    stoppingAll = true;
    advance();
    if (outer)
        stoppingAll = false;
}

PlayingSound* SoundManager::getPlayingSound(const Handle& h) {
    int slot = resolveSlot(h);
    return slot == -1 ? nullptr : &slots[slot];
}

float SoundManager::getDuration(const Handle& h) {
    PlayingSound* s = getPlayingSound(h);
    ProtoSound* p = s ? getPrototype(s->prototype) : nullptr;
    if (!p)
        return 0.0f;
    // Asked of the back-end on each call, which also refreshes the prototype's stored duration.
    p->duration = getBufferDuration(p->buffer);
    return p->duration;
}

void SoundManager::setPosition(const Handle& h, const float* v) {
    if (PlayingSound* s = getPlayingSound(h))
        copy3(s->position, v);
}
void SoundManager::setVelocity(const Handle& h, const float* v) {
    if (PlayingSound* s = getPlayingSound(h))
        copy3(s->velocity, v);
}
void SoundManager::setDirection(const Handle& h, const float* v) {
    if (PlayingSound* s = getPlayingSound(h))
        copy3(s->direction, v);
}
const float* SoundManager::getPosition(const Handle& h) {
    PlayingSound* s = getPlayingSound(h);
    return s ? s->position : nullptr;
}
const float* SoundManager::getVelocity(const Handle& h) {
    PlayingSound* s = getPlayingSound(h);
    return s ? s->velocity : nullptr;
}
const float* SoundManager::getDirection(const Handle& h) {
    PlayingSound* s = getPlayingSound(h);
    return s ? s->direction : nullptr;
}

void SoundManager::setVolume(const Handle& h, float volume) {
    if (PlayingSound* s = getPlayingSound(h)) {
        s->volume = volume;
        s->volumeChanged = true;
    }
}

float SoundManager::getVolume(const Handle& h) {
    PlayingSound* s = getPlayingSound(h);
    return s ? s->volume : 0.0f;
}

// The manager has a single iterator and writeFrame walks it too, so a walk must not span an
// advance() while recording.
void SoundManager::resetIterator() {
    iterator = -1;
}

PlayingSound* SoundManager::nextPlayingSound() {
    // Without this check the loop would start at -2 + 1 = -1, outside the vector.
    if (iterator == -2)
        return nullptr;
    for (int i = iterator + 1; i < (int)slotIds.size(); ++i) {
        if (slotIds[i] != -1) {
            iterator = i;
            return &slots[i];
        }
    }
    iterator = -2;
    return nullptr;
}

// Clears the id alone. The record keeps its contents until play() reuses the slot, and getSlot
// still returns it.
void SoundManager::deleteSound(int slot) {
    if (slot >= 0 && slot < (int)slotIds.size())
        slotIds[slot] = -1;
}

PlayingSound* SoundManager::getSlot(int slot) {
    if (slot < 0 || slot >= (int)slots.size())
        return nullptr;
    return &slots[slot];
}

// ---- listener and volumes -----------------------------------------------------

void SoundManager::setListenerPos(const float* v) {
    copy3(listenerPos, v);
}
void SoundManager::setListenerVel(const float* v) {
    copy3(listenerVel, v);
}
void SoundManager::setListenerOrient(const float* forward, const float* up) {
    copy3(listenerForward, forward);
    copy3(listenerUp, up);
}

void SoundManager::setGlobalVolume(float volume) {
    mixer.setMasterVolume(volume);
}

void SoundManager::loadCfgSoundSettings() {
    Config* c = config();
    if (!c)
        return;
    void (SoundMixer::*setters[4])(float) = {&SoundMixer::setMusicVolume, &SoundMixer::setSpeechVolume,
                                             &SoundMixer::setSfxVolume, &SoundMixer::setMasterVolume};
    // A configured 150 becomes 1.0, -5 becomes 0.0 and 40 becomes 0.4. A missing key keeps the
    // mixer's present value.
    for (int i = 0; i < 4; ++i)
        if (CfgVar* v = c->get(VOLUME_KEYS[i]))
            (mixer.*setters[i])(clampPercent(v->getInt()) * 0.01f);
}

void SoundManager::saveCfgSoundSettings() {
    Config* c = config();
    if (!c)
        return;
    float volumes[4];
    mixer.getVolumes(&volumes[0], &volumes[1], &volumes[2], &volumes[3]);
    // The cast drops the fraction before the clamp: 0.905 is saved as 90, 0.339 as 33 and 1.5 as
    // 100.
    for (int i = 0; i < 4; ++i)
        if (CfgVar* v = c->get(VOLUME_KEYS[i]))
            v->setInt(clampPercent((int)(volumes[i] * 100.0f)));
    c->save();
}

// ---- record and replay --------------------------------------------------------

bool SoundManager::advance() {
    // True here means there is no replay to end; false is kept for the end of a replayed file.
    if (!recordFile || !recordFile->isOpen())
        return true;
    if (mode == RECORD) {
        // The frame's block ends at the frame's own advance, not inside a stop-all.
        if (!stoppingAll)
            writeFrame();
        return true;
    }
    // A replayed "stopall" advances once more; that must not read the next frame.
    if (replaying)
        return true;
    return replayFrame();
}

void SoundManager::writeFrame() {
    // The lines carry the state left by all calls of the frame. Six decimals are written, so a
    // replay gets values rounded to that.
    resetIterator();
    while (PlayingSound* s = nextPlayingSound()) {
        recordFile->printf("sound %d %d %d %f  %f %f %f  %f %f %f  %f %f %f\n", s->handle.getIndex(),
                           s->handle.getId(), s->state, s->volume, s->position[0], s->position[1],
                           s->position[2], s->velocity[0], s->velocity[1], s->velocity[2], s->direction[0],
                           s->direction[1], s->direction[2]);
    }
    const float* p = listenerPos;
    const float* v = listenerVel;
    const float* f = listenerForward;
    const float* u = listenerUp;
    // Has to be the last line of the block, because replayFrame stops at it.
    recordFile->printf("listener %f %f %f  %f %f %f  %f %f %f  %f %f %f\n", p[0], p[1], p[2], v[0], v[1],
                       v[2], f[0], f[1], f[2], u[0], u[1], u[2]);
}

// Applies lines up to the next listener line. If the file ends before one, the lines already read
// have taken effect and the result is still false.
bool SoundManager::replayFrame() {
    while (const char* line = recordFile->getLine(false)) {
        LineTokens words(line, (int)std::strlen(line));
        const char* command = words.next();
        if (!command)
            continue;
        const char* values = line + words.offset();
        if (std::strcmp(command, "listener") == 0) {
            float l[12] = {};
            if (std::sscanf(values, "%f %f %f %f %f %f %f %f %f %f %f %f", &l[0], &l[1], &l[2], &l[3], &l[4],
                            &l[5], &l[6], &l[7], &l[8], &l[9], &l[10], &l[11]) == 12) {
                setListenerPos(l);
                setListenerVel(l + 3);
                setListenerOrient(l + 6, l + 9);
            }
            // The frame ends here even when the twelve numbers do not parse; the listener then
            // stays where it was.
            return true;
        }
        replaying = true;
        replayLine(command, values);
        replaying = false;
    }
    return false;
}

// Names are cut to their fields by setSoundsPath and getPrototype.
void SoundManager::replayLine(const char* command, const char* values) {
    // An unknown command or a line with too few numbers changes nothing.
    int a = 0, b = 0, c = 0;
    if (std::strcmp(command, "path") == 0) {
        LineTokens words(values, (int)std::strlen(values));
        if (const char* name = words.next())
            setSoundsPath(name);
    } else if (std::strcmp(command, "proto") == 0) {
        LineTokens words(values, (int)std::strlen(values));
        const char* name = words.next();
        // The returned index is not needed: proto lines come in their recorded order, so new
        // prototypes are numbered in that order again.
        if (name && std::sscanf(values + words.offset(), "%d", &a) == 1)
            getPrototype(name, a);
    } else if (std::strcmp(command, "dispose") == 0) {
        if (std::sscanf(values, "%d", &a) == 1)
            disposePrototype(a);
    } else if (std::strcmp(command, "play") == 0) {
        if (std::sscanf(values, "%d %d", &a, &b) >= 1)
            play(a);
    } else if (std::strcmp(command, "stop") == 0) {
        if (std::sscanf(values, "%d %d", &a, &b) == 2)
            stop(Handle(a, b));
    } else if (std::strcmp(command, "stopall") == 0) {
        if (std::sscanf(values, "%d", &a) == 1)
            stopAllSounds(a);
    } else if (std::strcmp(command, "sound") == 0) {
        float v = 0.0f, p[3], vel[3], d[3];
        if (std::sscanf(values, "%d %d %d %f %f %f %f %f %f %f %f %f %f", &a, &b, &c, &v, &p[0], &p[1], &p[2],
                        &vel[0], &vel[1], &vel[2], &d[0], &d[1], &d[2]) == 13) {
            Handle h(a, b);
            // A line for a sound that is not alive here is skipped.
            if (PlayingSound* s = getPlayingSound(h)) {
                s->state = c;
                setVolume(h, v);
                setPosition(h, p);
                setVelocity(h, vel);
                setDirection(h, d);
            }
        }
    }
}
