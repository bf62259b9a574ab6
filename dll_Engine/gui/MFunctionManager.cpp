/*
 * Maps names to callback objects it creates and owns. Lookup falls back to registration, and
 * KillFunctionManager deletes the objects, so pointers handed out before it must not be used after
 * it.
 */
#include "gui/MFunctionManager.h"

namespace MsGUI {

MFunctionManager* MFunctionManager::m_instance = nullptr;

MFunctionManager* MFunctionManager::Instance() {
    if (!m_instance)
        m_instance = new MFunctionManager();
    return m_instance;
}

MFunctionManager::~MFunctionManager() {
    KillFunctionManager();
    if (m_instance == this)
        m_instance = nullptr;
}

std::string MFunctionManager::key(const MString& name) {
    const char* s = name.GetString();
    // A null name and an empty one share the same entry.
    return s ? std::string(s) : std::string();
}

MFunction* MFunctionManager::RegisterFunction(const MString& name, MRenderFunction fn) {
    // A reference, so the object made for a new name lands in the map.
    MFunction*& slot = functions[key(name)];
    if (!slot)
        slot = new MFunction();
    slot->text = name;
    slot->callback = fn;
    slot->isLua = fn ? 0 : 1;
    return slot;
}

MFunction* MFunctionManager::FindFunction(const MString& name) const {
    auto it = functions.find(key(name));
    return it == functions.end() ? nullptr : it->second;
}

MFunction* MFunctionManager::GetFunction(const MString& name) {
    // Looked up first, because registering with null would turn a native callback into a Lua one.
    if (MFunction* f = FindFunction(name))
        return f;
    return RegisterFunction(name, nullptr);
}

void MFunctionManager::KillFunctionManager() {
    for (auto& entry : functions)
        delete entry.second;
    functions.clear();
}

} // namespace MsGUI
