// Lua functions of files, the registry, the configuration, the text
// scrambler and the global game texts.
#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "foundation/File.h"
#include "foundation/FileServer.h"
#include "foundation/TextScrambler.h"
#include "framework/Framework.h"
#include "flow/GameFlow.h"
#include "flow/luafunctions/LuaFunctions.h"

#include <cctype>
#include <cstring>
#include <string>

namespace luafunctions {

namespace {

// Null while no Framework exists, so a caller has to test the result before using it.
Config* config() {
    return Framework::framework ? Framework::framework->config : nullptr;
}

// Looks up the variable named by Lua argument 1. The result is null when the name reads as no
// text, when there is no configuration or when the variable is unknown. The mCfg functions then do
// nothing and raise no error.
CfgVar* configVar(lua_State* L) {
    const char* name = toText(L, 1);
    Config* cfg = config();
    return name && cfg ? cfg->get(name) : nullptr;
}

// Reads the whole text file, lines joined by newlines; false when it cannot be opened.
bool readText(const char* path, std::string& text) {
    File file;
    if (!file.open(path, File::READ, File::TEXT))
        return false;
    while (const char* line = file.getLine()) {
        // The newline is added before a line once text holds something, so empty lines at the
        // start leave no trace: the lines "", "", "a", "b" become "a\nb".
        if (!text.empty())
            text += '\n';
        text += line;
    }
    return true;
}

int mReadTextFile(lua_State* L) {
    if (lua_gettop(L) != 1)
        raise(L, "mReadTextFile: invalid argument count; expected: filepath");
    const char* path = toText(L, 1);
    // The folder check comes before the file is opened. A path outside the game's folders and a
    // file that cannot be opened look alike to the script: no result.
    if (!FileServer::isInsideGameFolders(path))
        return 0;
    std::string text;
    if (!readText(path, text))
        return 0;
    // The script gets the escaped text, not the raw lines. Lua makes its own copy, so text may end
    // with this call.
    lua_pushstring(L, LuaScript::EscapeString(text.c_str()));
    return 1;
}

int mFileExists(lua_State* L) {
    if (lua_gettop(L) != 1)
        raise(L, "mFileExists: invalid argument count; expected: filepath");
    const char* path = toText(L, 1);
    // The folder check stands first, so the disk is not asked about a path outside the game's
    // folders; such a path reads as a missing file.
    pushBool(L, FileServer::isInsideGameFolders(path) && FileServer::instance().filePathExists(path));
    return 1;
}

int mGetRegistryKey(lua_State* L) {
    if (lua_gettop(L) != 1)
        raise(L, "mGetRegistryKey: invalid argument count; expected: key");
    GameFlow* flow = frameworkFlow();
    const char* name = toText(L, 1);
    if (!flow || !name)
        return 0;
    std::string value;
    // A key that is not found gives no result instead of an empty string, so a script can tell it
    // from a key with an empty value.
    if (!flow->getRegistryKey(name, value))
        return 0;
    lua_pushstring(L, value.c_str());
    return 1;
}

int mSetRegistryKey(lua_State* L) {
    if (lua_gettop(L) != 2)
        raise(L, "mSetRegistryKey: invalid argument count; expected: key,value");
    GameFlow* flow = frameworkFlow();
    const char* name = toText(L, 1);
    const char* value = toText(L, 2);
    if (flow && name && value)
        flow->setRegistryKey(name, value);
    return 0;
}

int mCfgToggle(lua_State* L) {
    if (lua_gettop(L) != 1)
        raise(L, "mCfgToggle: invalid argument count; expected: var");
    // The variable is read as a bool and written back as one, so a variable of another type
    // becomes a bool too.
    if (CfgVar* var = configVar(L))
        var->setBool(!var->getBool());
    return 0;
}

int mCfgSetBool(lua_State* L) {
    if (lua_gettop(L) != 2)
        raise(L, "mCfgSetBool: invalid argument count; expected: var,value");
    // The number is cut toward zero before the comparison: 1 sets true, while 0, -1 and 0.5 set
    // false.
    if (CfgVar* var = configVar(L))
        var->setBool(toInt(L, 2) > 0);
    return 0;
}

int mCfgSetInt(lua_State* L) {
    if (lua_gettop(L) != 2)
        raise(L, "mCfgSetInt: invalid argument count; expected: var,value");
    // A fraction is dropped, so 12.9 is stored as 12.
    if (CfgVar* var = configVar(L))
        var->setInt(toInt(L, 2));
    return 0;
}

int mCfgSetFloat(lua_State* L) {
    if (lua_gettop(L) != 2)
        raise(L, "mCfgSetFloat: invalid argument count; expected: var,value");
    if (CfgVar* var = configVar(L))
        var->setFloat(static_cast<float>(lua_tonumber(L, 2)));
    return 0;
}

int mCfgSetString(lua_State* L) {
    if (lua_gettop(L) != 2)
        raise(L, "mCfgSetString: invalid argument count; expected: var,value");
    CfgVar* var = configVar(L);
    const char* value = toText(L, 2);
    // Without a text for the value the variable keeps its old one. The variable itself limits the
    // length: the tests expect 127 characters to remain of a longer text.
    if (var && value)
        var->setString(value);
    return 0;
}

int mEZCrypt(lua_State* L) {
    if (lua_gettop(L) != 1)
        raise(L, "mEZCrypt: invalid argument count; expected: plaintext");
    const char* text = toText(L, 1);
    std::string out;
    ezCrypt(text, out);
    // The length is passed along, so a zero byte in the result would not cut the Lua string short.
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

int mEZDecrypt(lua_State* L) {
    if (lua_gettop(L) != 1)
        raise(L, "mEZDecrypt: invalid argument count; expected: ciphertext");
    const char* text = toText(L, 1);
    std::string out;
    ezDecrypt(text, out);
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

// Compares the first nine characters without regard to case; name must not be null.
bool isGameTextName(const char* name) {
    static const char prefix[] = "TXT_GAME_";
    // A shorter name fails at its own ending zero, so nothing is read past it. "TXT_GAMEX" fails
    // at index 8, where 'X' meets '_'.
    for (int i = 0; prefix[i]; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != prefix[i])
            return false;
    return true;
}

// Copies every global "TXT_GAME_..." (any case) holding a text or a number
// into the global text table under its exact name.
int mLoadAllGlobalsInGameText(lua_State* L) {
    int top = lua_gettop(L);
    lua_getglobals(L);
    // A fixed index is needed, because the keys and values pushed by the loop shift the indices
    // counted from the top.
    int globals = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, globals) != 0) {
        int valueType = lua_type(L, -1);
        // The key's type is tested before lua_tostring, which would turn a number key into a
        // string in place and so upset lua_next.
        if (lua_type(L, -2) == LUA_TSTRING && (valueType == LUA_TSTRING || valueType == LUA_TNUMBER)) {
            const char* name = lua_tostring(L, -2);
            if (isGameTextName(name)) {
                // A copy is converted (true reads as "1"), so the global keeps its type.
                lua_pushvalue(L, -1);
                const char* text = lua_tostring(L, -1);
                setGlobalText(name, text ? text : "");
                // Drops the converted copy, leaving the key and the original value.
                lua_pop(L, 1);
            }
        }
        // Drops the value and keeps the key, from which lua_next finds the next entry.
        lua_pop(L, 1);
    }
    // Takes the table of globals off the stack again.
    lua_settop(L, top);
    return 0;
}

} // namespace

void registerFileFunctions(LuaScript& script) {
    script.Register("mReadTextFile", mReadTextFile);
    script.Register("mFileExists", mFileExists);
    script.Register("mGetRegistryKey", mGetRegistryKey);
    script.Register("mSetRegistryKey", mSetRegistryKey);
    script.Register("mCfgToggle", mCfgToggle);
    script.Register("mCfgSetBool", mCfgSetBool);
    script.Register("mCfgSetInt", mCfgSetInt);
    script.Register("mCfgSetFloat", mCfgSetFloat);
    script.Register("mCfgSetString", mCfgSetString);
    script.Register("mEZCrypt", mEZCrypt);
    script.Register("mEZDecrypt", mEZDecrypt);
    script.Register("mLoadAllGlobalsInGameText", mLoadAllGlobalsInGameText);
}

} // namespace luafunctions
