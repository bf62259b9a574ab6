#pragma once

#include "gui/MFunction.h"
#include "gui/MString.h"

#include <map>
#include <string>

namespace MsGUI {

// The registry of named callbacks. A name registered with native code is a
// draw callback; any other name looked up becomes a Lua function whose chunk
// is the name, so equal chunk texts share one function. KillGUI empties it,
// native callbacks included: whoever registers them registers them again
// after each rebuild of the Lua state.
class MFunctionManager {
public:
    static MFunctionManager* m_instance;
    // Created empty on first use.
    static MFunctionManager* Instance();

    MFunctionManager() = default;
    ~MFunctionManager();
    MFunctionManager(const MFunctionManager&) = delete;
    MFunctionManager& operator=(const MFunctionManager&) = delete;

    // Native with a callback, Lua without. A name already stored keeps its
    // object, which takes the new meaning, so controls holding it stay valid.
    MFunction* RegisterFunction(const MString& name, MRenderFunction fn);
    // The stored function, or a new Lua function of that name.
    MFunction* GetFunction(const MString& name);
    // Destroys every function.
    void KillFunctionManager();
    // The registry has no Lua functions of its own.
    void RegisterLuaFunctions() {}

protected:
    MFunction* FindFunction(const MString& name) const;

private:
    static std::string key(const MString& name);
    std::map<std::string, MFunction*> functions;
};

} // namespace MsGUI
