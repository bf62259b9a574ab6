// Lua functions of the video player and the extended sound definitions.
#include "foundation/FileServer.h"
#include "sound/ExtendedProtoSound.h"
#include "framework/Framework.h"
#include "video/IAVIPlayer.h"
#include "sound/SoundManager.h"
#include "flow/luafunctions/LuaFunctions.h"
#include "gui/MGUIInterface.h"

#include <cstring>
#include <set>

namespace luafunctions {
namespace {

// The players made by "mCreateAVIPlayer" and not yet deleted. A userdata
// from Lua is used as a player only when it is one of them, so a stale or
// foreign pointer is never called.
std::set<IAVIPlayer*>& livePlayers() {
    // Made on the first call and shared by all the functions below.
    static std::set<IAVIPlayer*> players;
    return players;
}

// Gives null for a value that is no userdata or not a live player. The look-up compares the
// pointer's value and does not follow it, so a deleted player can be asked about.
IAVIPlayer* player(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA)
        return nullptr;
    IAVIPlayer* p = static_cast<IAVIPlayer*>(lua_touserdata(L, index));
    return livePlayers().count(p) ? p : nullptr;
}

int mCreateAVIPlayer(lua_State* L) {
    if (lua_gettop(L) != 1)
        raise(L, "CreateAVIPlayer: incorrect argument count: expected string aviname! ");
    // The type is compared directly because lua_isstring would accept a number as a name too.
    const char* name = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
    // A name that is no string or lies outside the game's folders creates nothing, and the script
    // gets nil, as it does when the creation fails.
    IAVIPlayer* p = FileServer::isInsideGameFolders(name) ? createAVIPlayer(name) : nullptr;
    if (!p) {
        lua_pushnil(L);
        return 1;
    }
    // Without this entry player() would refuse the userdata pushed next. The player lives until
    // mAVIDelete frees it.
    livePlayers().insert(p);
    lua_RV_pushusertag(L, p, 0);
    return 1;
}

int mAVIOpen(lua_State* L) {
    if (lua_gettop(L) != 2)
        raise(L, "AVIOpen: incorrect argument count: (AviPlayer,AviName)! ");
    IAVIPlayer* p = player(L, 1);
    const char* name = toText(L, 2);
    // The tests run from left to right, so open() is reached only with a live player and a path
    // inside the game's folders.
    pushBool(L, p && FileServer::isInsideGameFolders(name) && p->open(name));
    return 1;
}

int mAVIPlay(lua_State* L) {
    if (lua_gettop(L) != 2)
        raise(L, "AVIPlay: incorrect argument count: (AviPlayer,loop)! ");
    IAVIPlayer* p = player(L, 1);
    // Any second argument but nil asks for a loop, so 0 does as well.
    if (p)
        p->play(!lua_isnil(L, 2));
    // Tells whether the player was known, not whether the playback began.
    pushBool(L, p != nullptr);
    return 1;
}

int mAVIStop(lua_State* L) {
    if (lua_gettop(L) != 1)
        raise(L, "AVIStop: incorrect argument count: (AviPlayer)! ");
    if (IAVIPlayer* p = player(L, 1))
        p->stop();
    return 0;
}

int mAVIUpdate(lua_State* L) {
    if (lua_gettop(L) != 1)
        raise(L, "AVIUpdate: incorrect argument count: (AviPlayer)! ");
    if (IAVIPlayer* p = player(L, 1))
        p->update();
    return 0;
}

int mAVIIsPlaying(lua_State* L) {
    if (lua_gettop(L) != 1)
        raise(L, "AVIIsPlaying: incorrect argument count: (AviPlayer)! ");
    IAVIPlayer* p = player(L, 1);
    if (!p) {
        lua_pushnil(L);
        return 1;
    }
    pushBool(L, p->isPlaying());
    return 1;
}

int mAVIDelete(lua_State* L) {
    if (lua_gettop(L) != 1)
        raise(L, "AVIDelete: incorrect argument count: (AviPlayer)! ");
    if (IAVIPlayer* p = player(L, 1)) {
        // Taken out of the set before it is freed, so a script that still holds the userdata gets
        // null from player(), and a second delete does nothing.
        livePlayers().erase(p);
        p->stop();
        delete p;
    }
    return 0;
}

int mSetAVIHTextureToGUIElement(lua_State* L) {
    if (lua_gettop(L) != 2)
        raise(L, "SetAVIHTextureToGUIElement: incorrect argument count: (AviPlayer,ControlID)! ");
    IAVIPlayer* p = player(L, 1);
    if (!p || !lua_isnumber(L, 2)) {
        lua_pushnil(L);
        return 1;
    }
    int control = toInt(L, 2);
    {
        // The inner block ends the handle's life before the result is pushed, so no owning object
        // is left when Lua is called again.
        ResourceHandle<ITexture> texture;
        p->getTexture(texture);
        MsGUI::MGUIInterface::Instance()->SetImage(control, texture, MsGUI::CTMAP_DEFAULT, nullptr);
    }
    lua_pushnumber(L, 1);
    return 1;
}

// The table's field without tag methods, pushed.
void rawField(lua_State* L, int table, const char* name) {
    // The name is pushed and then replaced by the value, so a call leaves one more value on the
    // stack. The table's index must count from the bottom, as the push shifts those counted from
    // the top.
    lua_pushstring(L, name);
    lua_rawget(L, table);
}

int mSoundProtoEx(lua_State* L) {
    if (!lua_istable(L, 1))
        return 0;
    // Sample, distance, volume, loops and priority keep the defaults of the definition when the
    // table lacks them or holds the wrong type.
    ExtendedProtoSound proto;
    rawField(L, 1, "SAMPLE");
    if (lua_type(L, -1) == LUA_TSTRING) {
        // strncpy writes no ending zero when the name fills the buffer, so the last byte is set by
        // hand; a longer name is cut.
        std::strncpy(proto.sampleName, lua_tostring(L, -1), sizeof proto.sampleName - 1);
        proto.sampleName[sizeof proto.sampleName - 1] = 0;
    }
    rawField(L, 1, "DISTANCE");
    if (lua_isnumber(L, -1))
        proto.distance = static_cast<float>(lua_tonumber(L, -1));
    rawField(L, 1, "VOLUME");
    if (lua_isnumber(L, -1)) {
        double v = lua_tonumber(L, -1);
        // Limits the volume to 0 to 1: -2 gives 0 and 1.5 gives 1. The negated test also sends a
        // value that is not a number to 0.
        proto.volume = !(v > 0.0) ? 0.0f : v > 1.0 ? 1.0f : static_cast<float>(v);
    }
    rawField(L, 1, "LOOPS");
    if (lua_isnumber(L, -1))
        proto.loops = toInt(L, -1);
    rawField(L, 1, "PRIORITY");
    if (lua_isnumber(L, -1)) {
        int v = toInt(L, -1);
        // Limits the priority to 0 to 255, so 300 becomes 255.
        proto.priority = v < 0 ? 0 : v > 255 ? 255 : v;
    }
    rawField(L, 1, "IS3D");
    // Here a missing field means false, whatever the default was, and any value but nil means
    // true, even 0. ISSTREAM follows the same rule.
    proto.is3D = !lua_isnil(L, -1);
    rawField(L, 1, "ISSTREAM");
    proto.isStream = !lua_isnil(L, -1);
    // One value for each of the seven rawField calls; a new field must raise this number.
    lua_pop(L, 7);
    SoundManager* sound = Framework::framework ? Framework::framework->soundManager : nullptr;
    // Without a sound manager the script gets 0.
    lua_pushnumber(L, sound ? sound->createBufferEx(proto) : 0u);
    return 1;
}

} // namespace

void registerSoundVideoFunctions(LuaScript& script) {
    script.Register("mSoundProtoEx", mSoundProtoEx);
    script.Register("mCreateAVIPlayer", mCreateAVIPlayer);
    script.Register("mAVIOpen", mAVIOpen);
    script.Register("mAVIPlay", mAVIPlay);
    script.Register("mAVIStop", mAVIStop);
    script.Register("mAVIUpdate", mAVIUpdate);
    script.Register("mAVIIsPlaying", mAVIIsPlaying);
    script.Register("mAVIDelete", mAVIDelete);
    script.Register("mSetAVIHTextureToGUIElement", mSetAVIHTextureToGUIElement);
}

} // namespace luafunctions
