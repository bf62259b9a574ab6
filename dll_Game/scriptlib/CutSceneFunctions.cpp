// The script functions of mission presentation: talking characters, their
// looks, moods, animations and morphs; music fades; videos; announcements;
// the sky, Lua scripts and a purge of graphics memory; the exclusive lock of
// script sections and the wait for the game's start-up.
#include "scriptlib/GameClasses.h"

#include "entities/Character.h"
#include "core/MorphTable.h"
#include "entities/Morpher.h"
#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "foundation/File.h"
#include "foundation/FileServer.h"
#include "foundation/Handle.h"
#include "foundation/Log.h"
#include "foundation/math/Quaternion.h"
#include "framework/Framework.h"
#include "flow/GameFlow.h"
#include "lua/EventReactor.h"
#include "lua/LuaScript.h"
#include "sound/SampleLength.h"
#include "sound/SoundManager.h"
#include "graphics/GeomDataManager.h"
#include "graphics/ITextureManager.h"
#include "graphics/anim/SkeletalAnimation.h"
#include "graphics/body/Body.h"
#include "script/Action.h"
#include "script/Func.h"
#include "script/Sequence.h"
#include "script/Type.h"
#include "script/VCollection.h"
#include "script/builtins/BuiltinSteps.h"
#include "core/GameState.h"
#include "core/GlobalTexts.h"
#include "world/Entity.h"
#include "world/Messenger.h"
#include "world/World.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

enum {
    BACKGROUND_TYPE = 17,
    SKELETAL_ANIMATION_TYPE = 22,
    TEXT_TYPE = 25,
    LUA_SCRIPT_TYPE = 31,
    SOUND_TYPE = 58,
    CHARACTER_ENTITY = 0x1000
};
enum { SPEECH_SKIPPED_EVENT = 11, CUT_SCENE_ENDED_EVENT = 14 };
enum { MUSIC_CATEGORY = 1, SPEECH_CATEGORY = 4, NO_PROTOTYPE = -2 };
enum { STRING_SIZE = 256 };
// A skip that comes this soon after the speech began is taken for the click
// that started it.
constexpr float SKIP_GRACE_SECONDS = 0.25f;
constexpr float MIN_READING_SECONDS = 1.5f;

Framework* fw() {
    return Framework::framework;
}

float tickLength() {
    return fw() ? fw()->getTickLength() : 1.0f / 15.0f;
}

int tickCount() {
    return fw() ? fw()->getTickCount() : 0;
}

SoundManager* sounds() {
    return fw() ? fw()->soundManager : nullptr;
}

unsigned char* arg(int id, void* params, int i) {
    return steps::block(params) + steps::paramOffset(id, i);
}

template <class T> T argValue(int id, void* params, int i) {
    return steps::get<T>(arg(id, params, i), 0);
}

// Where local i of the function starts in its action's locals; a collection
// starts on its own alignment, as in an argument block.
unsigned char* local(Action* a, int id, int i) {
    const Func* f = Func::getFunc(id);
    int at = Type::calcStructureSize(f->locals, i);
    if (f->locals[i].collection > 0) {
        const int align = int(alignof(VCollection));
        at = (at + align - 1) / align * align;
    }
    return static_cast<unsigned char*>(a->locals) + at;
}

template <class T> T localValue(Action* a, int id, int i) {
    return steps::get<T>(local(a, id, i), 0);
}

template <class T> void setLocal(Action* a, int id, int i, T v) {
    steps::put<T>(local(a, id, i), v);
}

Handle handleAt(const unsigned char* p) {
    return Handle(steps::get<int32_t>(p, 0), steps::get<int32_t>(p, 4));
}

void putHandle(unsigned char* p, const Handle& h) {
    steps::put<int32_t>(p, h.getIndex());
    steps::put<int32_t>(p + 4, h.getId());
}

// A string argument, always ended.
std::string textAt(const unsigned char* p) {
    char s[STRING_SIZE];
    std::memcpy(s, p, sizeof s);
    s[STRING_SIZE - 1] = 0;
    return s;
}

const EnumElement* element(int typeId, int value) {
    Type* t = Type::getType(typeId);
    return t ? t->elements.findByValue(value) : nullptr;
}

const char* elementName(int typeId, int value) {
    const EnumElement* e = element(typeId, value);
    return e ? e->name : nullptr;
}

Entity* entity(const Handle& h) {
    World* w = steps::world();
    Handle copy = h;
    return w ? w->getEntity(copy) : nullptr;
}

// A configuration value; a missing key reads as 0 or false and is logged
// once.
CfgVar* configValue(const char* key, bool& logged) {
    CfgVar* v = fw() && fw()->config ? fw()->config->get(key) : nullptr;
    if (!v && !logged) {
        logged = true;
        if (fw() && fw()->log)
            fw()->log->append("no \"%s\" in the configuration, taken as 0\n", key);
    }
    return v;
}

float titleSpeed() {
    static bool logged = false;
    CfgVar* v = configValue("titleSpeed", logged);
    return v ? v->getFloat() : 0.0f;
}

bool playSpeech() {
    static bool logged = false;
    CfgVar* v = configValue("playSpeech", logged);
    return v && v->getBool();
}

bool validParty(int party) {
    GameState* s = GameState::current();
    if (!s || party < 0 || party >= GameState::MAX_PARTIES)
        return false;
    const int st = s->players[party].state;
    return st == 0 || st == 3;
}

// The match state's active party is friendly toward the party.
bool alliedWithActive(int party) {
    GameState* s = GameState::current();
    if (!s || s->activePlayer < 0 || s->activePlayer >= GameState::MAX_PARTIES || party < 0 ||
        party >= GameState::MAX_PARTIES)
        return false;
    return s->players[s->activePlayer].attitude[party] == Player::FRIENDLY;
}

// ---- speech ----

enum { SAY_START_TICK = 0, SAY_END_TICK = 1, SAY_HAS_WAV = 2 };

// The speech sound each speaking call plays: this machine's sound manager's
// own prototype and sound, kept beside the call and not in its locals (the
// locals are the match's state, which a save keeps and the checksum sums
// alike on every machine).
struct SpeechSound {
    int32_t prototype = NO_PROTOTYPE;
    Handle playing;
};
std::map<const Action*, SpeechSound>& speechSounds() {
    static std::map<const Action*, SpeechSound> sounds;
    return sounds;
}

void endSpeech(Action* a, int id, Entity* speaker) {
    auto found = speechSounds().find(a);
    if ((localValue<int32_t>(a, id, SAY_HAS_WAV) & 0xff) && found != speechSounds().end()) {
        speaker->stopSound(found->second.playing);
        if (SoundManager* sm = sounds())
            sm->disposePrototype(found->second.prototype);
    }
    if (found != speechSounds().end())
        speechSounds().erase(found);
    if (GameState* s = GameState::current())
        s->stopTitle();
    if (Character* c = Character::of(speaker))
        c->shutUp();
    if (Messenger* m = steps::messenger())
        m->unregisterListener(SPEECH_SKIPPED_EVENT);
}

// The folder that holds the speech sound: the data's first, then the
// world's; empty when neither does.
std::string speechFolder(const char* speech) {
    // The name comes from the world's data: it names a file, never a path.
    if (!FileServer::isSafeFileName(speech))
        return "";
    const std::string world = fw() ? fw()->worldFolder : "";
    const std::string folders[2] = {"../data/resources/sounds", world + "/resources/sounds"};
    for (const std::string& f : folders) {
        const std::string path = f + "/" + speech + ".sfx";
        if (File::exists(path.c_str()))
            return f;
    }
    return "";
}

// False when the speech's text cannot be read (the action then waits).
bool startSpeech(Action* a, int id, Entity* speaker, int speechValue) {
    const char* speech = elementName(TEXT_TYPE, speechValue);
    GameState* state = GameState::current();
    char path[700];
    std::snprintf(path, sizeof path, "%s/texts/%s.txt", fw() ? fw()->worldFolder : "", speech ? speech : "");
    File file;
    if (!speech || !file.open(path)) {
        a->reportError(id, Func::NONEXISTANT_SPEECH);
        return false;
    }
    const char* first = file.getLine();
    const std::string title = first ? first : "";
    file.close();
    if (state)
        state->startTitle(speaker, title.c_str());
    const std::size_t shown = state ? std::strlen(state->titleText) : title.size();
    float reading = titleSpeed() * float(shown);
    if (reading < MIN_READING_SECONDS)
        reading = MIN_READING_SECONDS;

    // A speech with a sound lasts as long as its sample, read from the file
    // itself: the same on every machine and after a load, whatever sound
    // back-end plays it or whether one does.
    int32_t hasWav = 0;
    int32_t soundTicks = 0;
    const std::string folder = speechFolder(speech);
    const std::string sample = std::string(speech) + ".sfx";
    SampleLength length;
    if (!folder.empty() && playSpeech() && length.readFile((folder + "/" + sample).c_str())) {
        hasWav = 1;
        const float seconds = float(length.seconds());
        soundTicks = steps::truncate(seconds / tickLength());
        if (float(soundTicks) * tickLength() < seconds)
            ++soundTicks;
    }
    SoundManager* sm = sounds();
    if (hasWav && sm) {
        const std::string saved = sm->getSoundsPath();
        sm->setSoundsPath(folder.c_str());
        // The sample is the very file found, so its name keeps the extension.
        const int32_t proto = sm->getPrototype(sample.c_str(), SPEECH_CATEGORY);
        if (proto != NO_PROTOTYPE)
            speechSounds()[a] = SpeechSound{proto, speaker->playSound(proto)};
        sm->setSoundsPath(saved.c_str());
    }
    const int32_t start = tickCount();
    setLocal<int32_t>(a, id, SAY_HAS_WAV, hasWav);
    setLocal<int32_t>(a, id, SAY_START_TICK, start);
    setLocal<int32_t>(a, id, SAY_END_TICK,
                      hasWav ? start + soundTicks : start + 2 + steps::truncate(reading / tickLength()));
    if (Messenger* m = steps::messenger())
        m->registerListener(SPEECH_SKIPPED_EVENT);
    if (Character* c = Character::of(speaker))
        c->talk();
    return true;
}

bool speechOver(Action* a, int id) {
    const int32_t start = localValue<int32_t>(a, id, SAY_START_TICK);
    const int32_t end = localValue<int32_t>(a, id, SAY_END_TICK);
    Messenger* m = steps::messenger();
    const bool polled = m && m->pollEvent(SPEECH_SKIPPED_EVENT) > 0;
    if (polled && float(tickCount() - start) * tickLength() > SKIP_GRACE_SECONDS)
        return true;
    // The sound only plays beside the speech: its end is the end tick.
    return end != -1 && tickCount() >= end;
}

// The locals before the speech began are all zero; a speech whose text
// could not be read keeps the start tick -1 and waits for good.
bool speechBegun(Action* a, int id) {
    return localValue<int32_t>(a, id, SAY_START_TICK) != 0 || localValue<int32_t>(a, id, SAY_END_TICK) != 0;
}

bool speechStuck(Action* a, int id) {
    return localValue<int32_t>(a, id, SAY_START_TICK) == -1;
}

void say(Action* a, void*, void* params) {
    const int id = Func::getFuncId("Say");
    Entity* speaker = steps::entityAt(arg(id, params, 0));
    if (a->shuttingDown) {
        if (speaker && speechBegun(a, id) && !speechStuck(a, id))
            endSpeech(a, id, speaker);
        return;
    }
    if (a->starting)
        steps::closing(a);
    if (!speaker) {
        a->reportError(id, Func::NONEXISTANT_SPEAKER);
        return;
    }
    if (!speechBegun(a, id) && !startSpeech(a, id, speaker, argValue<int32_t>(id, params, 1))) {
        setLocal<int32_t>(a, id, SAY_START_TICK, -1);
        return;
    }
    if (speechStuck(a, id))
        return;
    if (speechOver(a, id)) {
        endSpeech(a, id, speaker);
        steps::finish(a);
    }
}

// ---- character control ----

void lookAtEntity(Action* a, void*, void* params) {
    const int id = Func::getFuncId("LookAtEntity");
    Entity* watcher = steps::entityAt(arg(id, params, 0));
    Entity* target = steps::entityAt(arg(id, params, 1));
    if (!watcher || !target)
        a->reportError(id, Func::NONEXISTANT_ENTITY);
    else if (Character* c = Character::of(watcher))
        c->lookAt(target);
    steps::closing(a);
}

void lookAtLocation(Action* a, void*, void* params) {
    const int id = Func::getFuncId("LookAtLocation");
    Entity* watcher = steps::entityAt(arg(id, params, 0));
    float point[3];
    std::memcpy(point, arg(id, params, 1), sizeof point);
    if (!watcher)
        a->reportError(id, Func::NONEXISTANT_ENTITY);
    else if (Character* c = Character::of(watcher))
        c->lookAt(point);
    steps::closing(a);
}

void setMood(Action* a, void*, void* params) {
    const int id = Func::getFuncId("SetMood");
    Entity* who = steps::entityAt(arg(id, params, 0));
    if (!who)
        a->reportError(id, Func::NONEXISTANT_ENTITY);
    else if (Character* c = Character::of(who))
        c->setMood(argValue<int32_t>(id, params, 1));
    steps::closing(a);
}

// ---- skeletal animation ----

enum { ANIMATED = 0, ANIM_IDS = 1 };

void startAnimations(Action* a, int id, void* params) {
    const int32_t value = argValue<int32_t>(id, params, 0);
    const char* full = elementName(SKELETAL_ANIMATION_TYPE, value);
    const char* name = full ? Type::withoutPath(full) : "";
    auto* group = reinterpret_cast<VCollection*>(arg(id, params, 1));
    auto* animated = reinterpret_cast<VCollection*>(local(a, id, ANIMATED));
    auto* ids = reinterpret_cast<VCollection*>(local(a, id, ANIM_IDS));
    for (int i = 0; i < group->getSize(); ++i) {
        Entity* e = steps::entityAt(group->element(i));
        if (!e)
            continue;
        int32_t playId = -1;
        if (e->getType() & CHARACTER_ENTITY) {
            Character* c = Character::of(e);
            int out = -1;
            const int outcome = c ? c->setSkeletalAnimation(value, &out) : Character::NOT_MINE;
            if (outcome != Character::SUCCESS) {
                a->reportError(id, outcome == 1   ? Func::SKEL_ANIM_INTERRUPTION
                                   : outcome == 2 ? Func::SKEL_ANIM_ON_WRONG_CHARACTER
                                                  : Func::WRONG_SKEL_TRANSITION_CALLED);
                continue;
            }
            playId = out;
        } else {
            Body* body = e->getBody();
            const int anim = body ? body->getSkelAnimId(name) : -1;
            if (body)
                body->stopAllAnimations();
            if (anim < 0) {
                a->reportError(id, Func::SKEL_ANIM_ON_WRONG_ENTITY);
                continue;
            }
            body->getSkelAnim(anim)->play(false);
            playId = anim;
        }
        steps::addCopy(animated, &e->getHandle());
        steps::addCopy(ids, &playId);
    }
}

bool animationsOver(Action* a, int id) {
    auto* animated = reinterpret_cast<VCollection*>(local(a, id, ANIMATED));
    auto* ids = reinterpret_cast<VCollection*>(local(a, id, ANIM_IDS));
    for (int i = 0; i < animated->getSize() && i < ids->getSize(); ++i) {
        Entity* e = steps::entityAt(animated->element(i));
        if (!e)
            continue;
        const int32_t playId = steps::get<int32_t>(ids->element(i), 0);
        if (Character* c = (e->getType() & CHARACTER_ENTITY) ? Character::of(e) : nullptr) {
            if (c->skeletalAnimationPlaying(playId))
                return false;
            continue;
        }
        const SkeletalAnimation* s = e->getBody() ? e->getBody()->getSkelAnim(playId) : nullptr;
        if (s && s->getTime() >= 0.0f && s->getTime() < s->getLength())
            return false;
    }
    return true;
}

void skeletalAnimation(Action* a, void*, void* params) {
    const int id = Func::getFuncId("SkeletalAnimation");
    if (a->shuttingDown)
        return;
    if (a->starting) {
        startAnimations(a, id, params);
        steps::closing(a);
        return;
    }
    if (animationsOver(a, id))
        steps::finish(a);
}

// ---- morph ----

enum { MORPH_COUNTER = 0, MORPH_SPEAKER = 1 };
enum { MORPH_BACK_TICKS = 5 };

void morphForward(Entity* speaker) {
    World* w = steps::world();
    if (!w)
        return;
    float position[3] = {0, 0, 0}, velocity[3] = {0, 0, 0}, rotation[3] = {0, 0, 0};
    speaker->interpPosition(position);
    speaker->interpVelocity(velocity);
    speaker->interpRotation(rotation);
    const Quaternion orientation = speaker->interpOrientation();
    Entity* e = w->createEntity("Morpher", -1, speaker->getPlayer(), position, &orientation, velocity,
                                rotation, 1.0f, "Morpher", nullptr, nullptr);
    if (!e)
        return;
    if (Morpher* m = Morpher::of(e))
        m->startEffect(Morpher::FORWARD, nullptr, -1, nullptr);
    MorphTable::instance()->add(speaker->getHandle(), e->getHandle());
}

void morphBack(Entity* speaker) {
    Handle h = MorphTable::instance()->getMorpher(speaker->getHandle());
    if (Morpher* m = h.isDummy() ? nullptr : Morpher::of(entity(h))) {
        m->stopEffects();
        m->startEffect(Morpher::BACKWARD, nullptr, -1, nullptr);
    }
}

void morph(Action* a, void*, void* params) {
    const int id = Func::getFuncId("Morph");
    if (a->shuttingDown)
        return;
    const int32_t direction = argValue<int32_t>(id, params, 1);
    if (a->starting) {
        const Handle speakerHandle = handleAt(arg(id, params, 0));
        putHandle(local(a, id, MORPH_SPEAKER), speakerHandle);
        setLocal<int32_t>(a, id, MORPH_COUNTER, 0);
        if (Entity* speaker = steps::entityAt(arg(id, params, 0)))
            direction == 0 ? morphForward(speaker) : morphBack(speaker);
        steps::closing(a);
        return;
    }
    const Handle speaker = handleAt(local(a, id, MORPH_SPEAKER));
    MorphTable* table = MorphTable::instance();
    if (direction == 0) {
        if (table->isFinished(speaker))
            steps::finish(a);
        return;
    }
    const int32_t counter = localValue<int32_t>(a, id, MORPH_COUNTER) + 1;
    setLocal<int32_t>(a, id, MORPH_COUNTER, counter);
    if (counter <= MORPH_BACK_TICKS)
        return;
    const Handle morpher = table->getMorpher(speaker);
    table->remove(speaker);
    if (Entity* s = entity(speaker))
        s->SetEntityVisible(false);
    if (Entity* m = morpher.isDummy() ? nullptr : entity(morpher)) {
        if (Morpher* k = Morpher::of(m))
            k->stopEffects();
        m->setState(Entity::DEAD);
    }
    steps::finish(a);
}

// ---- music ----

float fraction(float part, float whole) {
    const float f = whole > 0.0f ? part / whole : 0.0f;
    return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
}

void fadeInMusic(Action* a, void*, void* params) {
    const int id = Func::getFuncId("FadeInMusic");
    if (a->shuttingDown)
        return;
    GameState* state = GameState::current();
    SoundManager* sm = sounds();
    const float target = argValue<float>(id, params, 1);
    const float duration = argValue<float>(id, params, 2);
    if (a->starting) {
        const char* name = elementName(SOUND_TYPE, argValue<int32_t>(id, params, 0));
        const int proto = sm && name ? sm->getPrototype(name, MUSIC_CATEGORY) : NO_PROTOTYPE;
        if (proto != NO_PROTOTYPE && state) {
            if (sm->getPlayingSound(state->music))
                sm->stop(state->music);
            state->music = sm->play(proto);
        }
        setLocal<float>(a, id, 0, duration);
        steps::closing(a);
    }
    float fade = localValue<float>(a, id, 0);
    const bool playing = sm && state && sm->getPlayingSound(state->music);
    if (fade > 0.0f) {
        fade -= tickLength();
        setLocal<float>(a, id, 0, fade);
        if (playing)
            sm->setVolume(state->music, (1.0f - fraction(fade, duration)) * target);
        return;
    }
    if (playing)
        sm->setVolume(state->music, target);
    steps::finish(a);
}

void fadeOutMusic(Action* a, void*, void* params) {
    const int id = Func::getFuncId("FadeOutMusic");
    if (a->shuttingDown)
        return;
    GameState* state = GameState::current();
    SoundManager* sm = sounds();
    const float duration = argValue<float>(id, params, 0);
    if (a->starting) {
        if (state) {
            state->fadingMusic = state->music;
            state->music = Handle::dummy();
        }
        setLocal<float>(a, id, 0, duration);
        steps::closing(a);
    }
    float fade = localValue<float>(a, id, 0);
    if (fade > 0.0f) {
        fade -= tickLength();
        setLocal<float>(a, id, 0, fade);
        if (sm && state)
            sm->setVolume(state->fadingMusic, fraction(fade, duration));
        return;
    }
    if (sm && state && sm->getPlayingSound(state->fadingMusic))
        sm->stop(state->fadingMusic);
    steps::finish(a);
}

void musicVolume(Action* a, void*, void* params) {
    const int id = Func::getFuncId("MusicVolume");
    if (a->shuttingDown)
        return;
    const bool starting = a->starting;
    if (starting)
        steps::closing(a);
    GameState* state = GameState::current();
    SoundManager* sm = sounds();
    if (!state || !sm || !sm->getPlayingSound(state->music)) {
        a->reportError(id, Func::NO_MUSIC);
        steps::finish(a);
        return;
    }
    const float volume = argValue<float>(id, params, 0);
    const float duration = argValue<float>(id, params, 1);
    if (starting) {
        setLocal<float>(a, id, 0, duration);
        setLocal<float>(a, id, 1,
                        duration == 0.0f ? 0.0f
                                         : (volume - sm->getVolume(state->music)) * tickLength() / duration);
    }
    const float now = sm->getVolume(state->music);
    const float time = localValue<float>(a, id, 0) - tickLength();
    setLocal<float>(a, id, 0, time);
    if (time >= 0.0f) {
        sm->setVolume(state->music, now + localValue<float>(a, id, 1));
        return;
    }
    sm->setVolume(state->music, volume);
    steps::finish(a);
}

// ---- script control ----

EngineState* engineState() {
    return fw() ? fw()->engineState : nullptr;
}

void exclusiveBegin(Action* a, void*, void*) {
    EngineState* s = engineState();
    // A script stopped while it waits must not take the lock: nobody would
    // give it back.
    if (a->shuttingDown)
        return;
    if (a->starting)
        steps::closing(a);
    if (s && s->mutex == 0) {
        s->mutex = 1;
        steps::finish(a);
    }
}

void exclusiveTry(Action* a, void*, void*) {
    if (a->shuttingDown)
        return;
    EngineState* s = engineState();
    a->sequence->deactivateAction(a->id);
    if (s && s->mutex == 0) {
        s->mutex = 1;
        steps::trigger(a);
    }
    if (a->starting && a->nextAction != -1)
        a->sequence->startAction(a->nextAction);
}

void exclusiveEnd(Action* a, void*, void*) {
    if (EngineState* s = engineState())
        s->mutex = 0;
    steps::closing(a);
}

enum { STARTUP_TICKS = 10 };

void waitGameToBeInitialized(Action* a, void*, void*) {
    if (a->shuttingDown)
        return;
    if (a->starting)
        steps::closing(a);
    GameFlow* flow = fw() ? fw()->gameFlow : nullptr;
    if (flow && flow->playLaunched && tickCount() > STARTUP_TICKS)
        steps::finish(a);
}

// ---- video ----

void playAvi(Action* a, void*, void* params) {
    const int id = Func::getFuncId("PlayAVI");
    Messenger* m = steps::messenger();
    if (a->shuttingDown) {
        if (m)
            m->unregisterListener(CUT_SCENE_ENDED_EVENT);
        return;
    }
    if (a->starting) {
        const std::string name = textAt(arg(id, params, 0));
        if (name.size() > 4)
            gEventReactor.postEvent("EPLAY_AVI", EventData(name.c_str()),
                                    EventData(name.substr(0, name.size() - 4).c_str()));
        else
            gEventReactor.postEvent("EPLAY_AVI", EventData(name.c_str()), EventData());
        if (m)
            m->registerListener(CUT_SCENE_ENDED_EVENT);
        steps::closing(a);
        return;
    }
    if (m && m->pollEvent(CUT_SCENE_ENDED_EVENT) > 0) {
        m->unregisterListener(CUT_SCENE_ENDED_EVENT);
        steps::finish(a);
    }
}

// ---- announcements ----

enum AnnouncementKind { TO_PARTY, TO_ALLIES, TO_ALL };

// Finishes once the announcement has been shown whole (or is gone).
void waitForAnnouncement(Action* a, int id) {
    GameState* s = GameState::current();
    Announcement* shown = s ? s->getAnnouncement(localValue<int32_t>(a, id, 0)) : nullptr;
    if (!shown || shown->progress >= 1.0f)
        steps::finish(a);
}

template <AnnouncementKind K> void announce(Action* a, void*, void* params) {
    static const char* const NAMES[] = {"AnnounceToParty", "AnnounceToAlliesOfParty", "AnnounceToAll"};
    const int id = Func::getFuncId(NAMES[K]);
    if (a->shuttingDown)
        return;
    const int32_t party = K == TO_ALL ? -1 : argValue<int32_t>(id, params, 1);
    if (K != TO_ALL && !validParty(party)) {
        a->reportError(id, Func::NONEXISTANT_PARTY);
        if (a->starting)
            steps::closing(a);
        return;
    }
    if (a->starting) {
        GameState* s = GameState::current();
        const std::string text = textAt(arg(id, params, 0));
        if (s && (K == TO_PARTY || K == TO_ALL))
            setLocal<int32_t>(a, id, 0, s->announce(text.c_str(), party));
        else if (s && alliedWithActive(party))
            setLocal<int32_t>(a, id, 0, s->announce(text.c_str(), -1));
        steps::closing(a);
    }
    waitForAnnouncement(a, id);
}

template <AnnouncementKind K> void sayTo(Action* a, void*, void* params) {
    static const char* const NAMES[] = {"SayToParty", "SayToAlliesOfParty", "SayToAll"};
    const int id = Func::getFuncId(NAMES[K]);
    if (a->shuttingDown)
        return;
    const int32_t party = K == TO_ALL ? -1 : argValue<int32_t>(id, params, 2);
    if (K != TO_ALL && !validParty(party)) {
        a->reportError(id, Func::NONEXISTANT_PARTY);
        if (a->starting)
            steps::closing(a);
        return;
    }
    if (a->starting) {
        GameState* s = GameState::current();
        const std::string character = textAt(arg(id, params, 0));
        const int message = findGlobalTextIndex(argValue<int32_t>(id, params, 1));
        if (s && (K == TO_PARTY || K == TO_ALL))
            setLocal<int32_t>(a, id, 0, s->animatedAnnounce(character.c_str(), message, nullptr, party));
        else if (s && alliedWithActive(party))
            setLocal<int32_t>(a, id, 0, s->animatedAnnounce(character.c_str(), message, nullptr, -1));
        steps::closing(a);
    }
    waitForAnnouncement(a, id);
}

// ---- scene and resources ----

void setBackground(Action* a, void*, void* params) {
    const int id = Func::getFuncId("SetBackground");
    const char* name = elementName(BACKGROUND_TYPE, argValue<int32_t>(id, params, 0));
    if (GameState* s = GameState::current(); s && name)
        s->setBackground(name);
    steps::closing(a);
}

void executeLuaScript(Action* a, void*, void* params) {
    const int id = Func::getFuncId("ExecuteLuaScript");
    const EnumElement* e = element(LUA_SCRIPT_TYPE, argValue<int32_t>(id, params, 0));
    if (e && !a->shuttingDown) {
        const char* ext = e->extension[0] ? e->extension : "lua";
        char path[700];
        std::snprintf(path, sizeof path, "%s/script/%s.%s", fw() ? fw()->worldFolder : "", e->name, ext);
        if (GlobalScript.DoFile(path) != 0) {
            std::snprintf(path, sizeof path, "../data/script/%s.%s", e->name, ext);
            GlobalScript.DoFile(path);
        }
    }
    steps::closing(a);
}

void flushMemory(Action* a, void*, void*) {
    if (!a->shuttingDown) {
        if (GeomDataManager::manager)
            GeomDataManager::manager->releaseMemory();
        if (ITextureManager::manager)
            ITextureManager::manager->deleteUnusedResources();
        if (GeomDataManager::manager)
            GeomDataManager::manager->deleteUnusedResources();
    }
    steps::closing(a);
}

} // namespace

void registerCutSceneFunctions() {
    static const steps::Binding BINDINGS[] = {
        {"SetBackground", setBackground},
        {"ExecuteLuaScript", executeLuaScript},
        {"FlushMemory", flushMemory},
        {"Say", say},
        {"SkeletalAnimation", skeletalAnimation},
        {"FadeInMusic", fadeInMusic},
        {"FadeOutMusic", fadeOutMusic},
        {"MusicVolume", musicVolume},
        {"ExclusiveBegin", exclusiveBegin},
        {"ExclusiveTry", exclusiveTry},
        {"ExclusiveEnd", exclusiveEnd},
        {"Morph", morph},
        {"LookAtEntity", lookAtEntity},
        {"LookAtLocation", lookAtLocation},
        {"SetMood", setMood},
        {"WaitGameToBeInitialized", waitGameToBeInitialized},
        {"PlayAVI", playAvi},
        {"AnnounceToParty", announce<TO_PARTY>},
        {"AnnounceToAlliesOfParty", announce<TO_ALLIES>},
        {"AnnounceToAll", announce<TO_ALL>},
        {"SayToParty", sayTo<TO_PARTY>},
        {"SayToAlliesOfParty", sayTo<TO_ALLIES>},
        {"SayToAll", sayTo<TO_ALL>},
    };
    static_assert(sizeof BINDINGS / sizeof BINDINGS[0] == 23, "the 23 presentation functions");
    for (const steps::Binding& b : BINDINGS)
        bindGameFunction(b.name, b.handler);
}
