// Lua functions of the local player profiles and the current profile.
#include "flow/GameFlow.h"
#include "flow/PlayerProfile.h"
#include "flow/luafunctions/LuaFunctions.h"

#include <vector>

namespace luafunctions {
namespace {

// The profile stays the flow's property. It can be null, so the functions here test it before use.
PlayerProfile* currentProfile() {
    GameFlow* flow = registeredFlow();
    return flow ? flow->getProfile() : nullptr;
}

// A profile id from Lua; 0 (no profile) for anything that is not a positive number.
unsigned profileId(lua_State* L, int index) {
    // The sign is tested before the cast, which would turn -1 into 4294967295.
    int id = toInt(L, index);
    return id > 0 ? static_cast<unsigned>(id) : 0u;
}

int mGetLocalProfiles(lua_State* L) {
    std::vector<unsigned> ids;
    PlayerProfile().listProfiles(ids);
    lua_newtable(L);
    // Lua arrays count from 1.
    int key = 1;
    for (unsigned id : ids) {
        PlayerProfile profile(id);
        lua_newtable(L);
        lua_pushstring(L, "ID");
        lua_pushnumber(L, id);
        // The entry table lies below the key and the value, hence -3; the call takes both off and
        // leaves the table on top.
        lua_settable(L, -3);
        // A profile that is not valid still gets its entry, with ID but no NAME, so the array has
        // no gaps and the script must expect a missing name.
        if (profile.isValid()) {
            lua_pushstring(L, "NAME");
            lua_pushstring(L, profile.getString("name"));
            lua_settable(L, -3);
        }
        // Stores the finished entry and pops it, so the outer table is on top again for the next
        // round.
        lua_rawseti(L, -2, key++);
    }
    return 1;
}

int mCreateLocalProfile(lua_State* L) {
    PlayerProfile profile;
    // A profile that could not be saved does not exist: no id.
    if (!profile.create())
        return 0;
    lua_pushnumber(L, profile.getId());
    return 1;
}

int mDeleteLocalProfile(lua_State* L) {
    if (lua_gettop(L) != 1)
        raise(L, "mDeleteLocalProfile: invalid argument count; expected: profileID");
    unsigned id = profileId(L, 1);
    if (id == 0)
        return 0;
    PlayerProfile profile;
    // The profile is loaded first because remove() works on the loaded object. An id that cannot
    // be loaded is passed over, and the script gets no result in either case.
    if (profile.load(id, nullptr))
        profile.remove();
    return 0;
}

int mGetProfileData(lua_State* L) {
    if (lua_gettop(L) != 1)
        raise(L, "mGetProfileData: invalid argument count; expected: name");
    PlayerProfile* profile = currentProfile();
    const char* name = toText(L, 1);
    if (!profile || !name)
        return 0;
    lua_pushstring(L, profile->getString(name));
    return 1;
}

int mSetProfileData(lua_State* L) {
    if (lua_gettop(L) != 2)
        raise(L, "mSetProfileData: invalid argument count; expected: name, value");
    PlayerProfile* profile = currentProfile();
    const char* name = toText(L, 1);
    const char* value = toText(L, 2);
    // No save is asked for here; a script calls mSaveProfileData for that.
    if (profile && name && value)
        profile->setString(name, value);
    return 0;
}

int mSaveProfileData(lua_State* L) {
    PlayerProfile* profile = currentProfile();
    // False covers both a missing profile and a failed save.
    pushBool(L, profile && profile->save());
    return 1;
}

int mGetProfileDataAll(lua_State* L) {
    // A number picks a stored profile, loaded into a temporary object, so the current one is left
    // alone. Without arguments, or with a first argument that is no number, the current profile is
    // used.
    if (lua_gettop(L) >= 1 && lua_isnumber(L, 1)) {
        unsigned id = profileId(L, 1);
        PlayerProfile profile;
        // A number that leads to no profile gives no result; it does not fall back to the current
        // profile.
        if (id == 0 || !profile.load(id, nullptr))
            return 0;
        pushTextTable(L, profile.getData());
        return 1;
    }
    PlayerProfile* profile = currentProfile();
    if (!profile)
        return 0;
    pushTextTable(L, profile->getData());
    return 1;
}

} // namespace

void registerProfileFunctions(LuaScript& script) {
    script.Register("mGetLocalProfiles", mGetLocalProfiles);
    script.Register("mCreateLocalProfile", mCreateLocalProfile);
    script.Register("mDeleteLocalProfile", mDeleteLocalProfile);
    script.Register("mGetProfileData", mGetProfileData);
    script.Register("mSetProfileData", mSetProfileData);
    script.Register("mSaveProfileData", mSaveProfileData);
    script.Register("mGetProfileDataAll", mGetProfileDataAll);
}

} // namespace luafunctions
