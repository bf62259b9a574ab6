// The GUI's Lua functions of sounds and the sound-settings table of the
// options screen, over the framework's sound manager.
#include "foundation/Handle.h"
#include "foundation/IntConvert.h"
#include "foundation/FileServer.h"
#include "framework/Framework.h"
#include "lua/EventData.h"
#include "lua/LuaScript.h"
#include "sound/SoundManager.h"
#include "gui/GuiHooks.h"
#include "gui/lua/GuiLua.h"

#include <cmath>

namespace MsGUI {
namespace guilua {

namespace {

SoundManager* sounds() {
    return Framework::framework ? Framework::framework->soundManager : nullptr;
}

// What getPrototype answers for a sample it cannot load.
const int NO_SOUND = -2;

int mLoadSound(lua_State* L) {
    expectArgs(L, 2, "Load sound: incorrect argument count: expected object sound name and sound category");
    const char* name = toText(L, 1);
    SoundManager* s = sounds();
    // A name from a screen stays inside the game's folders; another is a
    // sample that is not there.
    const int prototype =
        s && FileServer::isInsideGameFolders(name) ? s->getPrototype(name, toInt(L, 2)) : NO_SOUND;
    lua_pushnumber(L, prototype);
    return 1;
}

void pushHandle(lua_State* L, const Handle& h) {
    lua_newtable(L);
    lua_pushstring(L, "Index");
    lua_pushnumber(L, h.getIndex());
    lua_rawset(L, -3);
    lua_pushstring(L, "Id");
    lua_pushnumber(L, h.getId());
    lua_rawset(L, -3);
}

// The {Index, Id} table at index; false when it names no sound (Id below 0).
bool readHandle(lua_State* L, int index, Handle& out) {
    if (!isTable(L, index))
        return false;
    out = Handle(IntConvert::toInt(rawNumber(L, index, "Index", -1)),
                 IntConvert::toInt(rawNumber(L, index, "Id", -1)));
    return out.getId() >= 0;
}

int mPlaySound(lua_State* L) {
    expectArgs(L, 1, "Play sound: incorrect argument count: expected object ( soundID ) ");
    Handle played;
    SoundManager* s = sounds();
    if (s && isNumber(L, 1) && toInt(L, 1) != -1)
        played = s->play(toInt(L, 1));
    pushHandle(L, played);
    return 1;
}

int mStopSound(lua_State* L) {
    expectArgs(L, 1, "Stop sound: incorrect argument count: expected object Handle(Index, Id) ");
    Handle h;
    if (readHandle(L, 1, h) && sounds())
        sounds()->stop(h);
    return 0;
}

int mIsPlayingSound(lua_State* L) {
    expectArgs(L, 1, "IsPlayingSound: incorrect argument count: expected object Handle(Index, Id) ");
    Handle h;
    pushBool(L, readHandle(L, 1, h) && sounds() && sounds()->getPlayingSound(h));
    return 1;
}

int mStopAllSounds(lua_State* L) {
    expectArgs(L, 1, "StopAllSounds: incorrect argument count: expected object (Sound Category) ");
    if (!isNumber(L, 1))
        raise(L, "StopAllSounds: incorrect argument type: expected type int");
    if (SoundManager* s = sounds())
        s->stopAllSounds(toInt(L, 1));
    return 0;
}

// ---- the sound-settings table ---------------------------------------------------------

struct VolumeEntry {
    const char* name;
    const char* title;
};

const VolumeEntry VOLUMES[4] = {
    {"MUSICVOLUME", "TXT_GAME_MUSIC_VOLUME"},
    {"SPEECHVOLUME", "TXT_GAME_SPEECH_VOLUME"},
    {"SFXVOLUME", "TXT_GAME_SFX_VOLUME"},
    {"MASTERVOLUME", "TXT_GAME_MASTER_VOLUME"},
};

const char* globalText(const char* id) {
    const char* text = guiHooks().globalText ? guiHooks().globalText(id) : nullptr;
    return text ? text : "";
}

// The tree stays here between calls: a Lua error while it is turned into a
// table (memory) unwinds past this frame, and the next call frees it.
EventData& settingsTree() {
    static EventData tree;
    return tree;
}

int mGetSoundSettings(lua_State* L) {
    float volumes[4] = {0, 0, 0, 0};
    if (SoundManager* s = sounds()) {
        s->loadCfgSoundSettings();
        s->getMixer().getVolumes(&volumes[0], &volumes[1], &volumes[2], &volumes[3]);
    }
    EventData& tree = settingsTree();
    tree = EventData();
    for (int i = 0; i < 4; ++i) {
        EventData& entry = tree[i + 1];
        entry["NAME"] = VOLUMES[i].name;
        entry["TITLE"] = globalText(VOLUMES[i].title);
        // Rounded: a stored 40 is 0.39999998 as a float volume.
        entry["CURRENT"] = IntConvert::toInt(std::floor(volumes[i] * 100.0 + 0.5));
        entry["OPTIONS"]["MIN"] = "0";
        entry["OPTIONS"]["MAX"] = "100";
        entry["TYPE"] = "SLIDER";
        entry["IMMEDIATE"] = 1;
    }
    tree["APPLYFUNC"] = "mApplySoundSettings";
    LuaScript script(L);
    tree.FillTable(script.NewTable());
    tree = EventData();
    return 1;
}

int mApplySoundSettings(lua_State* L) {
    if (!isTable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    SoundManager* s = sounds();
    if (s) {
        SoundMixer& mixer = s->getMixer();
        float volumes[4];
        mixer.getVolumes(&volumes[0], &volumes[1], &volumes[2], &volumes[3]);
        for (int i = 0; i < 4; ++i) {
            rawField(L, 1, VOLUMES[i].name);
            // A key that is not a number keeps its volume; others are kept
            // inside 0-100 before they reach the mixer and the configuration.
            if (lua_isnumber(L, -1)) {
                int percent = IntConvert::toInt(lua_tonumber(L, -1));
                percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
                volumes[i] = percent * 0.01f;
            }
            lua_pop(L, 1);
        }
        mixer.setVolumes(volumes[0], volumes[1], volumes[2], volumes[3]);
        mixer.setUpdateStatus(true);
        s->saveCfgSoundSettings();
        s->advance();
    }
    lua_pushnumber(L, 1);
    return 1;
}

} // namespace

const GuiLuaFunction soundFunctions[] = {
    {"mLoadSound", mLoadSound},
    {"mPlaySound", mPlaySound},
    {"mStopSound", mStopSound},
    {"mStopAllSounds", mStopAllSounds},
    {"mIsPlayingSound", mIsPlayingSound},
    {"mGetSoundSettings", mGetSoundSettings},
    {"mApplySoundSettings", mApplySoundSettings},
    {nullptr, nullptr},
};

} // namespace guilua
} // namespace MsGUI
